// The call-parameter menu and its switch: destination number type and plan,
// the network facility, the calling number and the called number of the
// current channel's next call. The presentation and bearer screens are in
// lc_callparm_screens.cpp.
#include "lc_console.h"
#include "lc_param_rules.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

#include <cstring>

// Edits the parameters of the current channel's next call. The menu function draws the list and
// leaves the choice in menu_number2, and the switch function acts on it, so they run in that
// order. Most choices show a number screen and pass its answer through a storing helper into the
// block from lc_current_block(); the called number goes into the line state instead. The
// presentation and bearer choices hand over to functions of lc_callparm_screens.cpp. These
// variables are shared between functions: ani_menu and ani_switch use menu_number4 in the same
// way.
int menu_number2 = 0, menu_number4 = 0, menu_number5 = 0;

namespace {

// The numbers in the texts must agree with the cases of set_call_parameter_menu_switch. The eleven
// items start at row 6 and end at row 16, just above the ESC line at 17.
const char *const kMenuItems[] = {
    "    1.  change destination number type\n",
    "    2.  change destination number plan\n",
    "    3.  change facility coding value\n",
    "    4.  change facility feature service\n",
    "    5.  change presentation-screening indicator\n",
    "    6.  change calling party number\n",
    "    7.  do not send calling party number\n",
    "    8.  change info. transfer capability",
    "    9.  change user info. layer 1 protocol",
    "    10. change user rate",
    "    11. change called party number",
};

// The operator types the number in the label, not the position in the list, which is why the
// numbering may have gaps: the fourth row is chosen with 4, not 3.
const char *const kDestTypes[] = {"0.  Unknown",           "1.  International Number", "2.  National Number",
                                  "4.  Subscriber Number", "6.  Abbreviated Number",   "ESC exit"};
// Shared by the destination and origination plan screens, so a change here shows in both.
const char *const kPlans[] = {"0. Unknown", "1. ISDN/Telephony number plan(Rec. E.164/E.163)",
                              "2. Telephony number plan(E.163)", "9. Private number plan"};
// The chosen number goes to lc_store_facility_coding along with the whole block, not to a single
// field as on the other screens.
const char *const kFacilityCodings[] = {
    " 0. Clear coding value", " 1. SDN", " 2. MEGACOM 800", " 3. MEGACOM", " 6. ACCUNET", " 8. I800",
    "10. ATT MULTIQUEST"};
const char *const kFeatureService[] = {"0. Feature", "1. Service"};
const char *const kOrigTypes[] = {"0. Number is sent en_bloc", "1. International number", "2. National number",
                                  "4. Subscriber number", "5. Overlap sending"};

// Six rows from row 3 end at row 8, and the prompt stands at row 9. An added row means moving the
// prompt down.
const NumberScreen kDestTypeScreen = {
    "MAIN MENU/Set Call Parameter/Destination Number Type Menu", 3, 10, kDestTypes, 9, 10,
    "Please enter a value for Destination Number Type: "};
const NumberScreen kDestPlanScreen = {"MAIN MENU/Set Call Parameter/Destination Number Plan", 3, 10, kPlans, 8, 10,
                                      "Please enter a value for Destination Number Plan: "};
const NumberScreen kFacilityCodingScreen = {"MAIN MENU/Set Call Pararmeter Menu/Facility Coding Menu",
                                            10,
                                            30,
                                            kFacilityCodings,
                                            18,
                                            30,
                                            "Please enter choice: "};
const NumberScreen kFeatureServiceScreen = {"MAIN MENU/Set Call Parameter Menu/Facility Feature Service Menu",
                                            5,
                                            10,
                                            kFeatureService,
                                            8,
                                            10,
                                            "Please enter choice: "};
const NumberScreen kOrigTypeScreen = {
    "MAIN MENU/Set Call Parameter/Origination Number Type Menu", 3, 10, kOrigTypes, 9, 10,
    "Please enter a value for Origination Number Type: "};
const NumberScreen kOrigPlanScreen = {"MAIN MENU/Set Call Parameter/Origination Number Plan", 3, 10, kPlans, 8, 10,
                                      "Please enter a value for Origination Number Plan: "};

// Choice 6: origination type, then plan, then the calling number.
void calling_party_number() {
    LineState &s = lc_state();
    MAKECALL_BLK &blk = lc_current_block();
    // A false result ends the whole sequence, so leaving this screen skips the plan and the
    // number. Leaving the plan screen keeps a type that was already stored.
    if (!lc_store_value(&blk.origination_number_type, lc_ask_number(kOrigTypeScreen)))
        return;
    if (!lc_store_value(&blk.origination_number_plan, lc_ask_number(kOrigPlanScreen)))
        return;
    mvwaddstr(w, 21, 20, "Please enter calling party number: ");
    wrefresh(w);
    // An empty entry leaves the block's number as it was. Otherwise the copy takes the full size
    // of calling_num, so the block's field must be at least that large.
    getustr(s.calling_num, sizeof s.calling_num);
    if (s.calling_num[0] != '\0')
        std::memcpy(blk.origination_phone_number, s.calling_num, sizeof s.calling_num);
}

// Choice 11: the number the next call from the console dials.
void called_party_number() {
    // Only called_num in the line state changes here; the call block is not touched.
    LineState &s = lc_state();
    mvwaddstr(w, 23, 0, "Please enter called party number: ");
    wrefresh(w);
    getustr(s.called_num, sizeof s.called_num);
}

}  // namespace

void set_call_parameter_menu() {
    lc_clear_screen();
    mvwaddstr(w, 0, 0, "MAIN MENU/Set Call Parameter Menu");
    lc_draw_rows(6, 2, kMenuItems);
    mvwaddstr(w, 17, 2, "    ESC exit\n");
    mvwaddstr(w, 20, 2, "       Please enter choice: ");
    wrefresh(w);
    // Kept for set_call_parameter_menu_switch, which does not read the keyboard for the choice
    // itself.
    menu_number2 = get_key();
}

void set_call_parameter_menu_switch() {
    // Fetched once on entry, so the choices handled here work on the block of the channel that is
    // current now.
    MAKECALL_BLK &blk = lc_current_block();
    lc_clear_screen();
    switch (menu_number2) {
    case 1: lc_store_value(&blk.destination_number_type, lc_ask_number(kDestTypeScreen)); break;
    case 2: lc_store_value(&blk.destination_number_plan, lc_ask_number(kDestPlanScreen)); break;
    case 3: lc_store_facility_coding(&blk, lc_ask_number(kFacilityCodingScreen)); break;
    case 4: lc_store_value(&blk.facility_feature_service, lc_ask_number(kFeatureServiceScreen)); break;
    case 5: presentation_indicator_menu(); break;
    case 6: calling_party_number(); break;
    // Needs no screen: the choice itself is the whole instruction.
    case 7: lc_no_calling_number(&blk); break;
    case 8: bearer_capability_ie_menu(); break;
    case 9:
        // The first call asks and the second stores the answer, so the pair must stay together and
        // in this order. The same holds for the user rate below.
        user_info_layer1_proto();
        user_info_layer1_proto_switch();
        break;
    case 10:
        user_rate();
        user_rate_switch();
        break;
    case 11: called_party_number(); break;
    // Escape and unlisted numbers end here with no parameter changed, though the screen has
    // already been cleared.
    default: break;
    }
}

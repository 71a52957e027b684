// The parameter and service menus with calls between linecheck on tkiB1
// and the far end on tkiB2 (line n to line n), through tmux against kvsim:
// call-parameter edits in the next outgoing call, a DPNSS virtual-call
// block sent with the next answered call, and hold on a connected call.
#include <gtest/gtest.h>

#include <string>

#include "kvsim_control.h"
#include "lc_fixture.h"
#include "menu_fixture.h"

namespace {

constexpr int kTkiB1 = 1;  // tkiB1's interface in the ISDN commands
constexpr int kNsiMessage = 211;  // the ISDN command of message type 18

// The hexadecimal CRN between "(" and ")" of row r.
std::string crn_in(const Screen &s, size_t r) {
    const std::string row = TmuxSession::at(s, r, 0);
    const size_t open = row.find('('), close = row.find(')');
    return open == std::string::npos || close == std::string::npos ? "" : row.substr(open + 1, close - open - 1);
}

TEST_F(LinecheckMenus, CallParameterEditsGoOutWithTheNextCall) {
    TmuxSession &t = start();
    ASSERT_TRUE(dialogue(t,
                         {with(kMainPrompt, "1"),
                          with(kCallParmPrompt, "6"),
                          {9, 10, "Please enter a value for Origination Number Type:", "1"},
                          {8, 10, "Please enter a value for Origination Number Plan:", "1"},
                          {21, 20, "Please enter calling party number:", "5557777"},
                          with(kCallParmPrompt, "11"),
                          {23, 0, "Please enter called party number:", "4321"},
                          with(kCallParmPrompt, kEscape)}));
    ASSERT_TRUE(main_menu(nullptr));

    ASSERT_EQ(farend().send("wait 1"), "armed");
    answer(t, "6");
    EXPECT_EQ(farend().send("offered 1").rfind("offered dnis=4321 ani=5557777 ", 0), 0u);
    ASSERT_EQ(farend().send("clear 1"), "cleared");

    // Choice 7: the next call carries no calling number.
    ASSERT_TRUE(shows_at(t, 20, 0, "TX(B1C1): send DEALLOC to FW"));
    ASSERT_TRUE(dialogue(t, {with(kMainPrompt, "1"), with(kCallParmPrompt, "7"), with(kCallParmPrompt, kEscape)}));
    ASSERT_TRUE(main_menu(nullptr));
    ASSERT_EQ(farend().send("wait 1"), "armed");
    answer(t, "6");
    EXPECT_EQ(farend().send("offered 1").rfind("offered dnis=4321 ani= ", 0), 0u);
}

TEST_F(LinecheckMenus, VirtualCallInBlockGoesOutOnceWithTheNextAnsweredCall) {
    TmuxSession &t = start();
    const std::string path = file("vin", "3 0x01 0x02 0x03\n");
    ASSERT_TRUE(dialogue(t,
                         {with(kMainPrompt, "15"),
                          with(kDpnssPrompt, "5"),
                          {18, 30, "File name:", path},
                          {23, 20, "Set Virtual Call IN msg O.K..", kEscape}}));
    ASSERT_TRUE(main_menu(nullptr));

    ASSERT_EQ(farend().send("call 1 5551212 4000"), "proceeding");
    ASSERT_TRUE(farend().await(1, "connected"));
    ASSERT_TRUE(shows_at(t, 20, 0, "TX(B1C1): cc_SndMsg_NSI O.K."));
    EXPECT_TRUE(eventually([&] { return !isdn_commands(kTkiB1, kNsiMessage, 1).empty(); })) << journal();
    EXPECT_EQ(isdn_commands(kTkiB1, kNsiMessage, 1), std::vector<std::string>{"0003010203"});

    // The service was used up: the next call sends nothing more.
    ASSERT_EQ(farend().send("clear 1"), "cleared");
    ASSERT_TRUE(shows_at(t, 20, 0, "TX(B1C1): send DEALLOC to FW"));
    ASSERT_EQ(farend().send("call 1 5551212 4000"), "proceeding");
    ASSERT_TRUE(farend().await(1, "connected"));
    ASSERT_TRUE(shows_at(t, 20, 0, "RX(B1C1): Call Incoming"));
    EXPECT_EQ(isdn_commands(kTkiB1, kNsiMessage, 1).size(), 1u);
}

TEST_F(LinecheckMenus, HoldOnAConnectedCallThenASecondHoldIsRefused) {
    TmuxSession &t = start();
    ASSERT_EQ(farend().send("call 1 5551212 4000"), "proceeding");
    ASSERT_TRUE(farend().await(1, "connected"));
    ASSERT_TRUE(shows_at(t, 20, 0, "RX(B1C1): Call Incoming, ANI = 5551212, DNIS = 4000"));
    answer(t, "14");
    ASSERT_TRUE(shows_at(t, 0, 0, "MAIN MENU/Hold Retrieve Call Menu."));
    answer(t, "1");
    Screen s;
    ASSERT_TRUE(shows_at(t, 23, 20, "cc_HoldCall(", &s));
    const std::string crn = crn_in(s, 23);
    ASSERT_FALSE(crn.empty());
    EXPECT_EQ(TmuxSession::at(s, 23, 20), "cc_HoldCall(" + crn + ") O.K.");

    // The network's acknowledgement, unsolicited on the call: kvsim's own
    // answer to the hold is the command's reply, which the call control
    // reports as a hold request from the network.
    const std::string calls = kvsim::control("isdncalls tkiB1T1");
    const size_t at = calls.find("calls=");
    ASSERT_NE(at, std::string::npos) << calls;
    const std::string id = calls.substr(at + 6, calls.find(':', at) - at - 6);
    ASSERT_EQ(kvsim::control("isdnmsg tkiB1T1 218 0x" + id), "ok 1");
    EXPECT_TRUE(t.wait_for([&](const Screen &x) { return has_row(x, "HoldCallCmp Response received CRN=" + crn); }))
        << ::testing::PrintToString(t.screen());

    answer(t, "1");
    // The call is now held, none is active; the CRNs show as signed numbers.
    const int held = static_cast<int>(std::stoul(crn, nullptr, 16));
    EXPECT_TRUE(shows_at(t, 23, 20, "Call(1) on hold failure 0 " + std::to_string(held) + " 0"));
    t.keys("Escape");
    EXPECT_TRUE(main_menu(nullptr));
}

}  // namespace

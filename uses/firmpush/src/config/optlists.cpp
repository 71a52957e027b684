// The option lists of the configuration keywords and board-line fields: each
// list is its name followed by its options, an option's position being its
// value (0 = not set). Also the section words by device type.
#include <cstdio>
#include <cstring>

#include "fp_config.h"
#include "fp_parse.h"
#include "fp_settings.h"

namespace {
// Turns option words into small numbers and back for the keyword handlers and the writer. A list
// id leads through CfgParmTable to an array of strings, in which entry 0 is the name for messages
// and the index of each later entry is the value stored. GetExtendedOption goes from word to
// value, GetBootCommandSettingName from value to word. Reordering or inserting options changes the
// meaning of stored values and of the numbers that handlers test for.
const char *const kModType[] = {"ZKMModuleType", "RESOURCE", "NETWORK", "TDBUS", "ZKM_NET_DROP", "STANDALONE", nullptr};
const char *const kClockSource[] = {"ClockSource", "NONE", "INDEPENDENT", "LOOP", "EXPANSION", nullptr};
// The stored value is the position, not the number: "32" gives 2. do_numts turns a raw 30 into
// that same 2.
const char *const kTimeSlots[] = {"TotalBusTimeSlots", "24", "32", "512", "1024", "2048", nullptr};
// D4 is 4 here, but do_sigtype stores it as 1, which is why the output list has "D4/CEPT" in that
// position and no fourth option.
const char *const kSignalling[] = {"ZKMSignalling", "CEPT", "ESF", "SEPARATE", "D4", nullptr};
const char *const kEncoding[] = {"PCMEncoding", "ULAW", "ALAW", nullptr};
const char *const kIsdn[] = {"ISDN", "ABSENT", "PRESENT", nullptr};
const char *const kBusType[] = {"BusType", "NONE", "ZKM", "TDBUS", "H100", nullptr};
// do_isa_bus tests for 3, so NONE has to stay third.
const char *const kIsaBus[] = {"ISABusWidth", "16-BIT", "8-BIT", "NONE", nullptr};
const char *const kXmitAlarm[] = {"TransmitNetAlarm", "NONE",           "YELLOW",        "BLUE", "DEA_REMOTE",
                                  "DEA_UNFRAMED1",    "DEA_SIGNALALL1", "DEA_DISTANTMF", nullptr};
const char *const kSpeakerphone[] = {"SpeakerphoneMode", "ON", "OFF", nullptr};
const char *const kYesNo[] = {"YES/NO", "YES", "NO", nullptr};
const char *const kFrontEnd[] = {"FrontEnd", "DIGITAL", "ANALOG", nullptr};
const char *const kConf[] = {"CONF", "LOWEND", "HIGHEND", nullptr};
// The first option is wording for the list of valid options in the error message, yet it takes up
// value 1, so NETWORK is 2 and VOICE is 3.
const char *const kArea[] = {"AREA", "a number, or", "NETWORK", "VOICE", nullptr};
const char *const kSignallingOut[] = {"ZKMSignalling", "D4/CEPT", "ESF", "SEPARATE", nullptr};
const char *const kTdbusClock[] = {"TDbusClockMasterSource", "NONE", "INDEPENDENT", "LOOP", "EXPANSION", nullptr};
const char *const kXlinkMode[] = {"XlinkClockMode", "MASTER", "SLAVE", "FALLBACK_MASTER", nullptr};
const char *const kXlinkRef[] = {"XlinkClockReference", "INTERNAL",       "TDBUS",
                                 "XLINKBUS_CLOCK",      "EXTERNAL_CLOCK", nullptr};
const char *const kIgnore[] = {"IgnoreMissingBoards", "YES", "NO", nullptr};
const char *const kDownload4[] = {"Download4ChanDb", "YES", "NO", nullptr};
const char *const kPrimarySource[] = {"PrimaryMasterClockSource", "INTERNAL", "EXTERNAL1", "NETREF1", nullptr};
const char *const kSecondarySource[] = {"SecondaryMasterClockSource", "INTERNAL", "EXTERNAL1", "NETREF1", nullptr};
const char *const kNetrefSource[] = {"Netref1ProviderSource", "INTERNAL", "EXTERNAL1", nullptr};
const char *const kUnknown[] = {"<UNKNOWN LIST>", "<ERROR>", nullptr};

struct ListRow {
    uint16_t id;
    const char *const *options;
};
const ListRow CfgParmTable[] = {
    {kListModType, kModType},
    {kListClockSource, kClockSource},
    {kListTimeSlots, kTimeSlots},
    {kListSignalling, kSignalling},
    {kListEncoding, kEncoding},
    {kListIsdn, kIsdn},
    {kListBusType, kBusType},
    {kListIsaBus, kIsaBus},
    {kListXmitAlarm, kXmitAlarm},
    {kListSpeakerphone, kSpeakerphone},
    {kListYesNo, kYesNo},
    {kListFrontEnd, kFrontEnd},
    {kListConf, kConf},
    {kListArea, kArea},
    {kListSignallingOut, kSignallingOut},
    {kListTdbusClock, kTdbusClock},
    {kListXlinkMode, kXlinkMode},
    {kListXlinkRef, kXlinkRef},
    {kListIgnore, kIgnore},
    {kListDownload4, kDownload4},
    {kListPrimarySource, kPrimarySource},
    {kListSecondarySource, kSecondarySource},
    {kListNetrefSource, kNetrefSource},
    {0xFFFF, kUnknown},
};

// The name in entry 0 is counted too, so valid values are those below the result: YES/NO gives 3,
// for values 1 and 2.
unsigned count_of(const char *const *list) {
    unsigned n = 0;
    while (list[n])
        ++n;
    return n;
}

const TableEntry SectionNameTable[] = {
    {0, "???"},  {1, "Port"}, {2, "Slot"}, {3, "Address"}, {4, "Port"},
    {6, "Port"}, {7, "ID"},   {8, "ID"},   {9, "Slot"},    {kTableEnd, "type"},
};
}  // namespace

// An unknown id gets the placeholder list instead of null, so callers may read entry 0 without a
// check.
const char *const *GetCfgParmList(uint16_t id) {
    for (const ListRow &r : CfgParmTable)
        if (r.id == id)
            return r.options;
    return kUnknown;
}

const char *GetBootCommandFieldName(uint16_t id) { return GetCfgParmList(id)[0]; }

// A value beyond the list comes back as digits in a static buffer, which the next such call
// overwrites; use or copy the text before then.
const char *GetBootCommandSettingName(uint16_t id, uint32_t value) {
    static char number[16];
    // Handled first because index 0 would return the list's name.
    if (value == 0)
        return "DEFAULT";
    const char *const *list = GetCfgParmList(id);
    if (value < count_of(list))
        return list[value];
    std::snprintf(number, sizeof number, "%u", value);
    return number;
}

const char *GetSectionName(uint32_t device_type) {
    // Capped before the cast to 16 bits: 0x10001 would otherwise wrap to 1 and be named "Port".
    const char *t =
        FindTableEntry(SectionNameTable, static_cast<uint16_t>(device_type > 0xFFFE ? 0xFFFE : device_type));
    return t ? t : "type";
}

// Returns 0 with the value set, or 1 after printing the valid options. Value 0 with success means
// no choice was made: the value was missing, DEFAULT or AUTOMATIC.
int GetExtendedOption(uint16_t list_id, uint8_t *value) {
    const char *const *list = GetCfgParmList(list_id);
    const char *t = GetStringValueToken();
    if (!t) {
        *value = 0;
        return 0;
    }
    for (unsigned i = 1; list[i]; ++i) {
        if (stricmp(list[i], t) == 0) {
            *value = static_cast<uint8_t>(i);
            return 0;
        }
    }
    // Raw numbers count only while some debug option is on, and only after the list has been
    // searched, so "24" for the time slots is still 1. A number above 255 does not fit the byte
    // and ends as an unknown option.
    if (t[0] >= '0' && t[0] <= '9' && AnyDebugEnabled()) {
        const uint32_t v = asc2dec(t);
        if (v < 256) {
            *value = static_cast<uint8_t>(v);
            return 0;
        }
    }
    if (stricmp(t, "DEFAULT") == 0 || stricmp(t, "AUTOMATIC") == 0) {
        *value = 0;
        return 0;
    }
    *value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "Unknown %s option", list[0]);
    // A line-end token is shown as a visible \n so that it does not break the message.
    cfg_error_str(0, text, std::strcmp(t, "\n") == 0 ? "\\n" : t);
    Logger("\tValid options for %s are:\n", list[0]);
    for (unsigned i = 1; list[i]; ++i)
        Logger("\t\t%s\n", list[i]);
    return 1;
}

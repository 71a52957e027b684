// The alarm tables of the logical source, the queries the core makes
// through the source's table, and the records built from events.
#include <cstdint>
#include <cstring>

#include "adapter.h"
#include "alarm_post.h"
#include "alarms.h"

extern "C" {
// Declared ahead because fill_aso_functbl needs their addresses, while their bodies come after the
// tables they read.
int aso_AlarmNumberToName(int number, char **namep);
void *aso_find_value_to_mask_table(void);
}

namespace ucis {
namespace {

struct AlarmRow {
    int number;
    const char *name;
};

// Each OFF number is its ON number plus 0x10, so 0x2 pairs with 0x12. kValue2Mask picks names by
// position, so reordering these rows would change its names as well.
const AlarmRow kAlarms[] = {{0x1, "out_of_service alarm ON"}, {0x2, "maintenance alarm ON"},
                            {0x4, "datalink down alarm ON"},  {0x11, "out_of_service alarm OFF"},
                            {0x12, "maintenance alarm OFF"},  {0x14, "datalink down alarm OFF"}};

struct MaskRow {
    uint16_t number;
    uint16_t number2;
    const char *name;
    int flag;
};

// The flag is 1 for an ON alarm and -1 for an OFF alarm. The table is handed out as a bare pointer
// without a count, and the zero row with a null name follows the last alarm.
const MaskRow kValue2Mask[7] = {{0x1, 0x1, kAlarms[0].name, 1},
                                {0x2, 0x2, kAlarms[1].name, 1},
                                {0x4, 0x4, kAlarms[2].name, 1},
                                {0x11, 0x11, kAlarms[3].name, -1},
                                {0x12, 0x12, kAlarms[4].name, -1},
                                {0x14, 0x14, kAlarms[5].name, -1},
                                {0, 0, nullptr, 0}};

struct Triple {
    int on, group, number;
};

void post(int linedev, Triple t) {
    // Value-initialised, so the reserved words that are not set below are posted as zero.
    ASOAlarmRecord r{};
    r.linedev = linedev;
    r.libid = globals().libid;
    r.source = logical_aso().id;
    r.code = 1286;
    r.on = t.on;
    r.group = t.group;
    r.number = t.number;
    r.kind = 10;
    post_alarm(r);
}

// The channel state an event reports: byte 7 of its data when the data
// holds it, else the state last recorded for the line device.
int event_state(const char *func, int linedev, int len, void *datap) {
    // Eight bytes are needed for index 7 to exist. The byte is read as signed, so 0xFF becomes -1
    // and later selects the row for other states.
    if (datap && len >= 8)
        return static_cast<signed char>(static_cast<unsigned char *>(datap)[7]);
    UcisAttr *a = attr_of(linedev);
    if (!a) {
        // Without a record the state counts as 0, and the row for state 0 posts only OFF alarms.
        trace(Label::Warning, linedev, 0, func, "pUcisAttr == NULL");
        return 0;
    }
    return a->chan_state;
}

// The two records posted for a channel in state 0, in state 1 and in any
// other state.
struct StateAlarms {
    Triple rows[3][2];
};
// State 1, for example, posts out_of_service OFF in group 1 and then maintenance ON in group 2.
constexpr StateAlarms kServiceAlarms = {
    {{{0, 1, 0x11}, {0, 2, 0x12}}, {{0, 1, 0x11}, {1, 2, 0x2}}, {{1, 1, 0x1}, {0, 2, 0x12}}}};
constexpr StateAlarms kChanStateAlarms = {
    {{{0, 1, 0x11}, {0, 1, 0x12}}, {{0, 1, 0x11}, {1, 1, 0x2}}, {{1, 1, 0x1}, {0, 2, 0x12}}}};

void post_state(int linedev, int state, const StateAlarms &t) {
    // Negative values and those above 1 share the last row, so the index stays within the three
    // rows.
    int row = state == 0 ? 0 : state == 1 ? 1 : 2;
    for (const Triple &r : t.rows[row])
        post(linedev, r);
}

}  // namespace

int CallServiceAlarm(int linedev, int len, void *datap, int) {
    post_state(linedev, event_state("CallServiceAlarm", linedev, len, datap), kServiceAlarms);
    return 0;
}

int CallSetChanStateAlarm(int linedev, int len, void *datap, int) {
    int state = event_state("CallSetChanStateAlarm", linedev, len, datap);
    trace(Label::Info, linedev, 0, "CallSetChanStateAlarm", "chan_state = 0x%X", static_cast<unsigned>(state));
    post_state(linedev, state, kChanStateAlarms);
    return 0;
}

int CallDChanAlarm(int linedev, int, void *, int err) {
    // Only 453 and 454 post anything, as the ON and OFF sides of the datalink alarm in group 4.
    // Other codes are ignored, and the result is 0 either way.
    if (err == 453)
        post(linedev, {1, 4, 0x4});
    if (err == 454)
        post(linedev, {0, 4, 0x14});
    return 0;
}

void fill_aso_functbl(UC_FUNC *t) {
    // Fills slots 1 and 7 only; init_logical_aso sets slot 0 to the table version. The casts drop
    // the signatures, so a caller must cast each slot back to its real type.
    t[1] = reinterpret_cast<UC_FUNC>(aso_AlarmNumberToName);
    t[7] = reinterpret_cast<UC_FUNC>(aso_find_value_to_mask_table);
}

}  // namespace ucis

extern "C" {

int aso_AlarmNumberToName(int number, char **namep) {
    // An unknown number returns -1 and leaves *namep untouched. A null namep turns the call into a
    // plain check that the number exists. The name returned is a string literal, so it must be
    // neither written to nor freed.
    for (const ucis::AlarmRow &r : ucis::kAlarms) {
        if (r.number != number)
            continue;
        if (namep)
            *namep = const_cast<char *>(r.name);
        return 0;
    }
    return -1;
}

void *aso_find_value_to_mask_table(void) { return const_cast<ucis::MaskRow *>(ucis::kValue2Mask); }

}  // extern "C"

// Alarm records posted to the core's alarm manager (word 1 of its table).
#pragma once

#include <cstdint>

namespace ucis {

// The 48-byte record, pointer-free and exact.
struct ASOAlarmRecord {
    int32_t linedev;
    int32_t libid;
    int32_t source;
    int32_t code;
    int32_t on;
    int32_t rfu0;
    int32_t group;
    int32_t number;
    int32_t kind;
    int32_t rfu1[3];
};
static_assert(sizeof(ASOAlarmRecord) == 48, "alarm record is 48 bytes");

void post_alarm(const ASOAlarmRecord &r);
// The record each successful open posts.
ASOAlarmRecord open_alarm_record(int linedev);

}  // namespace ucis

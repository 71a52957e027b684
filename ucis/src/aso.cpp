// The logical alarm source of the adapter, registered with the core at
// start, and the posting of alarm records to the core's alarm manager.
#include <cstring>

#include "adapter.h"
#include "alarm_post.h"

static_assert(offsetof(LogicalASO, name) == 8, "name at byte 8");
static_assert(offsetof(LogicalASO, thirty_four) == 40, "34 at byte 40");

namespace ucis {
namespace {

LogicalASO g_aso;
UC_FUNC g_aso_functbl[33];

}  // namespace

LogicalASO &logical_aso() { return g_aso; }

void init_logical_aso() {
    std::memset(&g_aso, 0, sizeof g_aso);
    std::memcpy(g_aso.name, "ISDNLogicalASO", sizeof "ISDNLogicalASO");
    g_aso.thirty_four = 34;
    g_aso.functbl = g_aso_functbl;
    g_aso.three = 3;
    g_aso.seven = 7;
    g_aso.five = 5;
    g_aso_functbl[0] = reinterpret_cast<UC_FUNC>(static_cast<intptr_t>(UC_FUNCTBL_VERSION));
    fill_aso_functbl(g_aso_functbl);
}

void post_alarm(const ASOAlarmRecord &r) {
    UC_FUNC *t = globals().ams;
    if (!t || !t[1])
        return;
    ASOAlarmRecord copy = r;
    reinterpret_cast<int (*)(const void *)>(t[1])(&copy);
}

ASOAlarmRecord open_alarm_record(int linedev) {
    ASOAlarmRecord r{};
    r.linedev = linedev;
    r.libid = globals().libid;
    r.source = 5;
    r.code = 1286;
    r.group = 1;
    r.number = 1;
    r.kind = 2;
    return r;
}

}  // namespace ucis

// Keyword handlers of the locator boards and of bus clocking: QLX address,
// interrupt and memory check, clock masters and their sources, the bus link
// and the bus type.
#include <cstdio>
#include <cstring>

#include "fp_seams.h"
#include "fp_settings.h"
#include "handler_util.h"

using cfgh::board_level;
using cfgh::result_of;

// Each handler reads the value that follows its keyword and returns 0 to continue or nonzero to
// stop the parse; a missing value at the end of the file changes nothing in the handlers that test
// for it. do_clocksrc and do_bustype write to the current board at board level and to the global
// settings otherwise, while the others work on global settings alone. The two IRQ settings of the
// voice board families are checked against each other through read_irq.
int do_tdbus_hd() {
    const char *t = GetStringValueToken();
    if (!t)
        return 0;
    if (stricmp(t, "YES") == 0 || stricmp(t, "Y") == 0)
        SetMaxQlxMemSize(1);
    else if (stricmp(t, "NO") == 0 || stricmp(t, "N") == 0)
        SetMaxQlxMemSize(2);
    else {
        // A line end is shown as a visible \n so that the message is not broken in two.
        cfg_error_str(0, "The correct value for this option is Y or N, not", cfgh::is_line_end(t) ? "\\n" : t);
        return 1;
    }
    return 0;
}

int do_tdbus_addr() {
    AutomaticDownload = 1;
    // Outside sections the address itself implies the bus type, and the explicit bit records that
    // it has been chosen.
    if (!UsingSections) {
        SetGlobalBusType(3);
        ExplicitSettingFlags |= 0x1;
    }
    uint16_t seg = 0;
    const int r = GetBoardIdentToken(&seg);
    if (r != 0)
        return result_of(r);
    // CheckAddress answers null for an acceptable address and otherwise the text to report.
    if (const char *err = CheckAddress(seg, kDevQlx, 0))
        return cfg_fail_hex(err, seg);
    if (SetQlxSegment(seg) != 0)
        return cfg_fail_hex("Address out of valid range (80000-FE000)", seg);
    return 0;
}

int do_tdbus_irq() {
    uint32_t v = 0;
    // Only 1 is a refusal; 2 means no value was left, which must not stop the parse.
    if (int r = cfgh::read_irq(&v, Global.old_voice_interrupt, "This IRQ is being used by older voice boards"))
        return r == 1;
    // The first interrupt wins. With 5 stored and 7 read, the message shows "7 -> 5", 5 is kept
    // and the parse goes on.
    if (GetQlxIrqNum() != 0 && GetQlxIrqNum() != v) {
        char text[32];
        std::snprintf(text, sizeof text, "%d -> %d", static_cast<int>(v), GetQlxIrqNum());
        cfg_error_str(1, "IRQ number changed to match previous entry", text);
        return 0;
    }
    if (SetQlxIrqNum(static_cast<int>(v)) != 0)
        return cfg_fail_dec("Invalid QlxInterrupt value", static_cast<long>(v));
    return 0;
}

namespace {
// "NONE", "AUTOMATIC" (when allowed) or a board id in hexadecimal.
int read_master(uint16_t *id, bool automatic, bool *ok) {
    const char *t = GetStringValueToken();
    *ok = true;
    if (!t)
        return 1;
    if (automatic && stricmp(t, "AUTOMATIC") == 0)
        *id = 0xFFFF;
    else if (stricmp(t, "NONE") == 0)
        *id = 0xFFF0;
    else {
        const uint32_t v = asc2hex(t);
        *id = static_cast<uint16_t>(v);
        // A zero result counts only if the text began with 0, which tells a real 0 from a word
        // that is no number. Values above 0xFFFF are refused because the cast would cut them,
        // turning 12345 into 2345. Any narrower limit is left to the setter.
        if ((v == 0 && t[0] != '0') || v > 0xFFFF)
            *ok = false;
    }
    return 0;
}

int master(int (*set)(uint16_t), bool automatic, const char *refusal) {
    uint16_t id = 0;
    bool ok = true;
    if (read_master(&id, automatic, &ok) != 0)
        return 0;
    if (!ok || set(id) != 0)
        return cfg_fail(refusal);
    return 0;
}

int global_option(uint16_t list, uint8_t *field) {
    uint8_t v = 0;
    const int r = GetExtendedOption(list, &v);
    *field = v;
    return r;
}
}  // namespace

int do_primary_master() {
    Global.flags |= 0x40000000;
    return master(SetPrimaryMaster, true, "Valid values are 'AUTOMATIC', 'NONE', or '0' to '3F'");
}

int do_secondary_master() { return master(SetSecondaryMaster, false, "Valid values are 'NONE', or '0' to '3F'"); }
int do_netref1_provider() { return master(SetNetref1Provider, false, "Valid values are 'NONE', or '0' to '3F'"); }

int do_clocksrc() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListClockSource, &v);
    if (board_level()) {
        CurrBoard->flags |= 0x20000000;
        CurrBoard->boot_command[bootcmd::kClk] = v;
    } else {
        Global.flags |= 0x20000000;
        Global.clocking = v;
        // The two clock settings are kept in step: this keyword derives the primary source, and
        // do_pmasterclksrc derives the clocking the other way. Whichever comes later in the file
        // decides both.
        Global.primary_master_source = TDbusClockSource2PrimaryMasterClockSource(v);
    }
    return r;
}

int do_pmasterclksrc() {
    const int r = global_option(kListPrimarySource, &Global.primary_master_source);
    Global.clocking = PrimaryMasterClockSource2TDbusClockSource(Global.primary_master_source);
    return r;
}

int do_smasterclksrc() { return global_option(kListSecondarySource, &Global.secondary_master_source); }
int do_netref1provider_source() { return global_option(kListNetrefSource, &Global.netref1_source); }

int do_xlinkclockmode() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListXlinkMode, &v);
    if (r == 0)
        SetXlinkClockMode(v);
    return r;
}

int do_xlinkclockref() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListXlinkRef, &v);
    if (r == 0)
        SetXlinkClockReference(v);
    return r;
}

int do_bustype() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListBusType, &v);
    if (r != 0)
        return r;
    if (board_level()) {
        CurrBoard->bus_type = v;
    } else {
        if (SetGlobalBusType(v) != 0)
            return cfg_fail_dec("Invalid BusType value", v);
        // Set only once the value has been accepted.
        ExplicitSettingFlags |= 0x1;
    }
    return 0;
}

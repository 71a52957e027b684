// Keyword handlers that take lists and ranges: boards to skip or download,
// basic-rate stations, parameter files and features, FWL features, and the
// addresses, ports and interrupt of the older voice boards and port-protocol
// boards.
#include <cstring>

#include "fp_settings.h"
#include "handler_util.h"

using cfgh::board_level;
using cfgh::result_of;

namespace {
// Handlers here read one value, store it, and register which function takes the next comma element
// and which takes the end of a range. At board level most values go to CurrBoard, otherwise to the
// global lists. LastSkipped carries the start of a range from a single-value handler to its range
// function, with 0xFFFF meaning that no start is pending. It is shared by skipped boards and
// basic-rate stations.
int exclude(uint16_t id) {
    if (AddToExcludeList(id) != 0)
        return cfg_fail_hex("Too many boards to skip (at most 72)", id);
    return 0;
}

int skip_range() {
    uint16_t high = 0;
    const int r = GetBoardIdentToken(&high);
    if (r != 0)
        return result_of(r);
    if (LastSkipped == 0xFFFF)
        return cfg_fail_hex("Invalid placement of range", high);
    const uint16_t low = LastSkipped;
    unsigned step, largest;
    // The start of the range decides the step and the upper limit, so both ends must lie in the
    // same group: up to 63, below 0x8000, or from 0x8000 on.
    if (low <= 63) {
        step = 1;
        largest = 63;
    } else if (low >= 0x8000) {
        step = 0x200;
        largest = 0xF000;
    } else {
        step = 4;
        largest = 0x7FFC;
    }
    if (high > largest)
        return cfg_fail_hex("Value out of proper range", high);
    if (high <= low)
        return cfg_fail_hex("Right hand value less than left hand value", high);
    // Clearing the start makes a second dash, as in a-b-c, fail as a misplaced range.
    LastSkipped = 0xFFFF;
    // The start was already added by do_skip_boards, so 0xD000 to 0xD400 adds 0xD200 and 0xD400.
    // An end that is off the step is not added itself: 0x300 to 0x306 adds just 0x304.
    for (unsigned v = low + step; v <= high; v += step)
        if (exclude(static_cast<uint16_t>(v)) != 0)
            return 1;
    return 0;
}

int bri_station_range() {
    uint32_t high = 0;
    const int r = GetDecimalNumberToken(&high);
    if (r != 0)
        return result_of(r);
    if (LastSkipped == 0xFFFF)
        return cfg_fail_dec("Invalid placement of range", static_cast<long>(high));
    const uint16_t low = LastSkipped;
    LastSkipped = 0xFFFF;
    if (high <= low)
        return cfg_fail_dec("Right hand value less than left hand value", static_cast<long>(high));
    BoardRecord *b = board_level() ? CurrBoard : nullptr;
    // do_bri_net_sta has already set the start, so 3-5 sets 4 and 5 here. Stations set before a
    // refusal stay set.
    for (uint32_t s = low + 1u; s <= high; ++s) {
        if (SetBriNetworkStations(b, static_cast<int>(s)) != 0)
            return cfg_fail_dec("BRI station ID outside valid (1 to 16) range", static_cast<long>(high));
    }
    return 0;
}

// ExtendNameList signals failure with null and global_add with nonzero, so both are brought to one
// test. The flags reach only the board's list, and board_list may be null outside board level
// because it is not used there.
int add_name(NameListEntry **board_list, int (*global_add)(const char *), const char *name, uint32_t flags,
             const char *refusal) {
    bool ok = board_level() ? ExtendNameList(board_list, name, flags) != nullptr : global_add(name) == 0;
    if (!ok)
        return cfg_fail(refusal);
    return 0;
}

int parm_file(uint32_t flags) {
    char *t = cfgh::read_word(true, true);
    if (!t)
        return 0;
    return add_name(board_level() ? &CurrBoard->parm_files : nullptr, AddGlobalParmFile, t, flags,
                    "Insufficient memory to store parameter file name");
}

int add_global_parm_feature(const char *name) { return AddGlobalParmFeature(name); }

// self is the calling handler, registered so that later comma elements keep the same kind. The
// board is created first, so a refused port neither registers a list nor reaches
// SetIoPortBoardType.
int io_ports(uint16_t kind, ParseAction self) {
    uint16_t port = 0;
    const int r = GetBoardIdentToken(&port);
    if (r != 0)
        return result_of(r);
    if (!CreateIoPortBoard(port, kind))
        return 1;
    RegisterListProcessor(self, PortRange);
    SetIoPortBoardType(port, kind);
    return 0;
}
}  // namespace

int do_skip_boards() {
    uint16_t id = 0;
    const int r = GetBoardIdentToken(&id);
    if (r != 0)
        return result_of(r);
    if (exclude(id) != 0)
        return 1;
    // Remembered only after the board was accepted, as the possible start of a range.
    LastSkipped = id;
    RegisterListProcessor(do_skip_boards, skip_range);
    return 0;
}

int do_download_only() {
    uint16_t id = 0;
    const int r = GetBoardIdentToken(&id);
    if (r != 0)
        return result_of(r);
    if (AddToIncludeList(id) != 0)
        return cfg_fail_hex("Too many boards to download only (at most 72)", id);
    RegisterListProcessor(do_download_only, nullptr);
    return 0;
}

int do_bri_net_sta() {
    const char *t = GetStringValueToken();
    if (!t)
        return 0;
    BoardRecord *b = board_level() ? CurrBoard : nullptr;
    if (stricmp(t, "ALL") == 0)
        return SetBriNetworkStations(b, -1);
    if (stricmp(t, "NONE") == 0)
        return SetBriNetworkStations(b, 0);
    // The word was neither ALL nor NONE, so it is handed back to be read again as a number.
    reuse_token();
    uint32_t n = 0;
    const int r = GetDecimalNumberToken(&n);
    if (r != 0)
        return result_of(r);
    // Checked before the setter is called, because 0 there stands for NONE and would otherwise be
    // taken as that.
    if (n < 1 || n > 16)
        return cfg_fail_dec("BRI station ID outside valid (1 to 16) range", static_cast<long>(n));
    SetBriNetworkStations(b, static_cast<int>(n));
    LastSkipped = static_cast<uint16_t>(n);
    RegisterListProcessor(do_bri_net_sta, bri_station_range);
    return 0;
}

int do_parm() {
    RegisterListProcessor(do_parm, nullptr);
    return parm_file(0);
}

int do_parm2() {
    // Registers itself rather than do_parm so that later files in the list also get NL_TRUNK2.
    RegisterListProcessor(do_parm2, nullptr);
    return parm_file(NL_TRUNK2);
}

int do_prm_feature() {
    const char *t = GetStringValueToken();
    // A keyword with nothing after it is accepted and adds no feature.
    if (!t || cfgh::is_line_end(t))
        return 0;
    RegisterListProcessor(do_prm_feature, nullptr);
    return add_name(board_level() ? &CurrBoard->parm_features : nullptr, add_global_parm_feature, t, NL_CONFIG,
                    "Insufficient memory to store feature name");
}

int do_fwl_feature() {
    char name[kTokenMax + 1];
    // The keyword itself is the feature name, so it must be copied before the value is read and
    // replaces it as the latest token. Upper case makes the stored name independent of spelling:
    // Kx8D_RESOURCE becomes KX8D_RESOURCE.
    std::strcpy(name, GetPreviousToken());
    strupr(name);
    const char *t = GetStringValueToken();
    if (!t)
        return 0;
    uint32_t flags;
    if (stricmp(t, "ON") == 0)
        flags = NL_ON | NL_CONFIG;
    else if (stricmp(t, "OFF") == 0)
        flags = NL_CONFIG;
    else {
        cfg_error_str(0, "Valid values for this parameter are ON or OFF", cfgh::is_line_end(t) ? "\\n" : t);
        return 1;
    }
    bool ok = board_level() ? ExtendNameList(&CurrBoard->fwl_features, name, flags) != nullptr
                            : AddGlobalFwlFeature(name, flags) == 0;
    if (!ok)
        return cfg_fail("Insufficient memory to store feature name");
    return 0;
}

int do_CQAddress() {
    RegisterListProcessor(do_CQAddress, nullptr);
    uint16_t seg = 0;
    const int r = GetBoardIdentToken(&seg);
    if (r != 0)
        return result_of(r);
    if (const char *err = CheckAddress(seg, kDevPortMapped, 0))
        return cfg_fail_hex(err, seg);
    if (board_level()) {
        // Within a section the address belongs to that one board, so any other device type is
        // refused; outside, it joins the global list.
        if (CurrBoard->device_type != kDevPortMapped)
            return cfg_fail("Not a valid parameter in this section");
        CurrBoard->segment_address = seg;
        return 0;
    }
    if (AddOldVoiceAddress(seg) != 0)
        return cfg_fail_hex("Too many CorvelCard addresses (at most 16)", seg);
    return 0;
}

int do_CQPorts() { return io_ports(kDevPortMapped, do_CQPorts); }
int do_CCMPorts() { return io_ports(kDevCcm, do_CCMPorts); }

int do_SegmentBoardAddress() {
    uint16_t seg = 0;
    const int r = GetBoardIdentToken(&seg);
    if (r != 0)
        return result_of(r);
    // In a section the board record already exists and is only filled in. Elsewhere each address
    // creates a board, and lists and ranges are allowed.
    if (board_level()) {
        InitializeKx8DBoard(CurrBoard, seg);
        return 0;
    }
    if (!CreateKx8DBoard(seg))
        return 1;
    RegisterListProcessor(do_SegmentBoardAddress, AddressRange);
    SetLastSramAddress(seg);
    return 0;
}

int do_VHWInterrupt() {
    uint32_t v = 0;
    if (int r = cfgh::read_irq(&v, GetQlxIrqNum(), "This IRQ is being used by newer voice boards"))
        return r == 1;
    // The first interrupt is kept: with 5 stored, a later 7 changes nothing and the parse goes on.
    if (Global.old_voice_interrupt == 0)
        Global.old_voice_interrupt = static_cast<uint16_t>(v);
    return 0;
}

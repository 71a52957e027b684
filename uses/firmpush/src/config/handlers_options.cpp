// Keyword handlers whose value is one option of a list: encoding, time
// slots, signalling, module type, ISA bus width, alarms, speakerphone,
// missing boards, layer-2 access, naming order, conferencing, ISDN, the
// four-channel daughterboard download and the front end.
#include "fp_settings.h"
#include "handler_util.h"

using cfgh::board_level;

namespace {
// Reads an option of list; on success stores it in the board's byte at
// offset, or in the global byte.
int board_or_global(uint16_t list, unsigned offset, uint8_t *global, uint16_t explicit_bit) {
    uint8_t v = 0;
    const int r = GetExtendedOption(list, &v);
    if (r != 0)
        return r;
    if (board_level()) {
        CurrBoard->boot_command[offset] = v;
    } else {
        *global = v;
        ExplicitSettingFlags |= explicit_bit;
    }
    return 0;
}

// Reads an option of list; a given one (not 0) goes to set, for the
// current board at board level, else program-wide.
int choice_to(uint16_t list, int (*set)(BoardRecord *, int)) {
    uint8_t v = 0;
    const int r = GetExtendedOption(list, &v);
    if (r != 0 || v == 0)
        return r;
    set(board_level() ? CurrBoard : nullptr, v);
    return 0;
}
}  // namespace

int do_encode() { return board_or_global(kListEncoding, bootcmd::kEnc, &Global.encoding, 0x2); }

int do_numts() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListTimeSlots, &v);
    if (r != 0)
        return r;
    if (v == 30)
        v = 2;
    if (board_level()) {
        CurrBoard->boot_command[bootcmd::kNts] = v;
    } else {
        Global.time_slots = v;
        ExplicitSettingFlags |= 0x4;
    }
    return 0;
}

int do_sigtype() {
    uint8_t v = 0;
    // The writer prints the CEPT setting as "D4/CEPT": that reads back too.
    const char *t = GetStringValueToken();
    if (!t)
        return 0;
    int r = 0;
    if (stricmp(t, GetBootCommandSettingName(kListSignallingOut, 1)) == 0) {
        v = 1;
    } else {
        reuse_token();
        r = GetExtendedOption(kListSignalling, &v);
    }
    if (r != 0)
        return r;
    if (v == 4)
        v = 1;  // D4 is kept as the setting of CEPT
    if (board_level())
        CurrBoard->boot_command[bootcmd::kSig] = v;
    else
        Global.signalling = v;
    return 0;
}

int do_modtype() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListModType, &v);
    if (r != 0 || !board_level())
        return r;
    CurrBoard->boot_command[bootcmd::kMod] = v;
    CurrBoard->flags |= 0x40000000;
    return 0;
}

int do_isa_bus() {
    const int dash = RecognizeDash(0);
    uint8_t v = 0;
    const int r = GetExtendedOption(kListIsaBus, &v);
    RecognizeDash(dash);
    if (r != 0)
        return r;
    if (v == 3) {
        NOISABUS = 1;  // no ISA bus: no width to give the boards
        return 0;
    }
    if (board_level())
        CurrBoard->boot_command[bootcmd::kWid] = v;
    else
        Global.bus_width = v;
    return 0;
}

int do_xmit_net_alarm() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListXmitAlarm, &v);
    if (r != 0)
        return r;
    if (board_level())
        CurrBoard->alarm_kind = v;
    else
        Global.xmit_net_alarm = v;
    return 0;
}

int do_spmode() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListSpeakerphone, &v);
    SetSpeakerphoneMode(v);
    return r;
}

int do_ignore() { return choice_to(kListIgnore, SetIgnoreMissingBoards); }

int do_bri_L2_access() { return choice_to(kListYesNo, SetBriLayer2Access); }

int do_opt_sort() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListYesNo, &v);
    if (r != 0)
        return r;
    if (v == 1)
        SortByAddressAndId = 0;
    if (v == 2)
        SortByAddressAndId = 1;
    return 0;
}

int do_conf() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListConf, &v);
    if (r != 0 || !board_level())
        return r;
    if (v == 1)
        CurrBoard->flags |= 0x4000;
    if (v == 2)
        CurrBoard->flags |= 0x8000;
    return 0;
}

int do_isdn() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListIsdn, &v);
    if (r != 0 || !board_level())
        return r;
    CurrBoard->boot_command[bootcmd::kIsd] = v;
    return 0;
}

int do_autodbdnld() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListDownload4, &v);
    if (r != 0)
        return r;
    if (v == 1 && board_level())
        CurrBoard->flags |= 0x2000000;
    if (v == 2) {
        if (board_level())
            CurrBoard->flags |= 0x1000000;
        else
            Global.flags |= 0x1000000;
    }
    return 0;
}

int do_frontend() {
    uint8_t v = 0;
    const int r = GetExtendedOption(kListFrontEnd, &v);
    if (r != 0)
        return r;
    if (v == 0)
        return cfg_fail_str("Invalid option for", "FrontEnd");
    const char *name = v == 1 ? "FE_DIGITAL" : "FE_ANALOG";
    const uint32_t flag = v == 1 ? 0x2000 : 0x1000;
    bool ok;
    if (board_level()) {
        CurrBoard->flags |= flag;
        ok = ExtendNameList(&CurrBoard->parm_features, name, NL_CONFIG | NL_INTERNAL) != nullptr;
    } else {
        Global.flags |= flag;
        ok = AddInternalGlobParmFeat(name) == 0;
    }
    if (!ok)
        return cfg_fail("Insufficient memory to store feature name");
    return 0;
}

// The closing report: one line per installed board, the failures with their
// details, the count of installed boards; and the board displays of the
// start-up tests and the debug options.
#include <cstdio>
#include <cstring>

#include "fp_flow.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "kvbytes.h"

using kvrn::get_u16le;

namespace {
// The board of a base board's group that the report shows: the base board
// when it failed, else a failed daughterboard or second base board.
const BoardRecord *chosen_failure(const BoardRecord *base) {
    if (base->error_code != 0)
        return base;
    const BoardRecord *chosen = nullptr;
    if (base->daughterboard && base->daughterboard->error_code != 0)
        chosen = base->daughterboard;
    if (const BoardRecord *second = base->second_base_board) {
        if (second->error_code != 0)
            chosen = second;
        else if (second->daughterboard && second->daughterboard->error_code != 0)
            chosen = second->daughterboard;
    }
    return chosen;
}

void show_details(BoardRecord *b) {
    for (; b; b = b->second_base_board) {
        b->error_block[0] = b->error_code;
        switch (b->error_code) {
        case 1:
        case 22:
        case 25: DisplayFirmwareMsgFailure(b->error_block); break;
        case 2: DisplayAssert(b); break;
        case 3: DisplayKindlerError("\t\t   ", b->error_block); break;
        case 4:
        case 5: DisplayCCMMsgFailure(b->error_block); break;
        default: break;
        }
    }
}
}  // namespace

void DisplayDownloadSuccess(const BoardRecord *b) {
    char label[128];
    std::snprintf(label, sizeof label, MicroChannelMachine ? "%-9s (%s %X) " : "%-10s (%s %X) ", b->board_name,
                  DevTypeName(b->device_type), b->board_id);
    Logger("%s", label);
    if (b->flags & 0x8000000) {
        Logger("Found\n");
        return;
    }
    if (DebugEnabled(DBIT(28))) {
        Logger("Reset\n");
        return;
    }
    const bool wide = std::strlen(label) >= 24 || MicroChannelMachine;
    Logger(wide ? "Download .. %s Firmware " : "Download\t.. %s Firmware ", b->firmware_name);
    KelvarinVersion(1, b->build, b->firmware_version);
    if (const BoardRecord *s = b->second_base_board) {
        if (stricmp(s->firmware_name, b->firmware_name) != 0 || s->firmware_version != b->firmware_version) {
            Logger("                             \t.. %s Firmware ", s->firmware_name);
            KelvarinVersion(1, 0, s->firmware_version);
        }
    }
    if (b->daughterboard_fw_name[0]) {
        Logger("                             \t.. %s Firmware ", b->daughterboard_fw_name);
        KelvarinVersion(1, 0, b->daughterboard_version);
    }
    if (DebugEnabled(DBIT(15)) && b->extra_names) {
        Logger("                             \t.. Plus: ");
        NL_DisplayNameList(b->extra_names);
        Logger("\n");
    }
}

int ReportStatus() {
    BoardRecord *success[kMaxBoards + 1];
    BoardRecord *failure[kMaxBoards + 1];
    int ns = 0, nf = 0;
    for (BoardRecord *b = GetFirstBaseBoard(); b; b = GetNextBaseBoard()) {
        if (const BoardRecord *c = chosen_failure(b))
            failure[nf++] = const_cast<BoardRecord *>(c);
        else
            success[ns++] = b;
    }
    InsertionSort(success, ns);
    InsertionSort(failure, nf);
    Logger("\n\n");
    for (int i = 0; i < ns; ++i)
        DisplayDownloadSuccess(success[i]);
    bool any_failed = false;
    for (int i = 0; i < nf; ++i) {
        BoardRecord *b = failure[i];
        if (b->error_code == 0 || b->error_code == 255)
            continue;
        any_failed = true;
        DisplayFirmpushError(b);
        show_details(b);
    }
    if (ns)
        Logger("\n%d", ns);
    else
        Logger("\nNo");
    Logger(" Kelvarin Board%s Successfully Installed\n", ns == 1 ? "" : "s");
    return any_failed ? 1 : 0;
}

void DisplayAssert(BoardRecord *b) {
    DisableOverlappingSRAM(b);
    // 25 words: the module name (bytes 34 to 49) lies inside what is read.
    uint8_t area[50];
    if (ReadBoardArea(b, 0x1E00, area, sizeof area) != 0)
        return;
    auto w = [&](unsigned i) { return get_u16le(area, 2 * i); };
    if (w(0) != 1 || w(1) != 1)
        return;
    char module[17];
    unsigned n = 0;
    while (n < 16 && area[34 + n] >= 32 && area[34 + n] != 127) {
        module[n] = static_cast<char>(area[34 + n]);
        ++n;
    }
    module[n] = '\0';
    Logger("\tFirmware assert occurred at %d (0x%X) in module %s (%04X:%04X)\n", w(14), w(14), module, w(16), w(15));
    Logger("\t ax    bx    cx    dx    si    di    ds    es    ss    sp     CS:IP\n");
    Logger("\t%04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X:%04X\n", w(2), w(3), w(4), w(5), w(6),
           w(7), w(8), w(9), w(10), w(11), w(13), w(12));
}

void DisplayBootCommandArea(const BoardRecord *b) {
    Logger("\nBoard %x boot command parameters:\n", b->board_id);
    if (b->boot_command[bootcmd::kMod] == 6) {
        Logger(" tst pro ccm mod bs0 bs1 bs2 bs3 isd|   featmask   |  defmask\n");
        DumpBytes(b->boot_command_bus, 16);
        Logger("    |irq trm acs bid tds rfu dts|       dtd     |dbg|fds fdl|fe \n");
        DumpBytes(b->boot_command_bus + 16, 16);
        return;
    }
    Logger(" tst pro ccm mod clk nts sig enc isd|   featmask    | defmask\n");
    DumpBytes(b->boot_command, 16);
    Logger("    |irq trm acs bid wid|        rfu            |dbg|fds|fdl|fe\n");
    DumpBytes(b->boot_command + 16, 16);
}

void DisplayStatusArea(const BoardRecord *b) {
    Logger("\nBoard %x status area:\n", b->board_id);
    Logger("|     boot version      | firmware ver. |exp ver|zkm int|buf siz|\n");
    DumpBytes(b->status_copy, 16);
    Logger("|   product id  |mod|clk|nts|sig|enc|isd|dsp|    featmask   |...|\n");
    DumpBytes(b->status_copy + 16, 16);
    Logger("|  zkmmask  |bid|country|cdv|did|hwf|hw rev |\n");
    DumpBytes(b->status_copy + 32, 26);
}

void DisplayWorkingIndication() { Logger("."); }

void DisplayBegunDownloading() {
    static bool shown = false;
    if (shown || DebugEnabled(DBIT(4)))
        return;
    shown = true;
    Logger("\nSystem Download ..");
}

void DoMediumDelay(int seconds) {
    if (seconds >= 0)
        SetTimerCount(seconds);
    if (GetTimerCount() >= 1 && DebugEnabled(DBIT(4)))
        Logger("\n   Delay ");
    int last = GetTimerCount();
    while (!TimerExpired()) {
        if (GetTimerCount() != last) {
            last = GetTimerCount();
            DisplayWorkingIndication();
        }
    }
}

int AddPrivateInfoToCoffer() {
    int count = 0;
    for (BoardRecord *b = GetFirstBaseBoard(); b && count < 100; b = GetNextBaseBoard()) {
        char version[32];
        SetKelvarinVersionString(version, b->build, b->firmware_version);
        if (!b->description)
            b->description = "Not Available";
        CopyBoardReport2BoardConfigInfo(b, count, version);
        ++count;
    }
    return CreateStorageInstances(count);
}

// The board displays: a downloaded board's line of the closing report, a
// firmware assert read from the board, the boot command and status areas
// shown under the debug options, and the progress dots of the download with
// the delay that shows them.
#include <cstdio>
#include <cstring>

#include "fp_busset.h"
#include "fp_display.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "kvbytes.h"

using kvrn::get_u16le;

// Prints what is known about a board, from its record or read from the board itself, and shows
// progress during the download. The record displays cover the closing report line and byte dumps
// of the boot command and status copies. DisplayAssert reads board memory and prints nothing
// unless it finds an assert there. The progress functions rely on state kept between calls: a flag
// for the heading and the shared timer for the delay.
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
    // A label of 24 characters or more is followed by a blank instead of a tab. A name of up to 10
    // characters, a three-letter type and a one-digit id make 19, so the tab is used.
    const bool wide = std::strlen(label) >= 24 || MicroChannelMachine;
    Logger(wide ? "Download .. %s Firmware " : "Download\t.. %s Firmware ", b->firmware_name);
    KelvarinVersion(1, b->build, b->firmware_version);
    if (const BoardRecord *s = b->second_base_board) {
        // The second half gets its own line only if its firmware name or version differs;
        // otherwise the first line speaks for both.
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

void DisplayAssert(BoardRecord *b) {
    DisableOverlappingSRAM(b);
    // 25 words: the module name (bytes 34 to 49) lies inside what is read.
    uint8_t area[50];
    // A failed read ends the display without a message.
    if (ReadBoardArea(b, 0x1E00, area, sizeof area) != 0)
        return;
    auto w = [&](unsigned i) { return get_u16le(area, 2 * i); };
    // Both leading words must be 1 for the area to count as an assert, so the function can be
    // called on a board that has none.
    if (w(0) != 1 || w(1) != 1)
        return;
    char module[17];
    unsigned n = 0;
    // Stops at 16 characters or at the first control character. The length is tested first, so the
    // last byte read is 34 + 15 = 49, the end of the area, and module keeps room for its
    // terminator.
    while (n < 16 && area[34 + n] >= 32 && area[34 + n] != 127) {
        module[n] = static_cast<char>(area[34 + n]);
        ++n;
    }
    module[n] = '\0';
    // Words are little-endian and the offset comes before its segment, so the address is printed
    // with word 16 ahead of word 15, and CS:IP with 13 ahead of 12.
    Logger("\tFirmware assert occurred at %d (0x%X) in module %s (%04X:%04X)\n", w(14), w(14), module, w(16), w(15));
    Logger("\t ax    bx    cx    dx    si    di    ds    es    ss    sp     CS:IP\n");
    Logger("\t%04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X  %04X:%04X\n", w(2), w(3), w(4), w(5), w(6),
           w(7), w(8), w(9), w(10), w(11), w(13), w(12));
}

void DisplayBootCommandArea(const BoardRecord *b) {
    Logger("\nBoard %x boot command parameters:\n", b->board_id);
    // Module type 6 has a different layout and its own copy of the area, boot_command_bus, so
    // headings and bytes must both come from this branch.
    if (b->boot_command[bootcmd::kMod] == 6) {
        Logger(" tst pro ccm mod bs0 bs1 bs2 bs3 isd|   featmask   |  defmask\n");
        DumpBytes(b->boot_command_bus, 16);
        Logger("    |irq trm acs bid tds rfu dts|       dtd     |dbg|fds fdl|fe \n");
        DumpBytes(b->boot_command_bus + 16, 16);
        PrintBootinfo_for_ctbus(b->boot_command_bus);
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
    // The last row is longer than the others: 16 + 16 + 26 makes 58 bytes of the status copy.
    DumpBytes(b->status_copy + 32, 26);
}

void DisplayWorkingIndication() { Logger("."); }

void DisplayBegunDownloading() {
    static bool shown = false;
    // The heading appears once per run. Under debug bit 4 it is held back without setting the
    // flag.
    if (shown || DebugEnabled(DBIT(4)))
        return;
    shown = true;
    Logger("\nSystem Download ..");
}

void DoMediumDelay(int seconds) {
    // A negative value leaves the timer as it is, so the function waits out a delay that is
    // already running.
    if (seconds >= 0)
        SetTimerCount(seconds);
    if (GetTimerCount() >= 1 && DebugEnabled(DBIT(4)))
        Logger("\n   Delay ");
    int last = GetTimerCount();
    while (!TimerExpired()) {
        // The loop turns much faster than the count moves, so a dot is printed on a change of
        // count and not on each pass.
        if (GetTimerCount() != last) {
            last = GetTimerCount();
            DisplayWorkingIndication();
        }
    }
}

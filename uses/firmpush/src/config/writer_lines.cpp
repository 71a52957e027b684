// The configuration writer of the line layout ("LINECFG.CFG" by default):
// one board line per downloaded base board, with a TYPE column as wide as
// the longest board kind and continuation lines past column 74.
#include <cstdio>
#include <cstring>

#include "fp_config.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
// Writes the board list in the line layout through cfg_printf. MakeOldStyleCFGfile opens the file,
// makes it the output stream, measures the board kinds and then has WriteNewCfgLine write the
// boards. The WriteCfg helpers build one "WORD=value" field and pass it to WriteCfgParm, which
// breaks long lines. Column width and line length are shared variables, so the width must be known
// before the first line and the length restarted for each board.
int SizeOfTypeParm = 3;
int OldCfgLineLength = 0;

// Counts the field and its leading blank, and starts a continuation line if the count passes 74.
// With a type width of 3 a line starts at 13, and ADDR=D0000 brings it to 24. A continuation is
// indented by the same width plus 10, which lines its fields up with those after TYPE.
void WriteCfgParm(const char *field) {
    const int len = static_cast<int>(std::strlen(field));
    OldCfgLineLength += len + 1;
    if (OldCfgLineLength > 74) {
        cfg_printf("  \\\n%-*s", SizeOfTypeParm + 10, " ");
        OldCfgLineLength = SizeOfTypeParm + 10 + len;
    }
    cfg_printf(" %s", field);
}

// The tail is put directly behind the hex digits: a segment of 0xD000 with tail "0" becomes D0000,
// the linear address.
void WriteCfgHexParm(const char *word, unsigned long v, const char *tail = "") {
    char f[80];
    std::snprintf(f, sizeof f, "%s=%lX%s", word, v, tail);
    WriteCfgParm(f);
}

void WriteCfgDecParm(const char *word, int v) {
    char f[80];
    std::snprintf(f, sizeof f, "%s=%d", word, v);
    WriteCfgParm(f);
}

void WriteCfgStringParm(const char *word, const char *v) {
    char f[80];
    // snprintf returns the length it needed, so 80 or more means the text was cut. Such a field is
    // reported and left out rather than written with a shortened value.
    if (std::snprintf(f, sizeof f, "%s=%s", word, v) >= static_cast<int>(sizeof f)) {
        Logger("\nERROR: %s value too long for the line layout: %s\n", word, v);
        return;
    }
    WriteCfgParm(f);
}

void WriteCfgListParm(const char *word, uint16_t list, uint8_t v) {
    // Zero means not set and leaves the word out.
    if (v)
        WriteCfgStringParm(word, GetBootCommandSettingName(list, v));
}

void WriteNewCfgLine(const BoardRecord *b) {
    const char *cls = ProductClassName(b);
    if (!cls) {
        cfg_printf("\n#Board %X not downloaded!", b->board_id);
        return;
    }
    cfg_printf("%s", b->download_mode == kModePortProtocol ? "\nCCM:" : "\nSRB:");
    cfg_printf(" TYPE=%-*s", SizeOfTypeParm, cls);
    // 10 is the length of the line's prefix and " TYPE=" together, and the kind is padded to the
    // column width. These were printed without WriteCfgParm, so the count has to be set here.
    OldCfgLineLength = SizeOfTypeParm + 10;
    if (b->download_mode == kModeSharedMemory)
        WriteCfgHexParm("ADDR", b->segment_address, "0");
    // The same port field is written as PORT or as ID, depending on the device type; other types
    // get neither.
    if (b->device_type == kDevPortMapped || b->device_type == kDevCcm || b->device_type == kDevTrunkCcm)
        WriteCfgHexParm("PORT", b->port);
    else if (b->device_type == kDevQlx)
        WriteCfgHexParm("ID", b->port);
    if (b->interrupt)
        WriteCfgDecParm("IRQ", b->interrupt);
    if (b->base_time_slot != 1)
        WriteCfgDecParm("TSLOT", b->base_time_slot);
    if (b->firmware_file[0])
        WriteCfgStringParm("DNLD", b->firmware_file);
    if (b->resource_name[0])
        WriteCfgStringParm("NAME", b->resource_name);
    WriteCfgListParm("NUMTS", kListTimeSlots, b->boot_command[bootcmd::kNts]);
    WriteCfgListParm("MODTYPE", kListModType, b->boot_command[bootcmd::kMod]);
    WriteCfgListParm("CLOCKSRC", kListClockSource, b->boot_command[bootcmd::kClk]);
    WriteCfgListParm("ENCODING", kListEncoding, b->boot_command[bootcmd::kEnc]);
    for (const NameListEntry *e = b->parm_files; e; e = e->next)
        if (!(e->flags & NL_INTERNAL))
            WriteCfgStringParm("PARM", e->name);
    // The blank inside the text is part of the field, so WriteCfgParm counts it and the output has
    // two blanks here.
    if (b->flags & 0x1000)
        WriteCfgParm(" FRONTEND=ANALOG");
    if (b->flags & 0x2000)
        WriteCfgParm(" FRONTEND=DIGITAL");
    if (b->flags & 0x4000)
        WriteCfgParm(" CONF=LOWEND");
    if (b->flags & 0x8000)
        WriteCfgParm(" CONF=HIGHEND");
}
}  // namespace

void MakeOldStyleCFGfile() {
    const char *name = OldStyleConfigFileName();
    // An empty name means that no such file is wanted.
    if (!name[0])
        return;
    FILE *f = OpenNewConfigFile(name);
    if (!f)
        return;
    SetConfigOutputStream(f);
    WriteNewHeader();
    // Restarted on each call, so that a wide kind from an earlier run does not widen this file.
    SizeOfTypeParm = 3;
    // A separate pass, because the widest kind must be known before the first line is written.
    for (BoardRecord *b = GetFirstBoard(); b; b = GetNextBoard()) {
        const char *cls = ProductClassName(b);
        if (cls && static_cast<int>(std::strlen(cls)) > SizeOfTypeParm)
            SizeOfTypeParm = static_cast<int>(std::strlen(cls));
    }
    for (BoardRecord *b = GetFirstBoard(); b; b = GetNextBoard())
        if (b->error_code != 255 && !b->base_board)
            WriteNewCfgLine(b);
    cfg_printf("\n\n");
    // The stream is detached before it is closed, so that no later cfg_printf writes to a closed
    // file.
    SetConfigOutputStream(nullptr);
    std::fclose(f);
}

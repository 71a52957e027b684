// The program-wide settings: the global settings record and the single
// settings of the locator boards, bus link, bus type, clock masters, debug
// letters and command line, each behind its accessor. Setters refuse values
// out of range and then store nothing.
#include <cstring>

#include "fp_settings.h"

// Holds the program-wide values in one record and a set of file-level variables, which callers
// reach through the accessors or, for the record, directly. A static object puts the record into
// its starting state before main runs, and ResetGlobalVariables restores that state for another
// run. The command line is kept in two forms: the program's arguments, which outlast a reset, and
// the words of the configuration keyword, which do not.
GlobalSettings Global;

namespace {
uint16_t qlx_segment = 0;
uint16_t qlx_irq = 0;
uint32_t qlx_mem_check = 0;
uint32_t speakerphone_mode = 0;
uint32_t xlink_mode = 0;
uint32_t xlink_reference = 0;
uint32_t global_bus_type = 0;
char debug_letters[26];

// The program's arguments, for the second pass.
char *program_args[kMaxCmdArgs];
int program_argc = 0;
// The words of the file's CommandLine keyword: entry 0 names the program.
char stored_line[kMaxStoredCmdLine + 1];
// Entries from 1 on point into stored_line, so storing another line changes the words behind
// pointers handed out earlier.
char *stored_args[kMaxCmdArgs];
int stored_argc = 0;

NameListEntry *global_parm_files = nullptr;
NameListEntry *global_parm_features = nullptr;
NameListEntry *global_fwl_features = nullptr;

// Zero is a valid board id, so clearing alone would name board 0 as master; the three ids need
// their own starting values.
void clear_global() {
    std::memset(&Global, 0, sizeof Global);
    Global.primary_master = 0xFFFF;
    Global.secondary_master = 0xFFF0;
    Global.netref1_provider = 0xFFF0;
}

struct GlobalInit {
    GlobalInit() { clear_global(); }
} global_init;

// Takes board ids 0 to 63 and the two special values 0xFFF0 and 0xFFFF; for anything else the
// field keeps its old value and the error is logged under the name in what.
int set_master(uint16_t &field, uint16_t id, const char *what) {
    if (id <= 63 || id == 0xFFF0 || id == 0xFFFF) {
        field = id;
        return 0;
    }
    Logger("\nINTERNAL ERROR: Tried to set %s to bad board id - %X\n", what, id);
    return 1;
}

int add_global(NameListEntry **list, const char *name, uint32_t flags) {
    return ExtendNameList(list, name, flags) ? 0 : -1;
}
}  // namespace

int AddOldVoiceAddress(uint16_t segment) {
    for (int i = 0; i < kOldVoiceAddresses; ++i) {
        // Zero marks a free entry, so a segment of 0 reports success but takes up no place.
        if (Global.old_voice_addresses[i] == 0) {
            Global.old_voice_addresses[i] = segment;
            return 0;
        }
    }
    return 1;
}

int SetQlxSegment(uint32_t value) {
    const uint16_t id = UlongToBrdId(value);
    // The check is on the converted value: 0x8000 to 0xFE00 in steps of 0x200, so 0x8200 passes
    // and 0x8100 is refused. The 0 left by a reset can thus never be a segment that was set.
    if (id < 0x8000 || id > 0xFE00 || id % 0x200 != 0)
        return 1;
    qlx_segment = id;
    return 0;
}
void ResetQlxSegment() { qlx_segment = 0; }
uint16_t GetQlxSegment() { return qlx_segment; }

int SetQlxIrqNum(int n) {
    // Numbers 16 to 21 are another way to write 10 to 15: 18 is stored as 12.
    if (n >= 16 && n <= 21)
        n -= 6;
    if (n < 2 || n > 15)
        return 1;
    qlx_irq = static_cast<uint16_t>(n);
    return 0;
}
uint16_t GetQlxIrqNum() { return qlx_irq; }

void SetMaxQlxMemSize(uint32_t v) { qlx_mem_check = v; }
uint32_t GetMaxQlxMemSize() { return qlx_mem_check; }
int SetXlinkClockMode(uint32_t v) {
    xlink_mode = v;
    return 0;
}
uint32_t GetXlinkClockMode() { return xlink_mode; }
int SetXlinkClockReference(uint32_t v) {
    xlink_reference = v;
    return 0;
}
uint32_t GetXlinkClockReference() { return xlink_reference; }
int SetSpeakerphoneMode(uint32_t v) {
    speakerphone_mode = v;
    return 0;
}
uint32_t GetSpeakerphoneMode() { return speakerphone_mode; }

int SetGlobalBusType(uint32_t v) {
    if (v > 4)
        return 1;
    global_bus_type = v;
    return 0;
}
uint32_t GetGlobalBusType() { return global_bus_type; }

int SetPrimaryMaster(uint16_t id) { return set_master(Global.primary_master, id, "Primary master board"); }
int SetSecondaryMaster(uint16_t id) { return set_master(Global.secondary_master, id, "Secondary master board"); }
int SetNetref1Provider(uint16_t id) { return set_master(Global.netref1_provider, id, "Netref provider"); }
uint16_t GetPrimaryMaster() { return Global.primary_master; }
uint16_t GetSecondaryMaster() { return Global.secondary_master; }
uint16_t GetNetref1Provider() { return Global.netref1_provider; }

int SetDebugOptions(const char *text) {
    if (!text)
        return 0;
    // Longer text is cut to 25 letters without an error; strncpy writes no NUL in that case, so
    // the next line adds it.
    std::strncpy(debug_letters, text, 25);
    debug_letters[25] = '\0';
    return 0;
}
const char *GetDebugOptions() { return debug_letters; }

int SetCommandLineOptions(int count, char **args) {
    // Checked before anything is stored, so a refused call leaves the earlier arguments in place.
    if (count > kMaxCmdArgs)
        return 1;
    program_argc = count;
    for (int i = 0; i < count; ++i)
        program_args[i] = args[i];
    return 0;
}

char **GetProgramArguments() { return program_args; }
int GetNumProgramArguments() { return program_argc; }

// Splits a copy of the text at blanks, tabs and equal signs, and puts the words from index first
// on. With first 1, "-a b=c" gives "-a", "b" and "c" at 1 to 3 and a count of 4. A null or
// overlong text leaves the stored line as it was.
int StoreCommandLine(int first, const char *text) {
    if (!text)
        return 1;
    if (std::strlen(text) > kMaxStoredCmdLine) {
        Logger("\nERROR: CommandLine longer than %d characters\n", kMaxStoredCmdLine);
        return -1;
    }
    std::strcpy(stored_line, text);
    stored_args[0] = program_argc > 0 ? program_args[0] : const_cast<char *>("firmpush");
    // Index 0 is kept for the program name, so words start at 1 at the earliest.
    int n = first < 1 ? 1 : first;
    for (char *p = std::strtok(stored_line, " \t="); p; p = std::strtok(nullptr, " \t=")) {
        if (n >= kMaxCmdArgs) {
            Logger("\nERROR: CommandLine holds more than %d words\n", kMaxCmdArgs - 1);
            // Entries have already been overwritten by now, so the count drops to 0 and neither
            // the old line nor half of the new one can be read.
            stored_argc = 0;
            return -1;
        }
        stored_args[n++] = p;
    }
    stored_argc = n;
    return 0;
}

// Returns the address of the entry, so a caller can step on to the following words; i must not be
// negative.
char **GetCommandLineOption(int i) { return i < stored_argc ? &stored_args[i] : nullptr; }
int GetNumCmdLineOptions() { return stored_argc; }

int AddGlobalParmFile(const char *name) { return add_global(&global_parm_files, name, 0); }
int AddGlobalParmFeature(const char *name) { return add_global(&global_parm_features, name, NL_CONFIG); }
// Goes into the same list as the configured features; only NL_INTERNAL tells the two apart.
int AddInternalGlobParmFeat(const char *name) {
    return add_global(&global_parm_features, name, NL_CONFIG | NL_INTERNAL);
}
int AddGlobalFwlFeature(const char *name, uint32_t flags) {
    return add_global(&global_fwl_features, name, flags | NL_CONFIG);
}
NameListEntry *GetGlobalParmFileList() { return global_parm_files; }
NameListEntry *GetGlobalParmFeatures() { return global_parm_features; }
NameListEntry *GetGlobalFwlFeatures() { return global_fwl_features; }

// The program's arguments are left alone because the next pass still needs them. Setting
// stored_argc to 0 is enough to hide the old words from GetCommandLineOption.
void ResetGlobalVariables() {
    clear_global();
    qlx_segment = qlx_irq = 0;
    qlx_mem_check = 0;
    speakerphone_mode = xlink_mode = xlink_reference = global_bus_type = 0;
    debug_letters[0] = '\0';
    stored_argc = 0;
    FreeNameList(&global_parm_files);
    FreeNameList(&global_parm_features);
    FreeNameList(&global_fwl_features);
}

// The option groups of the command line: debug letters (-D), time values
// (-T), time-out displays (-W), boot-loader debugging (-G), default parameter
// files (-P), special switches (-O) and configuration output (-C), each with
// its help text.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "fp_config.h"
#include "fp_flow.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
// Turns the text after an option letter into the global switches, debug flags and file names that
// later phases read. The functions walk their text letter by letter, except those for -T and -P,
// which take one letter and a value. A letter acts as soon as it is met, so the ones ahead of a
// bad letter stay in force when the help is shown and 1 is returned. ConfigInit also runs the
// debug group on the text from GetDebugOptions, once the configuration has been read.
struct DebugLetter {
    char letter;
    uint32_t bits;
    const char *help;  // null: no help line
};

// 0x1FFFF is 2^17 - 1, the lowest seventeen bits set, so '*' needs one mask instead of a list of
// flags.
constexpr uint32_t kLow17 = 0x1FFFF;

// The letters must be upper case here, because ProcessDebugOptions raises its input before it
// compares. One row may set several flags: '3' and '4' include both flags of '2', so they trace in
// detail without '2' being given as well.
const DebugLetter DebugOptTable[] = {
    {'A', DBIT(7), "show memory allocation"},
    {'B', DBIT(3), "show configuration-file parse results"},
    {'C', DBIT(0), "print results of the CCM status request"},
    {'D', DBIT(6), "trace FWL downloads"},
    {'F', DBIT(14), "FWL file checks and feature information"},
    {'G', DBIT(13), "boot command and status areas"},
    {'H', DBIT(22) | DBIT(9), "trace the hex downloads of the CCM span boards"},
    {'L', DBIT(8), "device feature list"},
    {'M', DBIT(10), "debug the Micro Channel configuration"},
    {'O', DBIT(11), "debug shared-memory overlap"},
    {'P', DBIT(15), "debug parameter download"},
    {'R', DBIT(21) | DBIT(1), "results of CCM reads"},
    {'S', DBIT(2), "trace configuration and parameter file parsing"},
    {'T', DBIT(4), "trace execution"},
    {'2', DBIT(5) | DBIT(4), "trace execution in more detail"},
    {'3', DBIT(19) | DBIT(5) | DBIT(4), "trace with a pause (Enter) after each download task"},
    {'4', DBIT(20) | DBIT(5) | DBIT(4), "trace with a pause before each download buffer is sent"},
    {'U', DBIT(27), nullptr},
    {'W', DBIT(12), "CCM writes"},
    {'Z', DBIT(17), "debug driver interaction"},
    {'X', DBIT(18), nullptr},
    {'*', kLow17, "all of the above"},
};

void debug_help() {
    Logger("\nDebug options (-D followed by letters):\n");
    // Rows without a help text, 'U' and 'X', are accepted by the option but not listed. The
    // letters are shown in lower case, though either case works.
    for (const DebugLetter &d : DebugOptTable)
        if (d.help)
            Logger("   %c   %s\n", std::tolower(static_cast<unsigned char>(d.letter)), d.help);
}

void time_help() {
    Logger("\nTime values (-T followed by a letter and an optional decimal number):\n");
    // The table has no count; an entry whose letter is zero ends it, here and in
    // ProcessNewTimeValue.
    for (const TimeValue *t = kTimeValues; t->letter; ++t)
        Logger("   %c   %s (%s)\n", t->letter, t->text, t->unit);
}

void timeout_help() {
    Logger("\nTime-out displays (-W followed by letters):\n"
           "   a   count-down while waiting for an acknowledge\n"
           "   p   count-down of the parameter download\n"
           "   r   count-down while a board leaves reset\n"
           "   s   count-down after sending a message\n"
           "   c   show the calibration count-down\n"
           "   e   time the whole program\n"
           "   i   (accepted, no effect)\n"
           "   t   test the calibration for 5 seconds\n"
           "   x   show a running count-down\n"
           "   z   also report waits that needed no tick\n");
}

void kindler_help() {
    Logger("\nBoot-loader debug options (-G followed by letters):\n"
           "   d   stop after the boot file has been written\n"
           "   f   boot-loader debug level 2\n"
           "   g   boot-loader debug level 32\n"
           "   h   stop after the extension file\n"
           "   m   boot-loader debug level 16\n"
           "   p   wait for Enter after each boot-loader status display\n"
           "   r   leave the boot loader running\n"
           "   s   stop once the boot file runs\n"
           "   t   boot-loader debug level 1\n"
           "   u   dump DSP memory\n"
           "   v   print the boot-loader versions\n");
}

void other_help() {
    Logger("\nSpecial options (-O followed by letters):\n"
           "   5   release 5 behaviour\n"
           "   b   no four channel daughterboard download\n"
           "   c   ignore unexpected CCM port data and checksum errors\n"
           "   e   do not enforce address and interrupt sharing rules\n"
           "   h   hexadecimal board numbers\n"
           "   i   interrupt flag\n"
           "   j   no initial reset of span boards\n"
           "   m0  force the AT bus;  m1  force the Micro Channel bus\n"
           "   pb  byte parameters;   pw  word parameters\n"
           "   r   reset-active state after starting the boot loader\n"
           "   u   prepare the Unix configuration files\n"
           "   v   old voice parameter messages\n"
           "   w   no version number check\n"
           "   x   no messages to the runtime firmware\n");
}

void config_help() {
    Logger("\nConfiguration output options (-C followed by a letter):\n"
           "   Cfile  write the configuration in sections to file (default NEWKELV.CFG)\n"
           "   Lfile  write one line per board to file (default LINECFG.CFG)\n"
           "   O      only read the configuration file\n"
           "   N      create no driver configuration files\n"
           "   R      (accepted, no effect)\n");
}
}  // namespace

// Looks each letter up in DebugOptTable and sets its flags, then passes debugging on to the helper
// modules. Unknown letters are skipped without a message, unlike in the other groups. A '?'
// returns at once, so letters ahead of it have set their flags but the helper modules are not told
// by this call.
int ProcessDebugOptions(const char *text) {
    for (const char *p = text; *p; ++p) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (c == '?') {
            debug_help();
            return 1;
        }
        for (const DebugLetter &d : DebugOptTable)
            if (d.letter == c)
                SetDebugFlag(d.bits);
    }
    // From here on the flags are tested, not the letters, so a flag set by an earlier call or by
    // another option counts too.
    if (DebugEnabled(DBIT(5)))
        EnableFileOpenDebug();
    if (DebugEnabled(DBIT(7)))
        NL_EnableDebugging();
    if (DebugEnabled(DBIT(5) | DBIT(3)))
        CVCD_EnableDebugging();
    // The level is chosen by the last test that holds. Letter '2' alone gives level 0, '2' with
    // 'B' gives 1, and '2' with 'X' gives 2, whether or not 'B' is there.
    if (DebugEnabled(DBIT(5))) {
        int level = 0;
        if (DebugEnabled(DBIT(3)))
            level = 1;
        if (DebugEnabled(DBIT(18)))
            level = 2;
        QLX_EnableDebugging(level);
    }
    return 0;
}

// Handles one time value for each call: the first character picks the entry and the rest is its
// number. With the letter alone the current value is shown and nothing changes. The input letter
// is lowered before the search, so the letters in kTimeValues must be lower case to be found.
int ProcessNewTimeValue(const char *text) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (letter == '?') {
        time_help();
        return 1;
    }
    // An empty text matches no entry, since the loop stops at the zero letter before comparing it,
    // and so it ends in the warning and the help.
    for (const TimeValue *t = kTimeValues; t->letter; ++t) {
        if (t->letter != letter)
            continue;
        if (text[1] == '\0') {
            Logger("%s = %d %s\n", t->text, *t->value, t->unit);
        } else {
            // The old value must be read before the store because the message prints both. It is
            // the value in force before this option, so a repeated option prints the earlier
            // setting there. The store keeps 16 bits: a parsed 65537 would become 1.
            const uint16_t old = *t->value;
            *t->value = static_cast<uint16_t>(asc2dec(text + 1));
            Logger("%s = %d %s (default = %d)\n", t->text, *t->value, t->unit, old);
        }
        return 0;
    }
    Logger("WARNING: Incorrect command line option -T%c\n", text[0]);
    time_help();
    return 1;
}

int ProcessTimeoutOptions(const char *text) {
    for (const char *p = text; *p; ++p) {
        switch (std::tolower(static_cast<unsigned char>(*p))) {
        // These four letters each own one bit of DisplayTimeout and can be combined: "as" gives 2
        // | 1 = 3, and "ap" gives 2 | 8 = 10.
        case 'a': DisplayTimeout |= 2; break;
        case 'p': DisplayTimeout |= 8; break;
        case 'r': DisplayTimeout |= 4; break;
        case 's': DisplayTimeout |= 1; break;
        case 'c': SetTimeoutCalcDisplay(1); break;
        case 'e': BeginProgramTiming(); break;
        case 'i': break;
        case 't': SetTestTimeoutCalc(1); break;
        case 'x': SetRunningCountdownDisplay(1); break;
        case 'z': SetUnusedTimeoutDisplay(1); break;
        // There is no separate case for '?'; it lands here like an unknown letter, so asking for
        // help also returns 1.
        default: timeout_help(); return 1;
        }
    }
    return 0;
}

int ProcessKindlerOptions(const char *text) {
    for (const char *p = text; *p; ++p) {
        switch (std::tolower(static_cast<unsigned char>(*p))) {
        // FirmpushMain tests this same flag after loading and then skips WriteBoardFile, so a run
        // stopped at the boot file writes neither the driver files nor the board file.
        case 'd':
            SetDebugFlag(DBIT(28));
            InhibitDriverConfigFileCreation();
            break;
        case 'f': SetKindlerDebugLevel(2); break;
        case 'g': SetKindlerDebugLevel(32); break;
        case 'm': SetKindlerDebugLevel(16); break;
        case 't': SetKindlerDebugLevel(1); break;
        case 'h': SetDebugFlag(DBIT(25)); break;
        case 'p': PauseAfterDebugOutput = 1; break;
        case 'r':
            LeaveKindlerRunning = 1;
            Global.keep_running = 1;
            break;
        case 's': SetDebugFlag(DBIT(29)); break;
        case 'u':
            DumpDspMemory = 1;
            SetDebugFlag(DBIT(30));
            break;
        case 'v': SetDebugFlag(DBIT(16)); break;
        default: kindler_help(); return 1;
        }
    }
    return 0;
}

// Letter N picks the network file and V the voice file, in either case. The name is searched for
// at once, so a file that cannot be found makes the option fail with 1 here, not later during a
// download.
int ProcessParmFileOption(char letter, const char *file) {
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (l != 'N' && l != 'V') {
        Logger("\nCommand line error: -P%c\n\n%s", letter,
               "Use -PN filename to specify a default network parameter file\n"
               "Use -PV filename to specify a default voice parameter file\n");
        return 1;
    }
    char *dest = l == 'N' ? DefaultNetworkParmFile : DefaultVoiceParmFile;
    char name[kFoundPathSize];
    // A missing name and one that does not fit are refused alike; the limit is one less than the
    // buffer to leave room for the terminating zero.
    if (!file || !CopyBounded(name, sizeof name, file)) {
        Logger("\nCommand line error: -P%c needs a file name of at most %u characters\n", letter, kFoundPathSize - 1);
        return 1;
    }
    // The size given is that of the network buffer even when dest is the voice buffer, so the two
    // must be kept the same size.
    return FindFile(2, dest, nullptr, name, sizeof DefaultNetworkParmFile) == 0 ? 0 : 1;
}

int ProcessOtherOptions(const char *text) {
    for (const char *p = text; *p; ++p) {
        switch (std::tolower(static_cast<unsigned char>(*p))) {
        case '5': ReleaseFiveEnabled = 1; break;
        // Like 'e' and 'x', this letter clears a switch, so these three turn off behaviour that is
        // otherwise on.
        case 'b': Automatic4chanDbDnld = 0; break;
        case 'c': IgnoreOtherCcmPorts = ChecksumTestEnabled = 1; break;
        case 'e': ForceToSameAddress = 0; break;
        case 'h': UseHexBoardNumbers = 1; break;
        case 'i': IRQFlag = 1; break;
        case 'j': SkipSpanSetReset = 1; break;
        case 'm':
            // The digit belongs to 'm' and is consumed here, so "m0r" forces the AT bus and then
            // goes on with 'r'. If the text ends after 'm', p is on the terminating zero; that
            // falls into the help branch, whose return keeps the loop from stepping past the end.
            ++p;
            if (*p == '0')
                ForceATbus = 1;
            else if (*p == '1')
                ForceMCAbus = 1;
            else {
                other_help();
                return 1;
            }
            break;
        case 'p':
            // The second letter is consumed as for 'm', and a text ending in 'p' must likewise
            // return before the loop advances again.
            ++p;
            if (std::tolower(static_cast<unsigned char>(*p)) == 'b')
                ForceByteParams = 1;
            else if (std::tolower(static_cast<unsigned char>(*p)) == 'w')
                ForceWordParams = 1;
            else {
                other_help();
                return 1;
            }
            break;
        case 'r': ResetActiveAfterStart = 1; break;
        case 'u': PrepareUnixConfigFiles = 1; break;
        case 'v': ForceOldVoiceParameterMsgs = 1; break;
        case 'w': DisableVersionNumberCheck = 1; break;
        case 'x': bSendMsgsToRuntimeFirmware = 0; break;
        default: other_help(); return 1;
        }
    }
    return 0;
}

int ProcessConfigOptions(const char *text) {
    for (const char *p = text; *p; ++p) {
        switch (std::toupper(static_cast<unsigned char>(*p))) {
        // The rest of the text is the file name, so 'C' and 'L' have to come last: "NCout.cfg"
        // stops the driver files and writes to out.cfg, while "CN" names a file N. With nothing
        // behind the letter an empty name is passed on.
        case 'C': return SetKelvarinCfgOutputName(p + 1) ? -1 : 0;
        case 'L': return EnableOldStyleConfigFile(p + 1) ? -1 : 0;
        // FirmpushMain looks at this switch after its first scan and then runs ConfigOnlyInit
        // alone, without testing or loading boards.
        case 'O':
            OnlyDoConfigParsing = 1;
            InhibitDriverConfigFileCreation();
            break;
        case 'N': InhibitDriverConfigFileCreation(); break;
        case 'R': break;
        default: config_help(); return 1;
        }
    }
    return 0;
}

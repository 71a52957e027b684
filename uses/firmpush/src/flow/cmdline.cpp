// The command line: quiet mode before anything is printed, the banner, and
// CheckArguments, which applies every option. An argument that is not an
// option (or an absolute path of an existing file) is the configuration
// file when it comes last.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fp_config.h"
#include "fp_flow.h"
#include "fp_seams.h"

namespace {
// Turns the arguments into global settings and calls to the option handlers. DetermineQuietStatus
// makes a pass of its own that looks only for the quiet option; CheckArguments then goes from left
// to right and picks a case by the letter after the dash or slash. It answers 0 to carry on, 1 for
// a refused value and 2 when an option ends the run, such as a help request. Options take effect
// as they are met, so those before a stopping one have already been applied.
void usage() {
    Logger("\nUsage: firmpush [-M] [-L[file]] [options] [configuration file]\n"
           "   -M        extensive memory tests\n"
           "   -L[file]  log the output to file (default firmpush.log)\n"
           "   -C?       configuration output options\n"
           "   -??       configuration file keywords\n"
           "   -X?       all options\n");
}

void full_option_list() {
    Logger("\nfirmpush options:\n"
           "   -?         short usage            -??        configuration file keywords\n"
           "   -B file    boot file other than kindler.bin\n"
           "   -C...      configuration output (-C?)\n"
           "   -D...      debug letters (-D?)\n"
           "   -E file    boot-loader extension file other than kindler.fwl\n"
           "   -F file    one firmware file for all boards\n"
           "   -G...      boot-loader debugging (-G?)\n"
           "   -H         no final reset or parameter download to the runtime firmware\n"
           "   -I id      download only this board\n"
           "   -L[file]   log file (default firmpush.log)\n"
           "   -M         extensive memory tests\n"
           "   -N<kind>   exclude Micro Channel boards of a kind\n"
           "   -O...      special options (-O?)\n"
           "   -PN file   default network parameter file; -PV file  default voice parameter file\n"
           "   -Q         quiet mode (log only)\n"
           "   -R         do not wait for reset; no four channel daughterboard download\n"
           "   -Ssize     file buffer size in kilobytes (1 to 64)\n"
           "   -T...      time values (-T?)\n"
           "   -U         put the QLX boards into hunt mode\n"
           "   -Vn        spare variable\n"
           "   -W...      time-out displays (-W?)\n"
           "   -X id      exclude this board         -X?  this list\n");
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or a path
// that cannot be read does not.
bool is_existing_file(const char *path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The value of an option that takes a file or an id: the rest of the
// argument, or the next argument when that is empty.
const char *value_or_next(const char *value, int &i, int argc, char **argv) {
    // i is a reference, so taking the next argument also makes the caller's loop skip it. An
    // argument that starts with a dash is left to be read as an option, and the value stays empty.
    if (value[0] == '\0' && i + 1 < argc && argv[i + 1][0] != '-')
        return argv[++i];
    return value;
}

int copy_name(char *dest, size_t size, const char *value, const char *what) {
    // The name must leave room for its terminator, so size - 1 characters is the longest accepted.
    if (!CopyBounded(dest, static_cast<unsigned>(size), value)) {
        Logger("\nERROR: %s name longer than %u characters: %s\n", what, static_cast<unsigned>(size - 1), value);
        return 1;
    }
    return 0;
}

int board_list_option(const char *value, bool include) {
    const uint16_t id = UlongToBrdId(asc2hex(value));
    // id has 16 bits, so only 0xFFFF meets this test; nothing is added to either list and the run
    // goes on.
    if (id >= 0xFFFF)
        return 0;
    if ((include ? AddToIncludeList(id) : AddToExcludeList(id)) != 0) {
        Logger("\nERROR: more than 72 boards to %s\n", include ? "download only" : "exclude");
        return 1;
    }
    return 0;
}

// A group handler's answer: help shown ends the run quietly, a refused value
// is an error.
int group(int r) { return r < 0 ? 1 : (r > 0 ? 2 : 0); }
}  // namespace

void DetermineQuietStatus(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // An empty argument fails the first test, so a[1] is not read past its end.
        if ((a[0] == '-' || a[0] == '/') && (a[1] == 'q' || a[1] == 'Q'))
            LogOnly = 1;
    }
}

void DisplayProgramName() {
    Logger("Kelvarin Generic Downloader ");
    KelvarinVersion(0, 1, kFirmpushVersion);
}

int CheckArguments(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // A slash can open an option or an absolute path. Only the path of an existing regular
        // file is taken as a file name; other arguments with a slash are read as options.
        const bool option = a[0] == '-' || (a[0] == '/' && !is_existing_file(a));
        if (!option) {
            // A plain argument in any earlier position is passed over without a message. The
            // forced file input is set only once the name has been accepted.
            if (i == argc - 1) {
                if (OverrideDefaultConfigFile(a) != 0)
                    return 1;
                ForceConfigFileInput();
            }
            continue;
        }
        // toupper is defined only for EOF and unsigned char values, hence the inner cast for
        // characters that are negative as char.
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
        // For a lone dash a + 2 would point past the terminator, so value becomes the empty string
        // at a + 1. The letter is then zero and the range test below skips the argument.
        const char *value = a[1] ? a + 2 : a + 1;
        if (letter < '?' || letter > 'X' || letter == '@' || letter == 'A' || letter == 'J' || letter == 'K')
            continue;
        switch (letter) {
        case '?':
            if (value[0] == '?') {
                if (MicroChannelMachine)
                    Logger("\nMicro Channel configuration: SLOT n: followed by the board fields\n");
                else
                    DisplayParameterList();
            } else {
                usage();
            }
            // A help request ends the run, and the driver files are held back for it.
            InhibitDriverConfigFileCreation();
            return 2;
        case 'B':
            if (copy_name(BootFileName, sizeof BootFileName, value_or_next(value, i, argc, argv), "Boot file"))
                return 1;
            break;
        case 'C':
            // group turns a negative answer into 1 and a positive one into 2; zero leaves the
            // switch and goes on with the next argument.
            if (int r = group(ProcessConfigOptions(value)))
                return r;
            break;
        case 'D':
            if (ProcessDebugOptions(value) != 0)
                return 2;
            break;
        case 'E': {
            const char *v = value_or_next(value, i, argc, argv);
            // Without a value the present extension file name stays, but the flag below is set all
            // the same.
            if (v[0] && copy_name(ExtensionFileName, sizeof ExtensionFileName, v, "Extension file"))
                return 1;
            SetDebugFlag(DBIT(30));
            break;
        }
        case 'F':
            if (SetGlobalDownloadFile(value_or_next(value, i, argc, argv)) != 0)
                return 1;
            break;
        case 'G':
            if (ProcessKindlerOptions(value) != 0)
                return 2;
            break;
        case 'H': bInteractWithRuntimeFirmware = 0; break;
        case 'I':
            if (board_list_option(value_or_next(value, i, argc, argv), true))
                return 1;
            break;
        case 'L':
            // The file name must be attached to the letter: in "-L x" the x is a separate argument
            // and the default name is used. A log that cannot be opened is reported and does not
            // stop the run.
            if (CreateNewLogFile(value[0] ? value : "firmpush.log") != 0)
                Logger("\nError opening log file: %s", std::strerror(errno));
            break;
        case 'M':
            // The memory test goes together with a wait of 45 seconds; a -T option further right
            // is handled after this value has been set.
            MemoryTestEnabled = 1;
            AckNakWaitSecs = 45;
            break;
        case 'N': ExcludeMicroChannelBoards(value[0]); break;
        case 'O':
            if (ProcessOtherOptions(value) != 0)
                return 2;
            break;
        case 'P': {
            const char *v = value;
            // The kind letter may be attached or stand in the next argument, and the file may
            // follow the letter directly or come as an argument of its own. "-PNnet.prm", "-PN
            // net.prm" and "-P N net.prm" all give kind N and file net.prm.
            if (v[0] == '\0' && i + 1 < argc)
                v = argv[++i];
            // Unlike value_or_next, this takes the next argument even if it starts with a dash.
            // With none left the handler receives a null file.
            const char *file = v[0] && v[1] ? v + 1 : (i + 1 < argc ? argv[++i] : nullptr);
            if (ProcessParmFileOption(v[0], file) != 0)
                return 1;
            break;
        }
        case 'Q': LogOnly = 1; break;
        case 'R':
            do_not_wait_for_reset = 1;
            Automatic4chanDbDnld = 0;
            break;
        case 'S':
            // atoi answers 0 for text without a leading number, so the decision on such a value
            // lies with SetBufferSize.
            if (SetBufferSize(std::atoi(value)) != 0)
                return 1;
            break;
        case 'T':
            if (ProcessNewTimeValue(value) != 0)
                return 2;
            break;
        // Carries out its action at once and ends the run, so arguments further right are not
        // looked at.
        case 'U': QLX_BoardsToHuntMode(); return 2;
        case 'V': SpareVariable = static_cast<uint16_t>(asc2dec(value)); break;
        case 'W':
            if (ProcessTimeoutOptions(value) != 0)
                return 2;
            break;
        case 'X':
            // The question mark is tested before the value is used as a board id, otherwise it
            // would go to the exclude list code.
            if (value[0] == '?') {
                full_option_list();
                return 2;
            }
            if (board_list_option(value_or_next(value, i, argc, argv), false))
                return 1;
            break;
        default: break;
        }
    }
    return 0;
}

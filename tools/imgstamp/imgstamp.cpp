// imgstamp's run: banner, options, then the named file or directory, found
// as given or under the firmware directory KVRNFWLPATH, or that directory
// listed when no name is given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "fp_util.h"
#include "show.h"

namespace imgstamp {

namespace {

constexpr uint32_t kOwnVersion = 0x3000001;
// The command-line name's field holds at most 219 characters.
constexpr size_t kNameMax = 219;

const char kHelp[] = "USAGE:\nimgstamp [option_list] <FWL file name> : Print out the version # and type of\n"
                     "                                       the specified file.\n\n"
                     "imgstamp [option_list] <Directory Name>: Print out the version #'s of all the\n"
                     "                                       FWL files in the specified directory.\n\n"
                     "imgstamp [option_list]                 : Print out version #'s of all FWL\n"
                     "                                       files in /usr/kelvarin/data\n\n"
                     "Options:\n     -? or /?  =  display this help screen\n"
                     "     -v or /v  =  print out format version number for this type\n";

// Lists a directory or shows a file; false when the path is not there.
bool show_path(const char *path, bool type_ver) {
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        list_directory(path);
    else
        show_file(path, false, type_ver);
    return true;
}

int invalid_path() {
    Logger("ERROR: Invalid path or filename \n");
    return 1;
}

}  // namespace

int imgstamp_main(int argc, char **argv) {
    Logger("Firmware Version Number Display Utility\n");
    Logger("Kelvarin telephony boards\n");
    KelvarinVersion(1, 0, kOwnVersion);
    Logger("\n");

    bool type_ver = false;
    Options o;
    for (int c; (c = getoptx(o, argc, argv, "?v")) != -1;) {
        if (c == 'v') {
            type_ver = true;
            continue;
        }
        Logger("%s", kHelp);
        // The help asked for is no failure; an illegal option is.
        return o.optopt == '?' ? 0 : 1;
    }

    const char *fwlpath = std::getenv("KVRNFWLPATH");
    const char *last = argc > 1 ? argv[argc - 1] : nullptr;
    if (!last || last[0] == '-') {
        if (!fwlpath) {
            Logger("WARNING: The environment variable KVRNFWLPATH has not been set\n\n%s", kHelp);
            return 1;
        }
        list_directory(fwlpath);
        return 0;
    }
    if (std::strlen(last) > kNameMax)
        return invalid_path();
    if (show_path(last, type_ver))
        return 0;
    if (fwlpath && last[0] != '/') {
        std::string dir = fwlpath;
        if (!dir.empty() && dir.back() == '/')
            dir.pop_back();
        char joined[kPathSize];
        const int n = std::snprintf(joined, sizeof joined, "%s/%s", dir.c_str(), last);
        if (n >= 0 && static_cast<size_t>(n) < sizeof joined && show_path(joined, type_ver))
            return 0;
    }
    return invalid_path();
}

}  // namespace imgstamp

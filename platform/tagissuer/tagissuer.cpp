// Stand-in of the device-name allocator "libtagissuer.so": one counter per
// name type, from 1, so "vcxxB%d" gives vcxxB1, vcxxB2, ... in call order.
// Only the name types of the class table are known; any other answers 2 and
// no name. Every call is journaled ("dnd_allocateDeviceName(vcxxB%d) ->
// vcxxB1"); what it answers comes from the script named by
// KVRN_TAGISSUER_STANDIN (standin_script.h), a failed call hands out no name.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "qn5_standin.h"
#include "standin_script.h"
#include "tagissuer.h"

namespace {
constexpr const char *kScriptEnv = "KVRN_TAGISSUER_STANDIN";
constexpr long kUnknownType = 2;

// The name types the allocator knows (a format with one %d each).
const char *const kTypes[] = {"vcxxB%d", "lqiB%d", "tkiB%d",  "rcgxB%d", "ttsB%d", "pdlxB%d", "xlinkB%d",
                              "mxrB%d",  "briB%d", "swtxB%d", "briD%d",  "cspB%d", "fruB%d"};

bool known(const char *type) {
    for (const char *t : kTypes)
        if (std::strcmp(t, type) == 0)
            return true;
    return false;
}
}  // namespace

extern "C" QN5_EXPORT int dnd_allocateDeviceName(const char *name_type, char *name) {
    static std::mutex lock;
    static auto *counters = new std::map<std::string, int>;  // kept past exit
    long r = standin::scripted_result(kScriptEnv, "dnd_allocateDeviceName");
    if (r == 0 && (!name_type || !known(name_type)))
        r = kUnknownType;
    char made[DND_NAME_SIZE] = "";
    if (r == 0) {
        int n = 0;
        {
            std::lock_guard<std::mutex> g(lock);
            n = ++(*counters)[name_type];
        }
        // The type is one of the table's formats, never the caller's text.
        std::snprintf(made, sizeof made, name_type, n);
        if (name)
            std::memcpy(name, made, sizeof made);
    }
    qn5_record("dnd_allocateDeviceName", "%s -> %s", name_type ? name_type : "(null)",
               r == 0 ? made : std::to_string(-r).c_str());
    return static_cast<int>(r);
}

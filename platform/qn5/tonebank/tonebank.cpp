// Stand-in of the tone-set library "libtonebank.so": tsf_GetTSF only.
// What it fills and answers comes from the file named by KVRN_TSF_STANDIN,
// read at each call, one directive per line ('#' starts a comment):
//   result N            the result to return (default 0)
//   disconnect N        store N through the disconnect pointer
//   deboff N            clear the 112 bytes of the VC_CAP, set ca_dtn_deboff
//   sleep_ms N          wait N milliseconds before answering
//   template I ID DFLAG F1MIN F1MAX F2MIN F2MAX ONMIN ONMAX OFFMIN OFFMAX REP
//                       fill record I (0..9) of the ten templates
// Without the variable, or when the file cannot be read, it answers 1 (the
// settings unreadable) and writes nothing. Every call is journalled.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qn5_standin.h"
#include "vcxx.h"

namespace {

void fill_template(TN_TMPLT *t, const unsigned v[11]) {
    std::memset(t, 0, sizeof *t);
    t->tn_id = static_cast<unsigned short>(v[0]);
    t->tn_dflag = static_cast<unsigned char>(v[1]);
    t->tn1_min = static_cast<unsigned short>(v[2]);
    t->tn1_max = static_cast<unsigned short>(v[3]);
    t->tn2_min = static_cast<unsigned short>(v[4]);
    t->tn2_max = static_cast<unsigned short>(v[5]);
    t->tnon_min = static_cast<unsigned short>(v[6]);
    t->tnon_max = static_cast<unsigned short>(v[7]);
    t->tnoff_min = static_cast<unsigned short>(v[8]);
    t->tnoff_max = static_cast<unsigned short>(v[9]);
    t->tn_rep_cnt = static_cast<unsigned short>(v[10]);
}

}  // namespace

extern "C" QN5_EXPORT int tsf_GetTSF(TN_TMPLT *templates, int *disconnectp, VC_CAP *capp) {
    qn5_record("tsf_GetTSF", "%p,%p,%p", static_cast<void *>(templates), static_cast<void *>(disconnectp),
               static_cast<void *>(capp));
    const char *path = std::getenv("KVRN_TSF_STANDIN");
    FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (f == nullptr)
        return 1;
    int result = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char word[32];
        int n = 0;
        if (std::sscanf(line, "%31s%n", word, &n) != 1 || word[0] == '#')
            continue;
        const char *rest = line + n;
        int value = 0;
        unsigned idx = 0;
        unsigned v[11];
        if (std::strcmp(word, "result") == 0 && std::sscanf(rest, "%d", &value) == 1) {
            result = value;
        } else if (std::strcmp(word, "disconnect") == 0 && std::sscanf(rest, "%d", &value) == 1) {
            if (disconnectp)
                *disconnectp = value;
        } else if (std::strcmp(word, "sleep_ms") == 0 && std::sscanf(rest, "%d", &value) == 1) {
            struct timespec ts = {value / 1000, (value % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
        } else if (std::strcmp(word, "deboff") == 0 && std::sscanf(rest, "%d", &value) == 1) {
            if (capp) {
                std::memset(capp, 0, sizeof *capp);
                capp->ca_dtn_deboff = static_cast<unsigned short>(value);
            }
        } else if (std::strcmp(word, "template") == 0 &&
                   std::sscanf(rest, "%u %u %u %u %u %u %u %u %u %u %u %u", &idx, &v[0], &v[1], &v[2], &v[3], &v[4],
                               &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]) == 12) {
            if (templates && idx < VC_TSF_NTEMPLATES)
                fill_template(&templates[idx], v);
        }
    }
    std::fclose(f);
    return result;
}

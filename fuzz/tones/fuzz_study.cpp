// Fuzz target: arbitrary tone-report sequences fed to the learning and
// classification steps. The voice library and the event runtime that the
// library takes from the process are stood in for here: the current event
// is the report being fed, and template commands succeed or fail as the
// input says. Input: byte 0 selects the step (bit 0: classification) and
// the seed (bit 1), bytes 1..12 the request (cycles, minimum on-time,
// qualification id, tolerance type and both tolerances as bytes, tone type,
// class), bytes 13..20 a seed description; then records of {length byte,
// failure byte, up to 16 report bytes}; a record with length byte 0xFF is
// the final report (time ran out).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kql.h"
#include "tonestudy.h"
#include "vcxx.h"
#include "vcxx_tones.h"

namespace {

unsigned char g_event[16];
long g_len = -1;
bool g_fail_create = false, g_fail_enable = false;

}  // namespace

extern "C" {
long ATVC_DEVTYPE(int) { return 0x101100; }
long ATVC_PRODUCT(int) { return 0x90; }
char *ATVC_BDNAMEP(int) { return nullptr; }
int vc_set_lasterr(int, int) { return 0; }
int vc_open(const char *, int) { return -1; }
int vc_close(int) { return 0; }
int vc_creatone(int, TN_TMPLT *t) { return t && !g_fail_create ? 0 : -1; }
int vc_deltones(int) { return 0; }
int vc_enbtone(int, int, int) { return g_fail_enable ? -1 : 0; }
int vc_setqualtmplate(int, unsigned int, TN_QLT *) { return -1; }
int _kq_putevt(int, long, long, void *, long) { return 0; }
long kq_waitevt(long) { return -1; }
long kq_getevttype(void) { return g_len < 0 ? 0 : VCEV_CST; }
long kq_getevtdev(void) { return 1; }
long kq_getevtlen(void) { return g_len; }
void *kq_getevtdatap(void) { return g_len > 0 ? g_event : nullptr; }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 21)
        return 0;
    const bool classify = data[0] & 1;
    LM_LEARN req;
    lm_clrlearn(&req);
    req.lm_cycles = data[1];
    req.lm_minontime = static_cast<unsigned short>(data[2] | (data[3] << 8));
    req.lm_qualid = data[4];
    req.lm_toltype = data[5] % 5;
    req.lm_freqtol = data[6] / 8.0f;
    req.lm_timetol = data[7] / 256.0f;
    req.lm_tonetype = data[8] % 3;
    req.lm_toneclass = data[9] % 3;
    LM_DESC seed;
    lm_clrdesc(&seed);
    if (data[0] & 2)
        std::memcpy(&seed, data + 13, 16 <= size - 13 ? 16 : 8);
    static TN_INFO samples[LM_MAXSAMPLES];
    g_fail_create = g_fail_enable = false;
    g_len = -1;
    if (classify)
        lm_disinit(1, &req);
    else
        lm_lninit(1, &seed, &req);
    size_t pos = 21;
    while (pos + 2 <= size) {
        uint8_t len = data[pos], fail = data[pos + 1];
        pos += 2;
        int done = 0, finish = len == 0xFF ? 1 : 0;
        std::memset(g_event, 0, sizeof g_event);
        size_t n = finish ? 0 : (len > 16 ? 16 : len);
        if (n > size - pos)
            n = size - pos;
        std::memcpy(g_event, data + pos, n);
        pos += n;
        g_len = static_cast<long>(n);
        g_fail_create = fail & 1;
        g_fail_enable = fail & 2;
        int rc = classify ? lm_discrim(1, &req, &done, &finish) : lm_stmachine(1, &seed, samples, &req, &done, &finish);
        if (done || rc != 0 || finish)
            break;
    }
    return 0;
}

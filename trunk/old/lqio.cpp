// Station boards on the old per-device driver: conferences, control blocks,
// zip tone and the front-end information by firmware command, two calls
// that forward to the trunk calls, and the operations these boards do not
// offer (last error ETK_INVMSG). A party travels as two bytes: number OR
// selector, then attribute.
#include <cerrno>
#include <cstring>

#include "kql.h"
#include "lqi.h"
#include "otk.h"
#include "tki_ntk.h"

namespace {

using tki::otk::set_lasterr;

enum OlqCmd {
    ZIPTONE = 33,
    ZIPTONE_DONE = 32,
    ESTCONF = 163,
    ESTCONF_DONE = 149,
    DELCONF = 164,
    ADDCONF = 165,
    REMCONF = 166,
    SETCB = 167,
    GETCB = 168,
    GETCB_DONE = 150,
    FEMINFO = 193,
    FEMINFO_DONE = 148,
};

TK_REPLY kShort[3] = {{0, 137}, {0, 0}, {0, 160}};

// The waiting reply list of a command completed by done.
struct Waiting {
    TK_REPLY r[4];
    explicit Waiting(unsigned short done) : r{{0, 137}, {0, 0}, {0x38, 160}, {0, done}} {}
};

// The structure of a board device; null (errno EINVAL, or ETK_INVBD) otherwise.
// A device is a time slot by its count of time slots (-1), as for every
// operation of the family: a board of unknown type counts as one too.
DV_DEVSTRUCT *board(int msdev) { return tki::otk::board(msdev); }

// A firmware command; a failure is followed by the abort.
int fwcmd(int msdev, DV_DEVSTRUCT *devp, int cmd, void *data, int size, int nrep, TK_REPLY *rep) {
    if (tk_sndcmd(devp, TK_IOC_FWCMD, cmd, data, size, nrep, rep, 0, -1) == 0)
        return 0;
    tk_sndabort(msdev);
    return -1;
}

unsigned char party_byte(const LQ_CDT &p) { return static_cast<unsigned char>(p.chan_num | p.chan_sel); }

int not_offered(int msdev) {
    DV_DEVSTRUCT *devp = _vc_leftluggage(msdev);
    if (!devp) {
        errno = EINVAL;
        return -1;
    }
    set_lasterr(devp, ETK_INVMSG);
    return -1;
}

unsigned char g_feminfo[7];  // the last front-end information read, for every board

int front_end(int msdev) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    Waiting w(FEMINFO_DONE);
    return tk_sndcmd(devp, TK_IOC_FWCMD, FEMINFO, g_feminfo, sizeof g_feminfo, 4, w.r, 0, -1);
}

constexpr int kMaxOldParties = 255;  // the count travels in one byte

}  // namespace

extern "C" {

int olq_estconf(int msdev, LQ_CDT *cdt, int numpty, int confattr, int *confIDp) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    // The count travels in one byte: a count it cannot carry is refused.
    if (numpty < 1 || numpty > kMaxOldParties) {
        set_lasterr(devp, E_LQINVPTYCNT);
        return -1;
    }
    if (!cdt || !confIDp) {
        errno = EINVAL;
        return -1;
    }
    const int size = 2 + 2 * numpty;
    auto *buf = static_cast<unsigned char *>(_tk_malloc(static_cast<size_t>(size)));
    if (!buf) {
        errno = ENOMEM;
        return -1;
    }
    buf[0] = static_cast<unsigned char>(numpty);
    buf[1] = static_cast<unsigned char>(confattr);
    for (int i = 0; i < numpty; ++i) {
        buf[2 + 2 * i] = party_byte(cdt[i]);
        buf[3 + 2 * i] = static_cast<unsigned char>(cdt[i].chan_attr);
    }
    Waiting w(ESTCONF_DONE);
    int rc = fwcmd(msdev, devp, ESTCONF, buf, size, 4, w.r);
    if (rc == 0)
        *confIDp = buf[0];
    _tk_free(buf);
    return rc;
}

int olq_delconf(int msdev, int confID) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    unsigned char b = static_cast<unsigned char>(confID);
    return fwcmd(msdev, devp, DELCONF, &b, 1, 3, kShort);
}

int olq_addtoconf(int msdev, int confID, LQ_CDT *cdt) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    if (!cdt) {
        errno = EINVAL;
        return -1;
    }
    unsigned char b[3] = {static_cast<unsigned char>(confID), party_byte(*cdt),
                          static_cast<unsigned char>(cdt->chan_attr)};
    return fwcmd(msdev, devp, ADDCONF, b, 3, 3, kShort);
}

int olq_remfromconf(int msdev, int confID, LQ_CDT *cdt) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    if (!cdt) {
        errno = EINVAL;
        return -1;
    }
    unsigned char b[2] = {static_cast<unsigned char>(confID), party_byte(*cdt)};
    return fwcmd(msdev, devp, REMCONF, b, 2, 3, kShort);
}

int olq_genziptone(int msdev) {
    DV_DEVSTRUCT *devp = tki::otk::timeslot(msdev);
    if (!devp)
        return -1;
    unsigned char zero = 0;
    Waiting w(ZIPTONE_DONE);
    return fwcmd(msdev, devp, ZIPTONE, &zero, 1, 4, w.r);
}

int olq_setcb(int msdev, int param, LQ_CDT *cdt, void *valuep) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    if (param < 0 || param > 4) {
        set_lasterr(devp, E_LQBADVAL);
        return -1;
    }
    if (!valuep || (param == 0 && !cdt)) {
        errno = EINVAL;
        return -1;
    }
    const auto *v = static_cast<const unsigned char *>(valuep);
    unsigned char b[10] = {static_cast<unsigned char>(param), 0};
    int len = 2;
    if (param == 0) {
        b[1] = party_byte(*cdt);
        std::memcpy(b + 2, v, 8);
        len = 10;
    } else if (param == 1) {
        std::memcpy(b + 2, v, 3);
        len = 5;
    } else {
        // Two leading bytes, then 16-bit words with their bytes swapped.
        b[2] = v[0];
        b[3] = v[1];
        int words = param == 3 ? 2 : 1;
        for (int i = 0; i < words; ++i) {
            b[4 + 2 * i] = v[3 + 2 * i];
            b[5 + 2 * i] = v[2 + 2 * i];
        }
        len = 4 + 2 * words;
    }
    return fwcmd(msdev, devp, SETCB, b, len, 3, kShort);
}

int olq_getcb(int msdev, int param, LQ_CDT *cdt, void *valuep) {
    DV_DEVSTRUCT *devp = board(msdev);
    if (!devp)
        return -1;
    if (param == 0 && !cdt) {
        errno = EINVAL;
        return -1;
    }
    // The reply (id, party, block of up to eight bytes) comes back in the
    // same buffer, so the buffer is as large as the reply.
    unsigned char b[10] = {static_cast<unsigned char>(param),
                           static_cast<unsigned char>(param == 0 ? party_byte(*cdt) : 0)};
    Waiting w(GETCB_DONE);
    if (fwcmd(msdev, devp, GETCB, b, sizeof b, 4, w.r) == -1)
        return -1;
    if (param < 0 || param > 4) {
        set_lasterr(devp, E_LQBADVAL);
        return -1;
    }
    if (!valuep)
        return 0;
    auto *out = static_cast<unsigned char *>(valuep);
    if (param == 0) {
        std::memcpy(out, b + 2, 8);
    } else if (param == 1) {
        std::memcpy(out, b + 2, 3);
    } else {
        out[0] = b[2];
        out[1] = b[3];
        out[2] = b[5];
        out[3] = b[4];
        out[4] = b[7];
        out[5] = b[6];
    }
    return 0;
}

int oATLQ_NUMCHAN(int msdev) { return front_end(msdev) == -1 ? -1 : g_feminfo[0]; }

char *oATLQ_FEMINFO(int msdev) { return front_end(msdev) == -1 ? nullptr : reinterpret_cast<char *>(g_feminfo + 1); }

int olq_getevtmsk(int devh, int event, unsigned short *bitmaskp) { return tk_getevtmsk(devh, event, bitmaskp); }
int oATLQ_TSSGBIT(int devh) { return static_cast<int>(ATTK_TSSGBIT(devh)); }
int olq_getparm(int devh, unsigned long param, void *valuep) { return tk_getparm(devh, param, valuep); }
int olq_setparm(int devh, unsigned long param, void *valuep) { return tk_setparm(devh, param, valuep); }

int olq_setbrdparm(int msdev, char, void *) { return not_offered(msdev); }
int olq_getbrdparm(int msdev, char, void *) { return not_offered(msdev); }
int oATLQ_STATINFO(int msdev, char *) { return not_offered(msdev); }
int olq_getcde(int msdev, int, LQ_CDT *) { return not_offered(msdev); }
int olq_setcde(int msdev, int, LQ_CDT *) { return not_offered(msdev); }
int olq_monconf(int msdev, int, int *) { return not_offered(msdev); }
int olq_unmonconf(int msdev, int) { return not_offered(msdev); }
int olq_genring(int msdev, unsigned short, unsigned short) { return not_offered(msdev); }
int olq_setvol(int msdev, int, int) { return not_offered(msdev); }
int olq_stopfn(int msdev, int) { return not_offered(msdev); }
int olq_chgxtder(int msdev, int, LQ_CDT *) { return not_offered(msdev); }
int olq_delxtdcon(int msdev, int) { return not_offered(msdev); }
int olq_estxtdcon(int msdev, LQ_CDT *, int *) { return not_offered(msdev); }
int olq_dsprescount(int msdev, int *) { return not_offered(msdev); }
int olq_getcnflist(int msdev, int, int *, LQ_CDT *) { return not_offered(msdev); }
int olq_setstparm(int msdev, char, void *) { return not_offered(msdev); }
int oATLQ_TERMMSK(int msdev) { return not_offered(msdev); }
int olq_monx(int msdev, LQ_CDT *, LQ_CDT *, int *, int *) { return not_offered(msdev); }
int olq_unmonx(int msdev, int) { return not_offered(msdev); }
}

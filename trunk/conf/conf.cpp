// Conferences of shared-stream station and conferencing boards: establish
// and delete, add and remove a party, read and change a party's attribute,
// add and remove a monitor, count the free conferencing resources. Every
// command names its conference in command bytes 4-5.
#include <cerrno>
#include <cstring>

#include "kvbytes.h"
#include "lq.h"

using namespace tki;
using namespace tki::lq;

namespace {

// What a conference command sends of its party.
enum class Party { None, Number, Whole };

// Sets the fields that the conference commands sent by run_conf share; the party data and the
// reply's place are added there.
Cmd conf_cmd(unsigned char sub, int confID) {
    Cmd c{sub};
    c.params[2] = 1;
    put16(c, 4, static_cast<unsigned>(confID));
    c.b7 = 0xFF;
    c.err = kBoardErr;
    return c;
}

// Sends sub for confID with the party (when given) and returns the data
// buffer's first 16-bit value at *word, where the reply leaves it.
int run_conf(int dev, const char *fn, unsigned char sub, int confID, const LQ_CDT *cdt, Party what,
             std::uint16_t *word = nullptr, void *place = nullptr, std::size_t size = 0) {
    Entry tr(dev, fn);
    tr_args(dev, "confID %d", confID);
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    Cmd c = conf_cmd(sub, confID);
    Buf b;
    // The buffer is required only when a party is sent or a word is read back, so the other
    // commands do not fail for want of one.
    if (what != Party::None || word) {
        if (!b.p)
            return tr.ret(-1);
        c.place = b.p;
        c.size = NTK_BUFSZ;
    }
    if (what != Party::None) {
        if (!cdt) {
            errno = EINVAL;
            return tr.ret(-1);
        }
        if (!pack(dev, *cdt, b.p))
            return tr.ret(-1);
        // A whole party is sent as four bytes. Where only its number matters three are sent, and
        // the fourth, which pack may have filled, is cleared.
        c.datasz = what == Party::Whole ? 4 : 3;
        if (what == Party::Number)
            b.p[3] = 0;
    }
    // The caller's own place takes precedence over the buffer for the reply.
    if (place) {
        c.place = place;
        c.size = size;
    }
    int rc = send(dev, d, c, c.datasz ? b.p : nullptr);
    // b.p was tested above whenever word is given. The value is stored whatever rc is, so callers
    // must look at rc before using it.
    if (word)
        *word = kvrn::get_u16le(b.p, 0);
    return tr.ret(rc);
}

}  // namespace

extern "C" {

int nlq_estconf(int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID) {
    Entry tr(dev, "nlq_estconf");
    tr_args(dev, "numpty %d confattr %d", numpty, confattr);
    if (!board_kind(dev))
        return tr.ret(-1);
    // A conference has one to four parties at its start.
    if (numpty < 1 || numpty > MAXPTY_ESTCONF) {
        ntk_set_lasterr(dev, E_LQINVPTYCNT);
        return tr.ret(-1);
    }
    // The count is tested before the board is taken, and the pointers after it, so with several
    // wrong arguments this order decides which error is reported.
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    if (!cdt || !confID) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    Buf b;
    if (!b.p)
        return tr.ret(-1);
    // Parties are packed four bytes apart: the third starts at offset 8. One that cannot be packed
    // ends the call before anything is sent.
    for (int i = 0; i < numpty; ++i)
        if (!pack(dev, cdt[i], b.p + 4 * i))
            return tr.ret(-1);
    Cmd c{MTT_ESTCNF};
    c.params[0] = static_cast<unsigned char>(numpty);
    c.params[1] = 1;
    c.params[2] = 1;
    // There is no conference number yet, so these bytes carry the low byte of the conference
    // attribute instead.
    put16(c, 4, static_cast<unsigned>(confattr) & 0xFF);
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.datasz = 12 * numpty;
    c.place = b.p;
    c.size = NTK_BUFSZ;
    int rc = send(dev, d, c, b.p);
    // The reply is read as one 16-bit value per party, followed by the conference number: with
    // three parties the attributes are at 0, 2 and 4 and the number at 6.
    for (int i = 0; i < numpty; ++i)
        cdt[i].chan_attr = kvrn::get_u16le(b.p, 2 * static_cast<std::size_t>(i));
    *confID = kvrn::get_u16le(b.p, 2 * static_cast<std::size_t>(numpty));
    return tr.ret(rc);
}

int nlq_delconf(int dev, int confID) { return run_conf(dev, "nlq_delconf", MTT_DELCNF, confID, nullptr, Party::None); }

int nlq_addtoconf(int dev, int confID, LQ_CDT *cdt) {
    std::uint16_t attr = 0;
    int rc = run_conf(dev, "nlq_addtoconf", MTT_ADDCNF, confID, cdt, Party::Whole, &attr);
    // The caller's record changes only on success. A null cdt has already made run_conf fail with
    // EINVAL.
    if (cdt && rc == 0)
        cdt->chan_attr = attr;
    return rc;
}

int nlq_remfromconf(int dev, int confID, LQ_CDT *cdt) {
    return run_conf(dev, "nlq_remfromconf", MTT_RMVCNF, confID, cdt, Party::Number);
}

int nlq_getcde(int dev, int confID, LQ_CDT *cdt) {
    std::uint16_t attr = 0;
    int rc = run_conf(dev, "nlq_getcde", MTT_GETCDE, confID, cdt, Party::Number, &attr);
    // Only the low byte is the attribute here: a reply of 0x0102 gives 2.
    if (cdt && rc == 0)
        cdt->chan_attr = attr & 0xFF;
    return rc;
}

int nlq_setcde(int dev, int confID, LQ_CDT *cdt) {
    if (!board_kind(dev))
        return -1;
    // Refused before anything is sent, but after the board test, whose failure therefore comes
    // first.
    if (cdt && cdt->chan_sel == 1) {
        ntk_set_lasterr(dev, E_LQINVPTYTYPE);
        return -1;
    }
    return run_conf(dev, "nlq_setcde", MTT_SETCDE, confID, cdt, Party::Whole);
}

int nlq_monconf(int dev, int confID, int *lts) {
    if (!lts) {
        errno = EINVAL;
        return -1;
    }
    *lts = 0;
    // The reply goes straight into *lts, at most its own size; the zero set before covers bytes
    // the reply does not fill.
    return run_conf(dev, "nlq_monconf", MTT_MONCNF, confID, nullptr, Party::None, nullptr, lts, sizeof *lts);
}

int nlq_unmonconf(int dev, int confID) {
    return run_conf(dev, "nlq_unmonconf", MTT_RMMCNF, confID, nullptr, Party::None);
}

int nlq_dsprescount(int dev, int *res_count) {
    Entry tr(dev, "nlq_dsprescount");
    NTK_DEVSTRUCT *d = board_op(dev);
    Buf b(d);
    if (!b.p)
        return tr.ret(-1);
    Cmd c{MTT_DSPRESCOUNT};
    c.params[1] = 1;
    c.params[2] = 1;
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.place = b.p;
    c.size = NTK_BUFSZ;
    int rc = send(dev, d, c);
    // A null res_count is allowed: the command is still sent and its status returned. The count is
    // the reply's first byte.
    if (res_count)
        *res_count = b.p[0];
    return tr.ret(rc);
}
}

// CAS signalling-template management: one template request to the board and
// its answer into the caller's reply message. The answer stored is at most
// the size of the answer the request's code calls for.
#include <cerrno>

#include "cas.h"
#include "span.h"

extern "C" int tk_castmgmt(int devh, void *cmdmsgp, void *replymsgp) {
    using namespace tki;
    Entry tr(devh, "tk_castmgmt");
    NTK_DEVSTRUCT *d = begin_op(devh);
    if (!d)
        return tr.ret(-1);
    unsigned char req[32];
    int n = _tk_castencode(cmdmsgp, req);
    if (n == -1) {
        ntk_set_lasterr(devh, ETK_BADCMDERR);
        return tr.ret(-1);
    }
    Level level = is_timeslot(devh) ? Level::Timeslot : Level::Board;
    SubCmd c{NTT_CAS_TEMPLATE_MGMT, level};
    c.data = req;
    c.datasz = n;
    c.replies = 1;
    c.place = replymsgp;
    c.size = replymsgp ? static_cast<std::size_t>(cas_answer_size(req[0])) : 0;
    int rc = run(devh, d, c);
    return tr.ret(rc);
}

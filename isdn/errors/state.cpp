// The library-wide ISDN error, kept apart for code inside an event handler
// and code outside, the per-device last error beside it, and the version
// and cause read from a device's attributes.
#include "isdn.h"
#include "kql.h"

namespace {
int cc_error_in_handler;
int cc_error_not_in_handler;
}  // namespace

extern "C" {

int cc_geterror(void) {
    return __atomic_load_n(_kq_inhdlr() ? &cc_error_in_handler : &cc_error_not_in_handler, __ATOMIC_RELAXED);
}

void cc_seterror(int err) {
    __atomic_store_n(_kq_inhdlr() ? &cc_error_in_handler : &cc_error_not_in_handler, err, __ATOMIC_RELAXED);
}

int isdntk_set_lasterr(int dev, int err) {
    cc_seterror(err);
    ntk_set_lasterr(dev, err);
    return 0;
}

int cc_CauseValue(int linedev) {
    isdn::Traced t(linedev, 0, "cc_CauseValue");
    return t.ret(static_cast<int>(ntk_lasterr(linedev)));
}

int cc_ResultValue(void *evtdatap) {
    if (!evtdatap)
        return -1;
    return static_cast<int>(kvrn::get_u32le(static_cast<const unsigned char *>(evtdatap), EC_ERROR_CAUSE));
}

int cc_GetVer(int linedev, unsigned int *majorp, unsigned int *minorp) {
    isdn::Traced t(linedev, 0, "cc_GetVer");
    long v = ntk_libver(linedev);
    if (v == -1)
        return t.ret(-1);
    if (!majorp || !minorp)
        return t.fail(isdn::kNullPtr, "majorp == NULL || minorp == NULL");
    *minorp = static_cast<unsigned>(v >> 16) & 0xFF;
    *majorp = static_cast<unsigned>(v >> 24) & 0x0F;
    return t.ret(0);
}
}

// Pairing of a first-generation voice channel with its csp device: the csp
// descriptor is deposited on the channel under VC_KEY_ECPAIR, the channel's
// on the csp device under EC_BACK_KEY. The voice library closes the csp
// device when it closes the channel.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "echo.h"

namespace {

constexpr std::size_t kCspNameMax = 19;  // characters of a csp device name
constexpr std::size_t kChanPrefix = 4;  // "vcxx": replaced by "csp"

// "csp" followed by the channel's name from its fifth character; false when
// the name is too short to carry a board and channel or the csp name would
// not fit.
bool csp_name(const char *chname, char (&out)[kCspNameMax + 1]) {
    std::size_t len = std::strlen(chname);
    if (len < kChanPrefix || 3 + (len - kChanPrefix) > kCspNameMax)
        return false;
    std::snprintf(out, sizeof out, "csp%s", chname + kChanPrefix);
    return true;
}

int unsupported(int ddd, const char *line) {
    ec::trace(ddd, g_CspTlgErrorLabel, line, ddd);
    vc_set_lasterr(ddd, EEC_UNSUPPORTED);
    return -1;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

extern "C" int _ec_open(int ddd) {
    ec::Guard g(ddd, "_ec_open", true);
    const ec::Args args(g, "ddd: %d", ddd);
    const char *name = vc_namep(ddd);
    if (!name) {
        unsupported(ddd, "name == NULL) Success, \t\t\t\t\tLast error set to: EEC_UNSUPPORTED on ddd: %d");
        return g.fail();
    }
    char cspname[kCspNameMax + 1];
    int csp = csp_name(name, cspname) ? vc_open(cspname, 0) : -1;
    if (csp < 0) {
        unsupported(ddd, "((csp = vc_open()) < 0) Success, \t\t\t\t\tLast error set to: EEC_UNSUPPORTED on ddd: %d");
        return g.fail();
    }
    _kq_deposit(ddd, VC_KEY_ECPAIR, reinterpret_cast<void *>(static_cast<intptr_t>(csp)));
    _kq_deposit(csp, EC_BACK_KEY, reinterpret_cast<void *>(static_cast<intptr_t>(ddd)));
    return g.ret(csp, "_ec_open() Return csp: %d");
}

extern "C" int _ec_is_valid_device(int ddd) {
    ec::Guard g(ddd, "_ec_is_valid_device", true);
    const ec::Args args(g, "ddd: %d", ddd);
    if (ddd < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "(ddd < 0) Success, \t\t\t\t\tLast error set to: EVC_BADDEV on ddd: %d",
                  ddd);
        vc_set_lasterr(ddd, EVC_BADDEV);
        return g.fail();
    }
    if (void *p = _kq_claim(ddd, VC_KEY_ECPAIR))
        return g.ret(static_cast<int>(reinterpret_cast<intptr_t>(p)), "_ec_is_valid_device() Return (int)ptr: %d");
    return g.ret(_ec_open(ddd), "_ec_is_valid_device() Return _ec_open(): %d");
}

#pragma GCC diagnostic pop

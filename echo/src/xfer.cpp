// The transfer-size rule of ec_setparm on device 0: a byte size picks the
// voice library's transfer-buffer row of that size (rounded down to whole
// kilobytes), or the 512-byte choice; the voice library makes either choice
// once, under its lock, together with the user-data buffer.
#include "echo.h"

namespace {

// Kilobytes of a size to the voice library's row of that buffer size.
struct KiloRow {
    int kilo, row;
};
constexpr KiloRow kRows[] = {{1, 5}, {2, 4}, {4, 0}, {8, 1}, {16, 2}, {32, 3}};

int row_of(int size) {
    for (const KiloRow &r : kRows)
        if (size / 1024 == r.kilo)
            return r.row;
    return -1;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

extern "C" int _ec_ECCH_XFERBUFFERSIZE_kludge(int ddd, int size) {
    ec::Guard g(ddd, "_ec_ECCH_XFERBUFFERSIZE_kludge", true);
    const ec::Args args(g, "ddd: %d, size: %d", ddd, size);
    if (_vc_max_databuf_sz != 0)
        return ec::refuse(g, EEC_UNSUPPORTED,
                          "(_vc_max_databuf_sz != 0) Success,\t\t\t\t\tLast error set to: EEC_UNSUPPORTED On ddd: %d");
    int rc;
    int row = row_of(size);
    if (row >= 0) {
        rc = _vc_setxferbufsz(row);
    } else if (size == 512) {
        rc = _vc_setxferbuf512();
    } else {
        rc = -2;
    }
    if (rc == -1) {
        // Chosen meanwhile by another caller, or the buffer could not be had.
        vc_set_lasterr(ddd, EEC_UNSUPPORTED);
    } else if (rc == -2) {
        ec::trace(ddd, g_CspTlgErrorLabel,
                  "For (size/1024) cases 0 & default,\t\t\t\t\tLast error set to: EVC_BADPARM on ddd: %d", ddd);
        vc_set_lasterr(ddd, EVC_BADPARM);
        rc = -1;
    }
    return g.ret(rc,
                 rc == 0 ? "_ec_ECCH_XFERBUFFERSIZE_kludge() Return 0" : "_ec_ECCH_XFERBUFFERSIZE_kludge() Return -1");
}

#pragma GCC diagnostic pop

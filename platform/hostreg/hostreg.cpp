// Stand-in of the device map "libhostreg.so": the host is unit 1 and every
// added unit gets the next handle from 2 on. Every call is journaled, the
// attributes with their names, lengths and value bytes in hexadecimal
// ("dm_setAttributes(7,2,FAMILY:5:566f780000,...)"). What each call answers
// comes from the script named by KVRN_HOSTREG_STANDIN (standin_script.h); a
// failed dm_addAU hands out no unit.
#include <atomic>
#include <cstdint>
#include <string>

#include "hostreg.h"
#include "qn5_standin.h"
#include "standin_script.h"

namespace {
constexpr const char *kScriptEnv = "KVRN_HOSTREG_STANDIN";
constexpr uint32_t kHostUnit = 1;
std::atomic<uint32_t> next_unit{2};

std::string hex(const void *p, uint32_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const auto *b = static_cast<const unsigned char *>(p);
    for (uint32_t i = 0; b && i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}
}  // namespace

extern "C" QN5_EXPORT int dm_getHostAU(uint32_t *host_unit) {
    const long r = standin::scripted_result(kScriptEnv, "dm_getHostAU");
    if (r == 0 && host_unit)
        *host_unit = kHostUnit;
    qn5_record("dm_getHostAU", "%ld", r == 0 ? static_cast<long>(kHostUnit) : -r);
    return static_cast<int>(r);
}

extern "C" QN5_EXPORT int dm_addAU(uint32_t parent, int unit_type, const char *name, int flags, uint32_t *new_unit) {
    const long r = standin::scripted_result(kScriptEnv, "dm_addAU");
    uint32_t unit = 0;
    if (r == 0) {
        unit = next_unit++;
        if (new_unit)
            *new_unit = unit;
    }
    qn5_record("dm_addAU", "%u,%d,%s,%d -> %ld", parent, unit_type, name ? name : "(null)", flags,
               r == 0 ? static_cast<long>(unit) : -r);
    return static_cast<int>(r);
}

extern "C" QN5_EXPORT int dm_setAttributes(uint32_t unit, int count, const DmAttribute *attributes) {
    const long r = standin::scripted_result(kScriptEnv, "dm_setAttributes");
    std::string args = std::to_string(unit) + "," + std::to_string(count);
    for (int i = 0; attributes && i < count; ++i) {
        const DmAttribute &a = attributes[i];
        args += ",";
        args += a.name ? a.name : "(null)";
        args += ":" + std::to_string(a.length) + ":" + hex(a.value, a.length);
    }
    qn5_record("dm_setAttributes", "%s -> %ld", args.c_str(), r);
    return static_cast<int>(r);
}

// The bound-function table Qn5VcxFunc: 152 entries {symbol, function}, each
// starting as its not-implemented default and written at most once, by the
// binding (qn5_libinit.cpp). The forwarders read it without a lock.
#include <cctype>
#include <cstring>

#include "qn5_bind.h"

namespace vcx {
namespace {

#define Q(index, name, fwd, R, kind, params, args) reinterpret_cast<QN5_FUNC>(&Notimp<index, kind, R params>::fn),
const QN5_FUNC g_defaults[QN5_NUM_ENTRIES] = {
#include "qn5_entries.def"
};
#undef Q

}  // namespace

// The name of parameter position in "(int devh, char *dialstr, ...)": the
// last identifier of that comma-separated piece.
std::string param_name(const char *params, int position) {
    const char *p = params;
    if (*p == '(')
        ++p;
    for (int i = 0; i < position && *p; ++p) {
        if (*p == ',')
            ++i;
    }
    const char *end = p;
    while (*end && *end != ',' && *end != ')')
        ++end;
    const char *e = end;
    while (e > p && !(std::isalnum(static_cast<unsigned char>(e[-1])) || e[-1] == '_'))
        --e;
    const char *b = e;
    while (b > p && (std::isalnum(static_cast<unsigned char>(b[-1])) || b[-1] == '_'))
        --b;
    return std::string(b, static_cast<std::size_t>(e - b));
}

}  // namespace vcx

extern "C" {

#define Q(index, name, fwd, R, kind, params, args)                                                                     \
    {#name, reinterpret_cast<QN5_FUNC>(&vcx::Notimp<index, vcx::kind, R params>::fn)},
QN5_FUNCENTRY Qn5VcxFunc[QN5_NUM_ENTRIES] = {
#include "qn5_entries.def"
};
#undef Q

int _vc_qn5_isdefault(int index) {
    if (index < 0 || index >= QN5_NUM_ENTRIES)
        return 0;
    return Qn5VcxFunc[index].function == vcx::g_defaults[index];
}
}

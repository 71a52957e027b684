// The forwarders QN5_<entry>: one per used entry of Qn5VcxFunc, each passing
// its arguments unchanged to the bound entry and returning its result
// unchanged (qn5_bind.h has the pattern). No check, no lock, no translation.
#include "qn5_bind.h"

#define QN5_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

#define QN5_FWD_DEV(index, fwd, R, params, args)                                                                       \
    R fwd params { return vcx::Forward<index, vcx::DEV, R params>::call(#fwd, #params QN5_ARGS args); }
#define QN5_FWD_NOCL(index, fwd, R, params, args)                                                                      \
    R fwd params { return vcx::Forward<index, vcx::NOCL, R params>::call(#fwd, #params QN5_ARGS args); }
#define QN5_FWD_NOARG(index, fwd, R, params, args)                                                                     \
    R fwd params { return vcx::Forward<index, vcx::NOARG, R params>::call(#fwd, #params QN5_ARGS args); }
#define QN5_FWD_AI(index, fwd, R, params, args)
#define QN5_FWD_NONE(index, fwd, R, params, args)

extern "C" {
#define Q(index, name, fwd, R, kind, params, args) QN5_FWD_##kind(index, fwd, R, params, args)
#include "qn5_entries.def"
#undef Q
}

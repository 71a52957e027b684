// The public header of the second-generation binding checked against the
// table's list at compile time, one assertion per entry: its <name>_ID is
// the entry's position, and a forwarder is declared with the entry's result
// and parameter types (entries without a forwarder check the index only).
#include <type_traits>

#include "vcxx_internal.h"

namespace {

constexpr int FUNC_ID_LAST_ID = FUNC_ID_LAST;

#define QN5_CHECK_FWD(index, name, fwd, R, params)                                                                     \
    static_assert(name##_ID == index && std::is_same_v<decltype(&fwd), R(*) params>,                                   \
                  #fwd " in vcxx_qn5.h differs from entry " #index " of qn5_entries.def");
#define QN5_CHECK_DEV(index, name, fwd, R, params) QN5_CHECK_FWD(index, name, fwd, R, params)
#define QN5_CHECK_NOCL(index, name, fwd, R, params) QN5_CHECK_FWD(index, name, fwd, R, params)
#define QN5_CHECK_NOARG(index, name, fwd, R, params) QN5_CHECK_FWD(index, name, fwd, R, params)
#define QN5_CHECK_AI(index, name, fwd, R, params) static_assert(name##_ID == index, #name "_ID");
#define QN5_CHECK_NONE(index, name, fwd, R, params) static_assert(name##_ID == index, #name "_ID");
#define Q(index, name, fwd, R, kind, params, args) QN5_CHECK_##kind(index, name, fwd, R, params)
#include "qn5_entries.def"
#undef Q

}  // namespace

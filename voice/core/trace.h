// Trace lines of the voice library: the handles of its labels and one small
// helper per line kind, each a no-op while tracing is off. Device forms for
// a descriptor above 0, NoClient forms otherwise.
#pragma once

#include "kvtrace.h"
#include "tlg.h"
#include "vcxx_internal.h"

namespace vcx {

// The library's tracer (module "libvcxx.so"); VceTlgInit looks it up.
const kvrn::Tracer &tracer();

// ---- entry, exit and message lines of the core ----
// internal: under the Internal labels (else the External ones).
void tr_enter(int dev, const char *fn, bool internal = false);
void tr_exit(int dev, const char *fn, long result, bool internal = false);
void tr_error(int dev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tr_info(int dev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tr_internal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- labelled lines of the second-generation binding, the attribute
// getters and the tone-set application ----
using kvrn::Lbl;

// One line; dev <= 0 (or noclient) takes the NoClient form.
void line(bool noclient, int dev, Lbl l, const char *text);
void linef(bool noclient, int dev, Lbl l, const char *fmt, ...) __attribute__((format(printf, 4, 5)));

// The External entry pair of a public function taking a device: its name
// with "() Enter" and "ddd: %d"; the exit pair with its result.
void ext_enter(int ddd, const char *fn);
void ext_exit(int ddd, const char *fn, long result);
void ext_exitp(int ddd, const char *fn, const void *result);

}  // namespace vcx

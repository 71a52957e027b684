// The runtime's own last error, kept per thread, and its texts.
#include "runtime.h"

#include <kvnames.h>

namespace kql {

namespace {

const kvrn::NameRow kErrTexts[] = {
    {E_NONE, "No error"},
    {E_BADARG, "Invalid argument"},
    {E_BADDEV, "Device not registered"},
    {E_NOMEM, "Out of memory"},
    {E_TIMEOUT, "Timed out"},
    {E_NOTFOUND, "Not found"},
    {E_EXISTS, "Already registered"},
    {E_NOHOLD, "Release without hold"},
    {E_SYSTEM, "System error"},
};

thread_local long t_err = E_NONE;

}  // namespace

void set_err(long code) { t_err = code; }

long get_err() { return t_err; }

const char *err_text(long code) { return kvrn::name_of(kErrTexts, code, "Unknown error"); }

}  // namespace kql

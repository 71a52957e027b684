// Small helpers shared by the keyword handlers.
#pragma once

#include <cstring>

#include "fp_config.h"

namespace cfgh {
// A value reader's answer as a handler result: a refusal stops the parse,
// a missing value at the end of the file changes nothing.
inline int result_of(int reader) { return reader < 0 ? 1 : 0; }
inline bool board_level() { return ParameterLevel == 1 && CurrBoard != nullptr; }
inline bool is_line_end(const char *t) { return t && std::strcmp(t, "\n") == 0; }
// The next value with ":" and "-" (as chosen) not special, so that file names
// stay one word; null at the end of the file or for a missing value.
char *read_word(bool colon_off, bool dash_off);
}  // namespace cfgh

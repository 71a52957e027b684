// Small helpers shared by the keyword handlers.
#pragma once

#include <cstring>

#include "fp_config.h"

namespace cfgh {
// A value reader's answer as a handler result: a refusal stops the parse,
// a missing value at the end of the file changes nothing.
inline int result_of(int reader) { return reader < 0 ? 1 : 0; }
// Reads a board ident: 0 read, 1 refused (stop the parse), 2 no value at
// the end of the file.
inline int read_ident(uint16_t *v) {
    const int r = GetBoardIdentToken(v);
    return r < 0 ? 1 : (r > 0 ? 2 : 0);
}
inline bool board_level() { return ParameterLevel == 1 && CurrBoard != nullptr; }
inline bool is_line_end(const char *t) { return t && std::strcmp(t, "\n") == 0; }
// The next value with ":" and "-" (as chosen) not special, so that file names
// stay one word; null at the end of the file or for a missing value.
char *read_word(bool colon_off, bool dash_off);
// Reads the interrupt of one family of voice boards: 0 read, 1 refused
// (stop the parse; the CCM boards' interrupt, or other_family, the one the
// other family holds, is reported, the latter with held_text), 2 no value at
// the end of the file.
int read_irq(uint32_t *v, uint32_t other_family, const char *held_text);
}  // namespace cfgh

// Reports an error of the current line and gives the handler result 1.
inline int cfg_fail(const char *text) {
    cfg_error(0, text);
    return 1;
}
inline int cfg_fail_str(const char *text, const char *string) {
    cfg_error_str(0, text, string);
    return 1;
}
inline int cfg_fail_dec(const char *text, long value) {
    cfg_error_dec(0, text, value);
    return 1;
}
inline int cfg_fail_hex(const char *text, unsigned long value) {
    cfg_error_hex(0, text, value);
    return 1;
}

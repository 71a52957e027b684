// The grammar of the parameter files: 26 states of rows {token, next state,
// action} for the table-driven parser, and the special tokens. An empty
// token matches any token; the row of null token ends a state and may carry
// its error text.
#include "fp_param.h"

// Because "\n" is listed, line ends reach the rows as tokens, and each state decides whether a
// statement may run on to the next line.
const char *const ParamTokList[] = {"\n", ":", "#", ";", "/*", "*/", "(", ")", "[", "]", ",", nullptr};

namespace {
#define ROW(tok, next, act)                                                                                            \
    { tok, next, act, nullptr }
#define END(next, err)                                                                                                 \
    { nullptr, next, nullptr, err }
// The start state. The empty token matches anything, so its row must stay after the keywords; it
// passes the unchanged token to S11 for the form without a keyword.
const ParseStateEntry S0[] = {
    ROW("AREA", kStay, do_area),
    ROW("IF", 20, do_if),
    ROW("ELSE", kStay, do_else),
    ROW("ENDIF", kStay, do_end_if),
    ROW("END_IF", kStay, do_end_if),
    ROW("PARAM", 1, do_param),
    ROW("PARM", 14, do_decimal),
    ROW("SIZE", 17, do_setdefault),
    ROW("BASE", 18, do_setdefault),
    ROW("#", 5, nullptr),
    ROW(";", 5, nullptr),
    ROW("/*", 6, nullptr),
    ROW("CountryFeatureSet", kStay, do_country_feature_set),
    ROW("\n", kStay, nullptr),
    ROW("", 11, reuse_token),
    END(kStay, nullptr),
};
// do_param has already run on the PARAM row, so only the colon is left to check. Anything else
// reports the error and goes back to S0.
const ParseStateEntry S1[] = {ROW(":", 2, nullptr), END(0, "Parameter number must be followed by a \":\"")};
// A format in parentheses is optional: without "(" the token is passed on to S10 as the first
// value.
const ParseStateEntry S2[] = {ROW("(", 3, nullptr), ROW("#", 5, nullptr), ROW("/*", 6, nullptr),
                              ROW("", 10, reuse_token), END(kStay, nullptr)};
// Base and size may each be left out. In "(WORD)" the token WORD matches neither base, so it is
// reused in S4 and matches there.
const ParseStateEntry S3[] = {ROW("HEX", 4, do_hex), ROW("DECIMAL", 4, do_decimal), ROW("", 4, reuse_token),
                              END(kStay, nullptr)};
// Only a written size leads to S7, where a length may follow. Otherwise the token goes straight to
// the closing bracket check in S9.
const ParseStateEntry S4[] = {ROW("BYTE", 7, do_byte),    ROW("WORD", 7, do_word), ROW("LONG", 7, do_long),
                              ROW("24-BIT", 7, do_24bit), ROW("", 9, reuse_token), END(kStay, nullptr)};
// The line end is reused after the pop, so the state that met the comment still sees its line end.
const ParseStateEntry S5[] = {ROW("\n", kPop, reuse_token), END(kStay, nullptr)};
const ParseStateEntry S6[] = {ROW("*/", kPop, nullptr), END(kStay, nullptr)};
const ParseStateEntry S7[] = {ROW("[", 8, do_length), ROW("", 9, reuse_token), END(kStay, nullptr)};
const ParseStateEntry S8[] = {ROW("]", 9, nullptr), END(9, "Missing right bracket following length")};
// Line ends and comments are allowed before the ")", so a format may be closed on a later line.
const ParseStateEntry S9[] = {ROW(")", 10, nullptr), ROW("#", 5, nullptr), ROW("/*", 6, nullptr),
                              ROW("\n", kStay, nullptr), END(kStay, "Invalid Keyword")};
// Values run over as many lines as they need, until a keyword is reused in the first state. A new
// statement keyword that may follow values needs a row here above the empty token, or do_value
// receives it. A further "(" changes the format within the list.
const ParseStateEntry S10[] = {
    ROW("#", 5, nullptr),
    ROW("/*", 6, nullptr),
    ROW("\n", kStay, nullptr),
    ROW("PARAM", kFirst, reuse_token),
    ROW("AREA", kFirst, reuse_token),
    ROW("SIZE", kFirst, reuse_token),
    ROW("BASE", kFirst, reuse_token),
    ROW("IF", kFirst, reuse_token),
    ROW("ELSE", kFirst, reuse_token),
    ROW("ENDIF", kFirst, reuse_token),
    ROW("END_IF", kFirst, reuse_token),
    ROW("CountryFeatureSet", kFirst, reuse_token),
    ROW("(", 3, nullptr),
    ROW("", kStay, do_value),
    END(kStay, nullptr),
};
// The first token on the line goes to do_old_param and the remaining ones to do_old_value in S12.
const ParseStateEntry S11[] = {ROW("#", 5, nullptr),     ROW(";", 5, nullptr),      ROW("/*", 6, nullptr),
                               ROW("\n", kPop, nullptr), ROW("", 12, do_old_param), END(kStay, nullptr)};
// The line end is handed back with reuse_token, so the state popped to can act on it as well.
const ParseStateEntry S12[] = {ROW(";", 5, nullptr), ROW("#", 5, nullptr), ROW("\n", kPop, reuse_token),
                               ROW("", kStay, do_old_value), END(kStay, nullptr)};
const ParseStateEntry S13[] = {ROW("PARM", 14, do_decimal), ROW(";", 5, nullptr), ROW("/*", 6, nullptr),
                               ROW("\n", kClearStack, nullptr), END(kStay, "Expecting a PARM keyword")};
// The bracketed form, as in "PARM[5] 1 2": do_param runs at "[", do_decimal_word at "]", and S16
// takes the values.
const ParseStateEntry S14[] = {ROW("[", 15, do_param), END(0, "'parm' must be followed by a [")};
const ParseStateEntry S15[] = {ROW("]", 16, do_decimal_word), END(0, "Parameter number must be followed by a \"]\"")};
// Unlike S10, this list ends with its line.
const ParseStateEntry S16[] = {ROW(";", 5, nullptr), ROW("/*", 6, nullptr), ROW("\n", kFirst, reuse_token),
                               ROW("", kStay, do_value), END(kStay, nullptr)};
// Reached from SIZE. Match and error both pop, so a wrong word does not hold the parser here; S18
// does the same for BASE.
const ParseStateEntry S17[] = {ROW("BYTE", kPop, do_byte), ROW("WORD", kPop, do_word), ROW("LONG", kPop, do_long),
                               ROW("24-BIT", kPop, do_24bit), END(kPop, "Expected BYTE, WORD, LONG or 24-BIT")};
const ParseStateEntry S18[] = {ROW("HEX", kPop, do_hex), ROW("DECIMAL", kPop, do_decimal),
                               END(kPop, "Expected HEX or DECIMAL")};
const ParseStateEntry S19[] = {ROW("", kPop, reuse_token), END(kStay, nullptr)};
// do_if has already opened the level when this state is entered, so a test that fails to parse
// still leaves a block for ENDIF to close.
const ParseStateEntry S20[] = {ROW("FEATURE", 24, do_if_feature), ROW("BOARDTYPE", 24, do_if_boardtype),
                               ROW("(", 21, do_open_paren), END(kPop, "Expected \"FEATURE = string\"")};
// Inside parentheses line ends are skipped, so a long condition can be split over several lines.
const ParseStateEntry S21[] = {ROW("FEATURE", 22, do_if_feature),
                               ROW("BOARDTYPE", 22, do_if_boardtype),
                               ROW("#", 5, nullptr),
                               ROW(";", 5, nullptr),
                               ROW("/*", 6, nullptr),
                               ROW("\n", kStay, nullptr),
                               END(kFirst, "Expected \"FEATURE = string\"")};
// A comma gives another name to the test registered last, while "||" leads to S23 for a test with
// its own keyword. The ")" ends the condition.
const ParseStateEntry S22[] = {ROW(")", kFirst, nullptr),
                               ROW("||", 23, do_or),
                               ROW(",", kStay, process_list_element),
                               ROW("#", 5, nullptr),
                               ROW(";", 5, nullptr),
                               ROW("/*", 6, nullptr),
                               ROW("\n", kStay, nullptr),
                               END(kPop, "Expected \"||\", \")\" or end of line")};
const ParseStateEntry S23[] = {ROW("FEATURE", 22, do_if_feature),
                               ROW("BOARDTYPE", 22, do_if_boardtype),
                               ROW(")", 25, nullptr),
                               ROW("#", 5, nullptr),
                               ROW(";", 5, nullptr),
                               ROW("/*", 6, nullptr),
                               ROW("\n", kStay, nullptr),
                               END(kPop, "Expected \"FEATURE = string\"")};
// Without parentheses the condition is one test with its comma list, and the line end closes it.
// Other tokens are checked in S25.
const ParseStateEntry S24[] = {ROW(",", kStay, process_list_element), ROW("\n", kFirst, nullptr),
                               ROW("", 25, reuse_token), END(kStay, nullptr)};
// Only a comment may still follow. S5 hands back the line end, which then matches the "\n" row
// here.
const ParseStateEntry S25[] = {ROW("#", 5, nullptr), ROW(";", 5, nullptr), ROW("/*", 6, nullptr),
                               ROW("\n", kFirst, nullptr), END(kStay, "Too many arguments")};
#undef ROW
#undef END
}  // namespace

// The numbers in the rows are positions in this array, so a state inserted anywhere but at the end
// would shift the targets after it.
const ParseState ParamStateList[] = {S0,  S1,  S2,  S3,  S4,  S5,  S6,  S7,  S8,  S9,  S10, S11, S12,
                                     S13, S14, S15, S16, S17, S18, S19, S20, S21, S22, S23, S24, S25};

// The table-driven parser engine shared by the configuration file and the
// parameter files: a tokenizer over one line buffer and a state machine whose
// states are lists of rows {token, next state, action}. Actions read their
// own further tokens through the value readers.
#pragma once

#include <cstdint>
#include <cstdio>

using ParseAction = int (*)();

struct ParseStateEntry {
    const char *token;  // case-blind; "" matches any token; null ends the state
    int32_t next;  // a state, or one of the control codes below
    ParseAction action;  // run after the transition (rows with a token)
    const char *error;  // the last row's error text, or null
};
using ParseState = const ParseStateEntry *;

inline constexpr int32_t kStay = -1, kPop = -2, kFirst = -3, kClearStack = -4;
inline constexpr int kTokenMax = 99;  // characters of one token
inline constexpr int kLineBufferSize = 200;
inline constexpr int kStateStackSize = 40;

int32_t ParseFile(FILE *stream, const ParseState *states, const char *const *special, int32_t initial);
char *GetNextToken();
int RefillBuffer();
const char *CheckTokenList(const char *const *list, const char *position);
const ParseStateEntry *GetTransition(int32_t state, const char *token);
void DisplayClosestKeyword(const char *word);
int32_t ReturnToFirstState();
int32_t PushCurrentState(int32_t state);
int32_t PopPreviousState();
void SetSpecialTokenList(const char *const *list);
void SetTokenSeparatorList(const char *text);
void ResetTokenSeparatorList();
void SetSpacesDelimit();
void SetSpacesDontDelimit();
void SetParsingDebug(int level);
void RegisterListProcessor(ParseAction element, ParseAction range);
int end_list_processing();
int process_list_element();
int process_list_range();
int32_t GetParsedLineNumber();
int reuse_token();
char *GetPreviousToken();
int32_t GetCurrentState();

// Value readers: 0 read, -1 refused (reported), 1 no value at the end of the file.
char *GetStringValueToken();
int GetHexValueToken(uint32_t *out);
int GetDecimalNumberToken(uint32_t *out);
int GetBoardIdentToken(uint16_t *out);

// Error reports with the current line number.
int print_error_info(int warning, const char *text);
int cfg_error(int warning, const char *text);
int cfg_error_str(int warning, const char *text, const char *string);
int cfg_error_dec(int warning, const char *text, long value);
int cfg_error_hex(int warning, const char *text, unsigned long value);

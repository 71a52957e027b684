// The parser engine: one line buffer read with fgets, a tokenizer with
// separator characters and special tokens, and the state machine that walks
// a state list row by row. The engine is module-wide and not re-entrant: a
// parse owns it from ParseFile until it returns.
#include <cerrno>
#include <cstring>

#include "fp_parse.h"
#include "fp_util.h"

namespace {
const char kDefaultSeparators[] = " \t={}\x1A";

char LineBuffer[kLineBufferSize];
const char *position = LineBuffer;
char token[kTokenMax + 1];
FILE *FilePointer = nullptr;
const ParseState *StateList = nullptr;
int32_t CurrentState = 0;
int32_t StateStack[kStateStackSize];
int StateStackIndex = 0;
const char *const *SpTokList = nullptr;
const char *TokenSeps = kDefaultSeparators;
bool SpacesDelimit = true;
bool RecycleToken = false;
// True before the first line too, so a stream without lines gives no token at all.
bool end_of_file = true;
bool token_too_long = false;
int32_t ParsedLineNo = 0;
int DebugParsing = 0;
int32_t initial_state = 0;
ParseAction ListElementProcessor = nullptr;
ParseAction ListRangeProcessor = nullptr;

// strchr also finds the terminating NUL, so without the first test the skipping loop in
// GetNextToken would run past the end of the buffer.
bool is_separator(char c) { return c != '\0' && std::strchr(TokenSeps, c) != nullptr; }

void trace_token() {
    if (!DebugParsing)
        return;
    Logger(" token >%s<", std::strcmp(token, "\n") == 0 ? "\\n" : token);
}
}  // namespace

// Returns 0 with a line ready and 1 when nothing is left. At the end of a file that had lines, the
// first call supplies a lone line end, so a row waiting for one still sees it, and the next call
// returns 1. The added line is not counted in ParsedLineNo.
int RefillBuffer() {
    if (FilePointer && std::fgets(LineBuffer, sizeof LineBuffer, FilePointer)) {
        position = LineBuffer;
        end_of_file = false;
        ++ParsedLineNo;
        return 0;
    }
    if (FilePointer && std::ferror(FilePointer)) {
        std::perror("Error reading file");
        return 1;
    }
    if (end_of_file) {
        if (DebugParsing)
            Logger(" end of file processed");
        return 1;
    }
    std::strcpy(LineBuffer, "\n");
    position = LineBuffer;
    end_of_file = true;
    if (DebugParsing)
        Logger(" end of file -> >\\n<");
    return 0;
}

// Compares in list order and the first hit wins, not the longest, so a special token must stand
// before any shorter one it begins with: with "-" ahead of "--", the text "--" yields "-" twice.
const char *CheckTokenList(const char *const *list, const char *pos) {
    if (!list) {
        cfg_error(0, "Internal FIRMPUSH error - no token list");
        return nullptr;
    }
    for (; *list; ++list)
        if (std::strncmp(pos, *list, std::strlen(*list)) == 0)
            return *list;
    return nullptr;
}

// Returns the module's one token buffer, which the next call overwrites, so an action that reads
// further tokens must first copy a word it still needs. Null means the input is used up,
// unreadable or holds a refused word.
char *GetNextToken() {
    if (token_too_long)
        return nullptr;  // the parse stops at a refused word
    if (RecycleToken) {
        RecycleToken = false;
        if (DebugParsing)
            Logger(" reuse token");
        return token;
    }
    if (*position == '\0' && RefillBuffer() != 0)
        return nullptr;
    while (is_separator(*position))
        ++position;
    if (*position == '\0') {
        // A line used up without its line end (separators at the end, or a
        // line longer than the buffer) still ends with a line-end token.
        std::strcpy(token, "\n");
        position = "";
        trace_token();
        return token;
    }
    if (const char *sp = CheckTokenList(SpTokList, position)) {
        std::strcpy(token, sp);
        position += std::strlen(sp);
        trace_token();
        return token;
    }
    const char *start = position;
    while (*position && !is_separator(*position) && !(SpTokList && CheckTokenList(SpTokList, position)))
        ++position;
    const size_t n = static_cast<size_t>(position - start);
    // 99 characters plus the NUL fill the 100 bytes; a word of 100 is refused, and token then
    // holds only its first 20 characters and the dots for the report.
    if (n > static_cast<size_t>(kTokenMax)) {
        // Too long for the token buffer: refused, never cut into another word.
        std::memcpy(token, start, 20);
        std::strcpy(token + 20, "...");
        cfg_error_str(0, "Word longer than 99 characters", token);
        token_too_long = true;
        return nullptr;
    }
    std::memcpy(token, start, n);
    token[n] = '\0';
    trace_token();
    return token;
}

// Rows are tried in order and the wildcard matches at once, so rows behind it are not reached.
// Without a match the terminating row comes back, whose next and error still apply; the result is
// never null.
const ParseStateEntry *GetTransition(int32_t state, const char *tok) {
    const ParseStateEntry *row = StateList[state];
    for (; row->token; ++row)
        if (row->token[0] == '\0' || stricmp(row->token, tok) == 0)
            return row;
    return row;
}

void DisplayClosestKeyword(const char *word) {
    int best = 0;
    const char *best_token = nullptr;
    for (const ParseStateEntry *row = StateList[CurrentState]; row->token && row->token[0]; ++row) {
        const int score = str_howclose(word, row->token);
        if (DebugParsing)
            Logger("\n   comp score %2d: \"%s\"", score, row->token);
        if (score > best) {
            best = score;
            best_token = row->token;
        }
    }
    // A score of 10 or less names no keyword; of equal scores the earlier row stays.
    if (best > 10 && best_token)
        Logger("\n               Closest valid keyword: %s\n", best_token);
}

int32_t ReturnToFirstState() {
    // The bottom entry is the state the first push left: after 0 to 3 and 3 to 5 the stack holds
    // 0, 3 and the result is 0.
    const int32_t first = StateStackIndex > 0 ? StateStack[0] : initial_state;
    StateStackIndex = 0;
    return first;
}

int32_t PushCurrentState(int32_t state) {
    if (StateStackIndex >= kStateStackSize) {
        Logger("FATAL ERROR: State stack overflow!\n");
        return -1;
    }
    StateStack[StateStackIndex++] = state;
    return 0;
}

int32_t PopPreviousState() {
    if (StateStackIndex == 0) {
        Logger("FATAL ERROR: State stack underflow!\n");
        return -1;
    }
    return StateStack[--StateStackIndex];
}

int32_t ParseFile(FILE *stream, const ParseState *states, const char *const *special, int32_t initial) {
    ParsedLineNo = 0;
    LineBuffer[0] = '\0';
    position = LineBuffer;
    RecycleToken = false;
    token_too_long = false;
    end_of_file = true;
    StateStackIndex = 0;
    FilePointer = stream;
    StateList = states;
    SpTokList = special;
    initial_state = initial;
    int32_t state = initial;
    int32_t result = 0;
    for (;;) {
        char *tok = GetNextToken();
        // A failure of the previous row is noticed only here, after one more token has been
        // fetched.
        if (!tok || result != 0)
            break;
        // Kept before the transition, so the keyword suggestion searches the state that refused
        // the token.
        CurrentState = state;
        const ParseStateEntry *row = GetTransition(state, tok);
        // A transition to a numbered state pushes, even one to the same state: a row in state 2
        // with next 5 stores 2, and a kPop in state 5 brings back 2. A table that keeps moving on
        // without kPop, kFirst or kClearStack fails at the 41st push.
        if (row->next >= 0) {
            result = PushCurrentState(state);
            state = row->next;
        } else if (row->next == kPop) {
            const int32_t s = PopPreviousState();
            if (s < 0)
                result = -1;
            else
                state = s;
        } else if (row->next == kFirst) {
            state = ReturnToFirstState();
        } else if (row->next == kClearStack) {
            StateStackIndex = 0;
        }
        if (DebugParsing)
            Logger("\nline % 2d: state %d(%d) ", ParsedLineNo, state, StateStackIndex);
        if (result != 0)
            continue;
        // The transition is done by now, and the action may overwrite the text behind tok by
        // reading its values. A terminating row without error text lets an unknown token pass
        // silently.
        if (row->token) {
            if (row->action)
                result = row->action();
        } else if (row->error) {
            result = -1;
            cfg_error_str(0, row->error, std::strcmp(tok, "\n") == 0 ? "\\n" : tok);
            DisplayClosestKeyword(tok);
        }
    }
    if (DebugParsing)
        Logger("\n%d states left on stack", StateStackIndex);
    if (result == 0 && token_too_long)
        result = 1;
    FilePointer = nullptr;
    return result;
}

void SetSpecialTokenList(const char *const *list) { SpTokList = list; }
// Keeps the pointer, not a copy, so the text must outlive its use; ParseFile does not restore the
// defaults, so a changed list carries over into the next parse.
void SetTokenSeparatorList(const char *text) { TokenSeps = text; }
void ResetTokenSeparatorList() { TokenSeps = kDefaultSeparators; }
void SetSpacesDelimit() {
    SpacesDelimit = true;
    ResetTokenSeparatorList();
}
void SetSpacesDontDelimit() {
    SpacesDelimit = false;
    TokenSeps = "";
}
void SetParsingDebug(int level) {
    if (level == 0)
        DebugParsing = 0;
    else
        DebugParsing |= level;
}

void RegisterListProcessor(ParseAction element, ParseAction range) {
    ListElementProcessor = element;
    ListRangeProcessor = range;
}

int end_list_processing() {
    ListElementProcessor = nullptr;
    ListRangeProcessor = nullptr;
    return 0;
}

int process_list_element() {
    if (ListElementProcessor)
        return ListElementProcessor();
    cfg_error(0, "This parameter cannot take a comma-separted list");
    return 1;
}

int process_list_range() {
    if (ListRangeProcessor)
        return ListRangeProcessor();
    cfg_error(0, "This parameter does not support ranges (\"-\")");
    return 1;
}

int32_t GetParsedLineNumber() { return ParsedLineNo; }
int32_t GetCurrentState() { return CurrentState; }

// Only one token can be given back, and its text must still be in the buffer; the read position
// does not move.
int reuse_token() {
    RecycleToken = true;
    return 0;
}

char *GetPreviousToken() {
    reuse_token();
    return GetNextToken();
}

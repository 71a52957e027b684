// Helpers of the menu and dialog tests (see screen_wait.h).
#include "screen_wait.h"

bool shows_at(TmuxSession &t, size_t r, size_t c, std::string text, Screen *last) {
    // A text of blanks only becomes empty here: find_last_not_of gives npos, and npos + 1 wraps to
    // 0.
    text.erase(text.find_last_not_of(' ') + 1);
    Screen s;
    // rfind from position 0 can match only there, so this is a prefix test.
    const bool ok = t.wait_for([&](const Screen &x) { return TmuxSession::at(x, r, c).rfind(text, 0) == 0; }, &s);
    if (!ok)
        ADD_FAILURE() << "no \"" << text << "\" at (" << r << ", " << c << "); the screen:\n"
                      << ::testing::PrintToString(s);
    if (last)
        *last = s;
    return ok;
}

void answer(TmuxSession &t, const std::string &text) {
    if (!text.empty())
        t.type(text);
    t.keys("Enter");
}

// Helpers of the menu and dialog tests (see menu_fixture.h).
#include "menu_fixture.h"

#include <fstream>

bool shows_at(TmuxSession &t, size_t r, size_t c, std::string text, Screen *last) {
    // For text that is empty or all blanks, find_last_not_of gives npos and adding 1 wraps to 0,
    // so everything is erased and the empty text then matches any row.
    text.erase(text.find_last_not_of(' ') + 1);
    Screen s;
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

bool dialogue(TmuxSession &t, const std::vector<Prompt> &steps) {
    for (const Prompt &p : steps) {
        // The reply is held back until its prompt shows, so keys never go to the wrong screen.
        if (!shows_at(t, p.row, p.col, p.text))
            return false;
        // ESC is sent as a key of its own, with no Enter after it.
        if (p.reply == kEscape)
            t.keys("Escape");
        else
            answer(t, p.reply);
    }
    return true;
}

// The prompt is taken by value, so the shared constants keep their empty reply.
Prompt with(Prompt p, const std::string &r) {
    p.reply = r;
    return p;
}

TmuxSession &LinecheckMenus::start() {
    TmuxSession &t = run({"1", "1", "t", "p"});
    EXPECT_TRUE(main_menu(nullptr));
    return t;
}

std::string LinecheckMenus::file(const std::string &name, const std::string &text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
}

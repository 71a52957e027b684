// Helpers of the menu and dialog tests: waiting for a text at a screen
// position, answering a prompt, and a fixture that starts linecheck on a
// trunk board and writes script files.
#pragma once

#include <string>
#include <vector>

#include "lc_fixture.h"

// Waits until row r from column c begins with text (its trailing blanks
// aside: the captured rows drop theirs); the screen then in *last.
bool shows_at(TmuxSession &t, size_t r, size_t c, std::string text, Screen *last = nullptr);
// Types text (when not empty) and Enter.
void answer(TmuxSession &t, const std::string &text);

// One step of a dialogue: the prompt at (row, col) and the reply typed
// (kEscape for the ESC key).
struct Prompt {
    size_t row, col;
    std::string text, reply;
};
inline const std::string kEscape = "\x1b";
// Answers each prompt once it shows; false at the first that does not.
bool dialogue(TmuxSession &t, const std::vector<Prompt> &steps);
// The prompts of the main menu, of the call-parameter menu and of the
// DPNSS menu.
inline const Prompt kMainPrompt = {19, 0, "  Please enter choice:", ""};
inline const Prompt kCallParmPrompt = {20, 2, "       Please enter choice:", ""};
inline const Prompt kDpnssPrompt = {16, 39, "       Please enter choice:", ""};
// p with reply r.
Prompt with(Prompt p, const std::string &r);

class LinecheckMenus : public LinecheckConsole {
protected:
    // linecheck on board 1 (T1, no voice channels) at its main menu.
    TmuxSession &start();
    // A script file in the test's directory, whose path is short enough for
    // the file prompt's row.
    std::string file(const std::string &name, const std::string &text);
};

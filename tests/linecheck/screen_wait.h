// Helpers of the menu and dialog tests: waiting for a text at a screen
// position and answering a prompt.
#pragma once

#include <string>

#include "lc_fixture.h"

// Waits until row r from column c begins with text (its trailing blanks
// aside: the captured rows drop theirs); the screen then in *last.
bool shows_at(TmuxSession &t, size_t r, size_t c, std::string text, Screen *last = nullptr);
// Types text (when not empty) and Enter.
void answer(TmuxSession &t, const std::string &text);

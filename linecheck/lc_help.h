// The help viewer: a boxed sub-window over the help text, moved with the
// arrow and page keys, left with ESC.
#pragma once

inline constexpr int kHelpLines = 312;
extern const char *const txtbuf[kHelpLines];

// Runs the viewer until ESC; the caller redraws its screen.
void disp_help();

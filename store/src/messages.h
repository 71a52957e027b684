// The store's messages on stdout, chosen by the process's message level:
// 0 none, 1 failures, 2 every step. Each line starts with the operation's label.
#pragma once

namespace coffer {

void set_message_level(int level);
int message_level();

// "%s : %s\n" with the label and the text, printed at level min_level or above.
void debug_printf(int min_level, const char *label, const char *text);
// A failure of a system call: "%s : " with the label, then the text and the
// system error text of err, printed at level 1 or above.
void sys_printf(const char *label, const char *text, int err);

}  // namespace coffer

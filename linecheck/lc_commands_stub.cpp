// Placeholders of the main menu's commands until they are built.
#include "lc_commands.h"

int trace_func(int) { return 1; }
unsigned atoh(const char *) { return 0; }
void set_info(const char *) {}
void send_msg(const char *) {}
int set_msg(IE_BLK *, const char *) { return 0; }

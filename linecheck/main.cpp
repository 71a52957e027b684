// linecheck: the interactive ISDN test console.
#include "lc_start.h"

int main(int argc, char **argv) { lc_run(argc, argv); }

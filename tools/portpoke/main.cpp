// portpoke: the port and memory debugger.
#include "portpoke.h"

int main(int argc, char **argv) { return portpoke::portpoke_main(argc, argv); }

// busroute: assigns bus time slots to the boards of .voxcfg.
#include "busroute.h"

int main(int argc, char **argv) { return busroute::busroute_main(argc, argv); }

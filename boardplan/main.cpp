// boardplan: asks about the installed boards and writes kelvarin.cfg.
#include "bp_dialogue.h"

int main(int argc, char **argv) { return boardplan_main(argc, argv); }

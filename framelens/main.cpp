#include "framelens.h"

int main(int argc, char **argv) { return framelens_main(argc, argv); }

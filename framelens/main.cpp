// The framelens program: all of its work is in the core library, so the
// tests run it the same way.
#include "framelens.h"

int main(int argc, char **argv) { return framelens_main(argc, argv); }

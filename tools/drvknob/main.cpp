// drvknob: starts or stops the shared-RAM module and its boards.
#include "drvknob.h"

int main(int argc, char **argv) { return drvknob_main(argc, argv); }

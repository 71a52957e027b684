// drvwake: starts the generic driver and runs the modules' start scripts.
#include "drvwake.h"

int main(int argc, char **argv) { return drvwake_main(argc, argv); }

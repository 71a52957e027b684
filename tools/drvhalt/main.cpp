// drvhalt: runs the modules' stop scripts and stops the generic driver.
#include "drvhalt.h"

int main(int argc, char **argv) { return drvhalt_main(argc, argv); }

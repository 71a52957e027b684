// imgstamp: shows the kind and version of firmware files.
#include "imgstamp.h"

int main(int argc, char **argv) { return imgstamp::imgstamp_main(argc, argv); }

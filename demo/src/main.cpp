// kvrn_demo [NAME...]: the main job's demo application.
#include "demo.h"

int main(int argc, char **argv) { return kvrn_demo_run(argc, argv, stdout); }

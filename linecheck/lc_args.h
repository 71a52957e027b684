// linecheck's command line: the checks of its arguments and the usage text.
#pragma once

#include "lc_state.h"

#include <cstdio>

// Parses argv into s. false when the usage text is due (nothing is opened).
bool lc_parse_args(int argc, char **argv, LineState &s);
// The banner, then (for the usage) the argument summary.
void kelvarin_header(FILE *out);
void lc_print_usage(FILE *out);

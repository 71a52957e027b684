// The main job's generic call-control step: the stand-in core ccgen loads
// the adapter libucis, holds an ISDN line through it and answers a call
// that a far-end program places from the line looped to it; the call is
// dropped and released through the adapter, and every generic event the
// core received is shown, one line each.
#ifndef KVRN_UCIS_DEMO_H
#define KVRN_UCIS_DEMO_H

#include <cstdio>
#include <string>

struct UcisDemoArgs {
    std::string adapter;  // path of libucis
    std::string device;  // generic device name of the answering line
    std::string far_end;  // the far-end program: FAR_END LINE NUMBER
    std::string far_line;  // the line it calls from
    std::string number;  // the number it calls
};

// Runs the step; 0 when every step succeeded.
int kvrn_ucis_demo_run(const UcisDemoArgs &args, std::FILE *out);

#endif

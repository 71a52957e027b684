// Checked walks of a request's parameter block: every entry must match one
// rule of the request (set, parameter and value size); the first that does
// not sets error 906 on the line device, is traced with its reason and ends
// the walk with -1. Used by the make-call block and the extensions.
#pragma once

#include <cstddef>
#include <functional>

#include "ucis.h"

namespace ucis {

struct ParmRule {
    unsigned short set;
    unsigned short parm;
    unsigned char size;  // the value's size, or its largest size with at_most
    bool at_most;
    const char *name;  // the parameter's name in traces
};

// Who walks: the line device, the call reference and the function named in
// the traces.
struct WalkFor {
    int dev;
    unsigned crn;
    const char *func;
};

using TakeParm = std::function<void(int rule, const UCParmData *e)>;

// Hands each entry with the index of its rule to take; with first_only only
// the first entry is read. 0, or -1 at the first entry that fits no rule.
int walk_parms(const WalkFor &w, const UCParmBlk *blk, const ParmRule *rules, std::size_t n, const TakeParm &take,
               bool first_only = false);

template <std::size_t N>
int walk_parms(const WalkFor &w, const UCParmBlk *blk, const ParmRule (&rules)[N], const TakeParm &take,
               bool first_only = false) {
    return walk_parms(w, blk, rules, N, take, first_only);
}

// Refuses a request's argument: traces the reason, sets error 906 on the
// line device and gives -1.
int refuse_arg(const WalkFor &w, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ucis

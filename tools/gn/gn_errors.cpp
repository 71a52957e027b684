// The generic driver's error texts and gn_perror.
#include "gnctl.h"

#include <cstdio>

// Pairs the driver's codes with their texts and prints the one for the current gn_errno on
// standard error. Rows are not in code order, 0x100B standing between 0x1005 and 0x1006, so a text
// has to be found by its code and not by an index. The printing only reads gn_errno, so it must
// come before another request replaces the code.
const kvrn::NameRow Gn_Err[31] = {
    {0x1001, "Last board count inconsistent with previous counts."},
    {0x1002, "Given IRQ level is invalid."},
    {0x1003, "Inconsistent logical device count."},
    {0x1004, "Sum of logical device counts is invalid."},
    {0x1005, "Message size different than expected size."},
    {0x100B, "Board device is busy."},
    {0x1006, "Given name does not exist."},
    {0x1007, "Given PM count different from current configuration."},
    {0x1008, "INTERNAL ERROR: Incorrect PMID"},
    {0x1009, "INTERNAL ERROR: PM without STRUCTINIT"},
    {0x100A, "INTERNAL ERROR: Inconsistent board state detected."},
    {0x100C, "PM has one or more active boards."},
    {0x100D, "Failure of PM's board startup routine."},
    {0x100E, "Failure of PM's board shutdown routine."},
    {0x100F, "Generic Driver is already started."},
    {0x1010, "Generic Driver is stopped."},
    {0x1011, "Duplicate board name was detected."},
    {0x1012, "INTERNAL ERROR: Generic Driver initialization error."},
    {0x1013, "INTERNAL ERROR: Insufficient PM board space."},
    {0x1014, "INTERNAL ERROR: Insufficient PM logdev space."},
    {0x1015, "INTERNAL ERROR: Insufficient generic board space."},
    {0x1016, "INTERNAL ERROR: Insufficient generic logdev space."},
    {0x1017, "Kernel memory allocation failed."},
    {0x1018, "Could not open Generic Driver."},
    {0x1019, "PM is busy."},
    {0x101A, "PM is already started."},
    {0x101B, "Failure of PM's startup routine."},
    {0x101C, "Failure of PM's shutdown routine."},
    {0x101D, "PM is stopped."},
    {0x101E, "Device in unknown state."},
    {0x101F, "Unrecognized command."},
};

// The prefix is left out of the result: with text "x" and gn_errno 0 it prints "x: No error." and
// returns 10, the length of the second print with its line end.
int gn_perror(const char *text) {
    int r = 0;
    if (text)
        r = std::fprintf(stderr, "%s: ", text);
    // Zero has no row in the table, so without this test success would be printed as an unknown
    // error.
    if (gn_errno == 0)
        return std::fprintf(stderr, "No error.\n");
    if (const char *t = kvrn::name_of(Gn_Err, gn_errno, nullptr))
        return std::fprintf(stderr, "%s\n", t);
    // The cast shows a negative code as its bit pattern, so -1 appears as 0xFFFFFFFF.
    r = std::fprintf(stderr, "Unknown error: %d (0x%X.\n", gn_errno, static_cast<unsigned>(gn_errno));
    return r;
}

// The port-driver library's error texts and their print.
#include <cstdio>

#include "gpio.h"

namespace {
// Prints the text for gpio_errno to stderr after an optional prefix, or the number in decimal and
// hexadecimal when the table has no entry for it.
struct GpioErrorText {
    int code;
    const char *text;
};

const GpioErrorText kGpioErrors[] = {
    {kGpioNoError, "No Error."},
    {kGpioSystemError, "System Error."},
    {kGpioOpenFailed, "Could not open Generic Port I/O Driver."},
    {kGpioBadParameter, "Invalid Parameter."},
    {kGpioCcmFull, "CCM Input Buffer Full - Timed Out."},
    {-1, nullptr},
};
}  // namespace

void gpio_perror(const char *prefix) {
    if (prefix)
        std::fprintf(stderr, "%s: ", prefix);
    // Code -1 ends the table, so it cannot serve as a listed error.
    for (const GpioErrorText *e = kGpioErrors; e->code != -1; ++e) {
        if (e->code == gpio_errno) {
            std::fprintf(stderr, "%s\n", e->text);
            return;
        }
    }
    std::fprintf(stderr, "Unknown error: %d (0x%X).\n", gpio_errno, static_cast<unsigned>(gpio_errno));
}

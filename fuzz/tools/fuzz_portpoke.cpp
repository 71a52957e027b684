// portpoke's command lines from arbitrary bytes: the bytes are its standard
// input, run to the end of input or quit. No driver answers, so every
// request fails and is reported; the line reader, the word cutter, the
// argument checks and the caret messages see everything.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../firmpush_root.h"
#include "gpio.h"
#include "portpoke.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FILE *sink = [] {
        const std::string r = firmpush_fuzz_root();
        mkdir((r + "/dev").c_str(), 0700);
        setenv("KVRN_DEVROOT", (r + "/dev").c_str(), 1);
        return std::fopen("/dev/null", "w");
    }();
    static auto s = std::make_unique<portpoke::Session>();
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in)
        return 0;
    *s = portpoke::Session{};
    s->in = in;
    s->out = sink;
    portpoke::run(*s);
    std::fclose(in);
    gpio_closedriver();
    return 0;
}

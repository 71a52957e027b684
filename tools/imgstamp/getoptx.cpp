// imgstamp's option reader: options from the word at optind while it begins
// with '-' and is longer than "-"; "--" ends them; several letters may share
// a word; "x:" takes an argument (the rest of the word or the next word),
// "x*" an optional one attached to the letter.
#include "imgstamp.h"

#include <cstdio>
#include <cstring>

namespace imgstamp {

int getoptx(Options &o, int argc, char **argv, const char *optstring) {
    o.optarg = nullptr;
    if (o.next == 1) {
        if (o.optind >= argc || argv[o.optind][0] != '-' || argv[o.optind][1] == '\0')
            return -1;
        if (std::strcmp(argv[o.optind], "--") == 0) {
            ++o.optind;
            return -1;
        }
    }
    const char *word = argv[o.optind];
    const char c = word[o.next++];
    const bool last = word[o.next] == '\0';
    const char *spec = (c == ':' || c == '*') ? nullptr : std::strchr(optstring, c);
    o.optopt = static_cast<unsigned char>(c);
    auto step = [&] {
        ++o.optind;
        o.next = 1;
    };
    if (!spec) {
        if (o.opterr)
            std::fprintf(stderr, "%s: illegal option -- %c\n", argv[0], c);
        if (last)
            step();
        return '?';
    }
    if (spec[1] == ':') {
        if (!last) {
            o.optarg = word + o.next;
            step();
        } else if (o.optind + 1 < argc) {
            o.optarg = argv[o.optind + 1];
            step();
            ++o.optind;
        } else {
            step();
            if (o.opterr)
                std::fprintf(stderr, "%s: option requires an argument -- %c\n", argv[0], c);
            return '?';
        }
    } else if (spec[1] == '*') {
        o.optarg = word + o.next;
        step();
    } else if (last) {
        step();
    }
    return c;
}

}  // namespace imgstamp

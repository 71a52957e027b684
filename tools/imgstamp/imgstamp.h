// imgstamp: tells, for one firmware file or each firmware file of a
// directory, its kind and the version it carries. The program's code;
// main.cpp only calls imgstamp_main, which the tests call too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace imgstamp {

// The first record of a firmware file, as far as it was read.
inline constexpr size_t kHeaderSize = 20;

// What the header says.
struct Stamp {
    std::string kind;  // empty: no kind recognised
    uint32_t version = 0;
    uint16_t build = 0;
    std::string format;  // "%X.%X%X \n" of an FWL record's format version, else empty
};
// Reads the kind and version from the header (bytes beyond n read as 0).
Stamp read_header(const uint8_t *header, size_t n);

// The boot binary's version from its first bytes (first word and up to
// 8196 more): 0 when it is none or has no version block; *signature_missing
// tells a boot binary without its version block.
uint32_t kindler_version(const uint8_t *bytes, size_t n, bool *signature_missing);

// The option reader: the letter, '?' for an unknown one or a missing
// argument (with the message on standard error while opterr is set), -1
// at the end of the options.
struct Options {
    int optind = 1;
    int optopt = 0;
    int opterr = 1;
    const char *optarg = nullptr;
    size_t next = 1;  // the next letter within the word at optind
};
int getoptx(Options &o, int argc, char **argv, const char *optstring);

// The whole program: exit status.
int imgstamp_main(int argc, char **argv);

}  // namespace imgstamp

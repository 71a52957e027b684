// The traces of the golden-file tests, each named after its .ok file.
#pragma once

#include <string>
#include <vector>

struct GoldenCase {
    std::string name;  // trace and listing name: golden/<ok>.ok
    std::string ok;
    bool hex_text;  // the file is in the hex-text form
    int status;  // expected exit status
    std::string file;  // the whole trace file
};

std::vector<GoldenCase> golden_cases();

#include <ostream>
inline void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.name; }

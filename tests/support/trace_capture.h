// Captures the trace lines ("module|dev|label|text") a call writes, for tests
// that hold a library's entry, exit and error lines to a fixed listing.
#ifndef KVRN_TESTS_SUPPORT_TRACE_CAPTURE_H
#define KVRN_TESTS_SUPPORT_TRACE_CAPTURE_H

#include <cerrno>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tlg.h"

namespace kvrn::test {

// The lines written while call runs (capture is on only meanwhile), each
// address (nine hexadecimal digits or more after 0x) written as 0x<addr>, as
// it changes from run to run.
inline std::vector<std::string> trace_lines(const std::function<void()> &call) {
    TlgTestCapture(1);
    TlgTestClear();
    call();
    std::vector<std::string> out;
    for (int i = 0; const char *l = TlgTestLine(i); ++i)
        out.push_back(std::regex_replace(l, std::regex("0x[0-9A-Fa-f]{9,}"), "0x<addr>"));
    TlgTestCapture(0);
    return out;
}

// The lines of a run of calls, each call's followed by "errno=<n>" (errno
// cleared before the call): add(call) appends them.
struct TraceListing {
    std::vector<std::string> lines;
    void add(const std::function<void()> &call) {
        errno = 0;
        for (std::string &l : trace_lines(call))
            lines.push_back(std::move(l));
        lines.push_back("errno=" + std::to_string(errno));
    }
};

// The lines as a listing to paste into a test's table (one quoted line each).
inline std::string as_listing(const std::vector<std::string> &lines) {
    std::string s = "\n";
    for (const std::string &l : lines) {
        s += "    \"";
        for (char c : l) {
            if (c == '"' || c == '\\')
                s += '\\';
            if (c == '\t')
                s += "\\t";
            else
                s += c;
        }
        s += "\",\n";
    }
    return s;
}

}  // namespace kvrn::test

#endif

// The entry, exit and error lines of the trunk entry points, held to a fixed
// listing: each call fails on a descriptor that is not open (-1 takes the
// NoClient form, 7 the device form), and the errno it leaves is listed after
// its lines.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "tki_ntk.h"
#include "trace_capture.h"

namespace {

// Seven entry points are called with one descriptor, and a single `TraceListing` gathers the trace
// lines and errno of each call in order. The test runs this for -1 and then for 7, adds the lines
// of a failed open, and compares the whole list with a fixed one. Order matters throughout, so a
// call added here needs its lines in both halves of the expected list.
std::vector<std::string> run_all(int dev) {
    kvrn::test::TraceListing list;
    auto add = [&](const std::function<void()> &call) { list.add(call); };
    add([&] { ntk_close(dev); });
    add([&] { nATTK_BDMODE(dev); });
    // This call leaves errno at 0 although the one before it left 22, so the listing also shows
    // that an earlier errno is not carried into the next entry.
    add([&] { nATTK_ROMVER(dev); });
    add([&] { ntk_getparm(dev, 0, nullptr); });
    add([&] { ntk_tstcom(dev, -1); });
    add([&] { ntk_strtdn(dev); });
    // The length and the flags are invalid as well, but the descriptor is enough to fail the call,
    // and no separate error line is expected.
    add([&] { ntk_sendevt(dev, 0, nullptr, -5, 0xFFFF); });
    return list.lines;
}

TEST(TrunkTraceLines, EntryExitAndErrorLinesOfFailingCalls) {
    std::vector<std::string> got;
    for (int dev : {-1, 7})
        for (std::string &l : run_all(dev))
            got.push_back(std::move(l));
    // An open has no descriptor yet, so its lines carry -1 and it runs once, outside the loop.
    // This helper's result is listed without an errno line.
    for (std::string &l : kvrn::test::trace_lines([] { ntk_open(nullptr, 0); }))
        got.push_back(std::move(l));
    // Each descriptor contributes 22 lines: four for `ntk_close`, which alone among the seven
    // writes an error line, and three for each of the other six. With the three lines of the open
    // that makes 47.
    const std::vector<std::string> want = {
        "libtki.so|-1|External_Entry|ntk_close() Enter",
        "libtki.so|-1|Error|ntk_close: not an open device",
        "libtki.so|-1|External_Exit|ntk_close() Return -1",
        "errno=22",
        "libtki.so|-1|External_Entry|nATTK_BDMODE() Enter",
        "libtki.so|-1|External_Exit|nATTK_BDMODE() Return -1",
        "errno=22",
        "libtki.so|-1|External_Entry|nATTK_ROMVER() Enter",
        "libtki.so|-1|External_Exit|nATTK_ROMVER() Return -1",
        "errno=0",
        "libtki.so|-1|External_Entry|ntk_getparm() Enter",
        "libtki.so|-1|External_Exit|ntk_getparm() Return -1",
        "errno=22",
        "libtki.so|-1|External_Entry|ntk_tstcom() Enter",
        "libtki.so|-1|External_Exit|ntk_tstcom() Return -1",
        "errno=22",
        "libtki.so|-1|External_Entry|ntk_strtdn() Enter",
        "libtki.so|-1|External_Exit|ntk_strtdn() Return -1",
        "errno=22",
        "libtki.so|-1|External_Entry|ntk_sendevt() Enter",
        "libtki.so|-1|External_Exit|ntk_sendevt() Return -1",
        "errno=22",
        "libtki.so|7|External_Entry|ntk_close() Enter",
        "libtki.so|7|Error|ntk_close: not an open device",
        "libtki.so|7|External_Exit|ntk_close() Return -1",
        "errno=22",
        "libtki.so|7|External_Entry|nATTK_BDMODE() Enter",
        "libtki.so|7|External_Exit|nATTK_BDMODE() Return -1",
        "errno=22",
        "libtki.so|7|External_Entry|nATTK_ROMVER() Enter",
        "libtki.so|7|External_Exit|nATTK_ROMVER() Return -1",
        "errno=0",
        "libtki.so|7|External_Entry|ntk_getparm() Enter",
        "libtki.so|7|External_Exit|ntk_getparm() Return -1",
        "errno=22",
        "libtki.so|7|External_Entry|ntk_tstcom() Enter",
        "libtki.so|7|External_Exit|ntk_tstcom() Return -1",
        "errno=22",
        "libtki.so|7|External_Entry|ntk_strtdn() Enter",
        "libtki.so|7|External_Exit|ntk_strtdn() Return -1",
        "errno=22",
        "libtki.so|7|External_Entry|ntk_sendevt() Enter",
        "libtki.so|7|External_Exit|ntk_sendevt() Return -1",
        "errno=22",
        "libtki.so|-1|External_Entry|ntk_open() Enter",
        "libtki.so|-1|Error|ntk_open: device name missing or longer than 31 characters",
        "libtki.so|-1|External_Exit|ntk_open() Return -1",
    };
    // On a mismatch the complete actual listing is printed, since one missing line shifts all that
    // follow.
    EXPECT_EQ(got, want) << kvrn::test::as_listing(got);
}

}  // namespace

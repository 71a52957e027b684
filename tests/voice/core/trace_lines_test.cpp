// The entry, exit and error lines of the voice entry points, held to a fixed
// listing: each call fails on a descriptor that is not open (-1 and 0 take
// the NoClient form, 7 the device form), and the errno it leaves is listed
// after its lines.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "trace_capture.h"
#include "vcxx.h"
#include "vcxx_bus.h"
#include "vcxx_chan.h"
#include "vcxx_internal.h"

namespace {

// Runs a fixed sequence of ten failing calls for one descriptor and returns the text captured for
// them, three lines a call: entry, exit and errno. The test runs the sequence for -1, 0 and 7 in
// turn, joins the results and compares them with one literal list of 90 lines. Order is therefore
// part of the contract: a call added, removed or moved here needs the same change in each of the
// three 30-line blocks of that list. The arguments other than the descriptor play no part in the
// expected text.
std::vector<std::string> run_all(int dev) {
    kvrn::test::TraceListing list;
    // Converting each lambda to std::function<void()> lets calls of different signatures share one
    // helper. Their return values are dropped here; the -1 is checked through the text of the exit
    // line.
    auto add = [&](const std::function<void()> &call) { list.add(call); };
    // One status word and one mask serve several calls, since each is expected to fail and no test
    // looks at what they hold afterwards.
    unsigned u = 0;
    unsigned char mask[8] = {};
    add([&] { vc_setien(dev, 0); });
    add([&] { vc_getlstat(dev, &u); });
    add([&] { vc_getevtmsk(dev, mask); });
    add([&] { vc_GetRscStatus(dev, 0, &u); });
    // The same call with a null destination must give the same three lines, errno 0 included, as
    // the one with a real pointer.
    add([&] { vc_GetRscStatus(dev, 0, nullptr); });
    // This is the one call of the ten listed with Internal_Entry and Internal_Exit; _vc_dbdnld,
    // despite its leading underscore, is listed as External.
    add([&] { vc_getctexinfo(dev, nullptr); });
    add([&] { vc_listen(dev, nullptr); });
    add([&] { vc_comtest(dev); });
    add([&] { vc_stopch(dev, 0); });
    add([&] { _vc_dbdnld(dev, nullptr, -1); });
    return list.lines;
}

TEST(VoiceTraceLines, EntryExitAndErrorLinesOfFailingCalls) {
    std::vector<std::string> got;
    // The order of the descriptors fixes the order of the blocks in the expected list. The vector
    // returned by run_all lives until the inner loop ends, so its strings can be moved out instead
    // of copied.
    for (int dev : {-1, 0, 7})
        for (std::string &l : run_all(dev))
            got.push_back(std::move(l));
    // The blocks for -1 and 0 are identical, because both descriptors are written as -1; only the
    // third shows its own number, 7. Within a block errno is 22 (EINVAL on Linux) for vc_setien,
    // vc_getlstat, vc_getevtmsk and vc_comtest and 0 for the rest. A 0 straight after a 22, as
    // with vc_GetRscStatus following vc_getevtmsk, also shows that no stale errno is carried from
    // one call to the next.
    const std::vector<std::string> want = {
        "libvcxx.so|-1|External_Entry|vc_setien() Enter",
        "libvcxx.so|-1|External_Exit|vc_setien() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_getlstat() Enter",
        "libvcxx.so|-1|External_Exit|vc_getlstat() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_getevtmsk() Enter",
        "libvcxx.so|-1|External_Exit|vc_getevtmsk() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_GetRscStatus() Enter",
        "libvcxx.so|-1|External_Exit|vc_GetRscStatus() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_GetRscStatus() Enter",
        "libvcxx.so|-1|External_Exit|vc_GetRscStatus() Return -1",
        "errno=0",
        "libvcxx.so|-1|Internal_Entry|vc_getctexinfo() Enter",
        "libvcxx.so|-1|Internal_Exit|vc_getctexinfo() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_listen() Enter",
        "libvcxx.so|-1|External_Exit|vc_listen() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_comtest() Enter",
        "libvcxx.so|-1|External_Exit|vc_comtest() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_stopch() Enter",
        "libvcxx.so|-1|External_Exit|vc_stopch() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|_vc_dbdnld() Enter",
        "libvcxx.so|-1|External_Exit|_vc_dbdnld() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_setien() Enter",
        "libvcxx.so|-1|External_Exit|vc_setien() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_getlstat() Enter",
        "libvcxx.so|-1|External_Exit|vc_getlstat() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_getevtmsk() Enter",
        "libvcxx.so|-1|External_Exit|vc_getevtmsk() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_GetRscStatus() Enter",
        "libvcxx.so|-1|External_Exit|vc_GetRscStatus() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_GetRscStatus() Enter",
        "libvcxx.so|-1|External_Exit|vc_GetRscStatus() Return -1",
        "errno=0",
        "libvcxx.so|-1|Internal_Entry|vc_getctexinfo() Enter",
        "libvcxx.so|-1|Internal_Exit|vc_getctexinfo() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_listen() Enter",
        "libvcxx.so|-1|External_Exit|vc_listen() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|vc_comtest() Enter",
        "libvcxx.so|-1|External_Exit|vc_comtest() Return -1",
        "errno=22",
        "libvcxx.so|-1|External_Entry|vc_stopch() Enter",
        "libvcxx.so|-1|External_Exit|vc_stopch() Return -1",
        "errno=0",
        "libvcxx.so|-1|External_Entry|_vc_dbdnld() Enter",
        "libvcxx.so|-1|External_Exit|_vc_dbdnld() Return -1",
        "errno=0",
        "libvcxx.so|7|External_Entry|vc_setien() Enter",
        "libvcxx.so|7|External_Exit|vc_setien() Return -1",
        "errno=22",
        "libvcxx.so|7|External_Entry|vc_getlstat() Enter",
        "libvcxx.so|7|External_Exit|vc_getlstat() Return -1",
        "errno=22",
        "libvcxx.so|7|External_Entry|vc_getevtmsk() Enter",
        "libvcxx.so|7|External_Exit|vc_getevtmsk() Return -1",
        "errno=22",
        "libvcxx.so|7|External_Entry|vc_GetRscStatus() Enter",
        "libvcxx.so|7|External_Exit|vc_GetRscStatus() Return -1",
        "errno=0",
        "libvcxx.so|7|External_Entry|vc_GetRscStatus() Enter",
        "libvcxx.so|7|External_Exit|vc_GetRscStatus() Return -1",
        "errno=0",
        "libvcxx.so|7|Internal_Entry|vc_getctexinfo() Enter",
        "libvcxx.so|7|Internal_Exit|vc_getctexinfo() Return -1",
        "errno=0",
        "libvcxx.so|7|External_Entry|vc_listen() Enter",
        "libvcxx.so|7|External_Exit|vc_listen() Return -1",
        "errno=0",
        "libvcxx.so|7|External_Entry|vc_comtest() Enter",
        "libvcxx.so|7|External_Exit|vc_comtest() Return -1",
        "errno=22",
        "libvcxx.so|7|External_Entry|vc_stopch() Enter",
        "libvcxx.so|7|External_Exit|vc_stopch() Return -1",
        "errno=0",
        "libvcxx.so|7|External_Entry|_vc_dbdnld() Enter",
        "libvcxx.so|7|External_Exit|_vc_dbdnld() Return -1",
        "errno=0",
    };
    // The whole vectors are compared, so a missing or extra line fails as well as a changed one;
    // on failure the captured lines are printed as a listing.
    EXPECT_EQ(got, want) << kvrn::test::as_listing(got);
}

}  // namespace

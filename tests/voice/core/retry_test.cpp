// A putmsg that fails twice and then succeeds: the command goes out after
// about 200 ms and the count of failed writes is traced. Runs unscaled.
#include <chrono>
#include <future>
#include <string>

#include "voice_fake.h"

#include "kvos.h"
#include "tlg.h"

namespace vtest {
namespace {

class Retry : public VoiceFake {};

TEST_F(Retry, TwoFailedWritesAreRetriedEvery100ms) {
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    drv.discard();
    TlgTestCapture(1);
    TlgTestClear();
    kv_fail_putmsg(2, EAGAIN);
    auto t0 = std::chrono::steady_clock::now();
    auto fut = std::async(std::launch::async, [&] { return vc_comtest(ch); });
    auto m = drv.expect_message();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(m);
    EXPECT_GE(ms, 190);
    EXPECT_LT(ms, 1000);
    drv.send(m->conn, kvfake::reply(*m, 0, area(12)));
    EXPECT_EQ(fut.get(), 0);
    bool traced = false;
    for (int i = 0; i < TlgTestLineCount(); ++i)
        if (std::string(TlgTestLine(i)).find("(putmsg() == -1) 2 errors") != std::string::npos)
            traced = true;
    EXPECT_TRUE(traced);
    TlgTestCapture(0);
}

}  // namespace
}  // namespace vtest

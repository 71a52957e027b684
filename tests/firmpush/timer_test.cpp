// The one-second tick under a time scale: count-downs end after the scaled
// seconds, calibration finds at least one loop per 100 microseconds, and a
// read of standard input survives the ticks that arrive while it waits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "fp_util.h"
#include "isolated.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Tick, CountDownsRunOnTheScaledSecond) {
    KVRN_REEXEC_WITH_ENV({"KVRN_TIMESCALE=0.02"});  // a tick of 20 ms
    ASSERT_EQ(StartTick(), 0);
    const auto start = Clock::now();
    SetTimerCount(5);
    while (!TimerExpired()) {
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(ms, 70);  // four whole ticks at least
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(GetTimerCount(), 0);
    TimeoutCount = 0;
    ux_timer(SIGALRM);  // the handler never goes below zero
    EXPECT_EQ(GetTimerCount(), 0);

    CalculateMilliseconds(0);
    EXPECT_GE(LoopsPerPeriod, 1);
    StopTick();
}

TEST(Tick, InputReadsSurviveTicks) {
    KVRN_REEXEC_WITH_ENV({"KVRN_TIMESCALE=0.01"});
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
    ASSERT_EQ(StartTick(), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));  // several ticks
        ASSERT_EQ(write(fds[1], "typed line\nrest", 15), 15);
        close(fds[1]);
    });
    char line[8];
    EXPECT_EQ(ReadInputLine(line, sizeof line), 7);  // a long line is cut to the buffer, the rest dropped
    EXPECT_STREQ(line, "typed l");
    EXPECT_EQ(ReadInputLine(line, sizeof line), 4);
    EXPECT_STREQ(line, "rest");
    writer.join();
    StopTick();
}

}  // namespace

// The one-second tick and everything timed by it. An interval timer of one
// (scaled) second raises SIGALRM; the handler only lowers the count-down, and
// all waits poll that count. Short delays are busy loops calibrated against
// the tick, in units of 100 microseconds.
#include "fp_util.h"

#include <sys/time.h>

#include <cstring>
#include <ctime>

#include "kvos.h"

// Provides count-down waits and calibrated busy delays on top of a periodic signal. A caller
// starts the tick, sets a count and polls it; without a running tick a nonzero count never falls
// and such a wait does not end. There is one count for the whole program, so setting it for a new
// wait replaces the one in progress. CalculateMilliseconds uses that count as well, and the factor
// it measures sets the length of short_delay.
volatile sig_atomic_t TimeoutCount = 0;
long LoopsPerPeriod = 25;
unsigned DisplayTimeout = 0;

namespace {
int timer_setting = 0;
unsigned CheckCount = 0;
bool show_calc = false;  // -Wc
bool test_calc = false;  // -Wt
bool running_display = false;  // -Wx
bool show_unused = false;  // -Wz
bool display_active = false;
const char *countdown_text = nullptr;
// Volatile forces each read and write to happen; otherwise the compiler could drop the delay loop
// as having no effect.
volatile unsigned delay_sink = 0;

bool timing_started = false;
std::clock_t start_clock = 0;
std::time_t start_time = 0;

void show_check(bool last) {
    if (!display_active)
        return;
    // The carriage return lets the next poll overwrite this line.
    Logger(last ? "%03u: %02d \r" : "%03u: %02d\r", CheckCount, static_cast<int>(TimeoutCount));
}

// One run of the delay loop: eleven steps of real work.
void delay_loop() {
    for (int i = 0; i < 11; ++i)
        delay_sink = delay_sink + static_cast<unsigned>(i);
}
}  // namespace

void ux_timer(int) {
    // Stopping at zero keeps an expired count expired, however late the next poll comes.
    if (TimeoutCount > 0)
        TimeoutCount = TimeoutCount - 1;
}

int StartTick() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = ux_timer;
    sigemptyset(&sa.sa_mask);
    // Restartable system calls resume after a tick instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGALRM, &sa, nullptr) != 0)
        return -1;
    const long ms = kvrn_scale_ms(1000);
    struct itimerval it;
    // The microsecond part must stay below one million, hence the split: 1500 ms becomes 1 s and
    // 500000 us.
    it.it_interval.tv_sec = ms / 1000;
    it.it_interval.tv_usec = (ms % 1000) * 1000;
    it.it_value = it.it_interval;
    return setitimer(ITIMER_REAL, &it, nullptr);
}

void StopTick() {
    struct itimerval it;
    // A zero it_value disarms the timer. The count keeps its last value.
    std::memset(&it, 0, sizeof it);
    setitimer(ITIMER_REAL, &it, nullptr);
}

void SetTimerCount(int seconds) {
    // The tick runs on regardless of this call, so the first second is usually a partial one: a
    // count of 2 lasts between one and two ticks.
    TimeoutCount = seconds;
    timer_setting = seconds;
    CheckCount = 0;
}

int GetTimerCount() { return TimeoutCount; }

int TimerExpired() {
    ++CheckCount;
    bool done = TimeoutCount == 0;
    show_check(done);
    return done;
}

int TimerNowEqualTo(int n) {
    ++CheckCount;
    // Less-or-equal, so a poll that comes late and misses the exact value still ends the wait.
    bool r = TimeoutCount <= n;
    show_check(r);
    return r;
}

int TimerStillTicking() {
    ++CheckCount;
    bool r = TimeoutCount != 0;
    show_check(!r);
    return r;
}

// A text opens a wait and null closes it. Only the pointer is kept, so the text must last until
// the closing call. The summary appears only when the running display is off; a count of 10 closed
// with 7 left reports "3 of 10 ticks".
void DebugTimerCountdown(const char *text) {
    if (text) {
        countdown_text = text;
        if (running_display) {
            display_active = true;
            Logger("\n            <-- %s\r", text);
        }
        return;
    }
    display_active = false;
    if (!running_display && (CheckCount > 0 || show_unused)) {
        Logger("\n%s: %d checks", countdown_text ? countdown_text : "", static_cast<int>(CheckCount));
        const int used = timer_setting - static_cast<int>(TimeoutCount);
        if (used > 0)
            Logger(", %d of %d ticks", used, timer_setting);
    }
}

void CalculateMilliseconds(int show) {
    if (show_calc)
        DebugTimerCountdown("Waiting for one");
    // Waiting for the step from 2 to 1 starts the measurement right at a tick, so the loop below
    // counts runs over one whole tick.
    SetTimerCount(2);
    while (!TimerNowEqualTo(1)) {
    }
    if (show_calc) {
        DebugTimerCountdown(nullptr);
        DebugTimerCountdown("Waiting for zero");
    }
    long runs = 0;
    while (TimeoutCount != 0) {
        delay_loop();
        ++runs;
    }
    if (show_calc)
        DebugTimerCountdown(nullptr);
    // One second holds 10000 units of 100 microseconds, so 1250000 runs give 125 loops per unit.
    // The minimum of 1 keeps short_delay from becoming an empty loop.
    LoopsPerPeriod = runs / 10000;
    if (LoopsPerPeriod < 1)
        LoopsPerPeriod = 1;
    if (show)
        Logger("\nLoops per 100 Microseconds = %ld", LoopsPerPeriod);
    if (test_calc) {
        Logger("\nPlease wait 5 seconds ...");
        // 50000 units should take 5 ticks and bring 105 down to 100. If 6 ticks pass, the count is
        // 99, the gain 1 and the deviation 20%.
        SetTimerCount(105);
        short_delay(50000);
        const int gained = 100 - static_cast<int>(TimeoutCount);
        Logger("\n   clock ticks gained in 5 secs = %d;", gained);
        Logger("   deviation = %d%%\n", gained * 100 / 5);
    }
}

void short_delay(long units) {
    for (long i = 0; i < units * LoopsPerPeriod; ++i)
        delay_loop();
}

void SetTimeoutCalcDisplay(int on) { show_calc = on != 0; }
void SetTestTimeoutCalc(int on) { test_calc = on != 0; }
void SetRunningCountdownDisplay(int on) { running_display = on != 0; }
void SetUnusedTimeoutDisplay(int on) { show_unused = on != 0; }

void BeginProgramTiming() {
    // A repeated call keeps the first start until EndProgramTiming clears the flag.
    if (timing_started)
        return;
    timing_started = true;
    start_clock = std::clock();
    start_time = std::time(nullptr);
}

void EndProgramTiming() {
    if (!timing_started)
        return;
    const std::clock_t clocks = std::clock() - start_clock;
    const std::time_t end = std::time(nullptr);
    char a[32], b[32];
    // localtime reuses one static result, so each time is formatted before the next conversion.
    std::strftime(a, sizeof a, "%H:%M:%S", std::localtime(&start_time));
    std::strftime(b, sizeof b, "%H:%M:%S", std::localtime(&end));
    Logger("\n  start time = %s  end time   = %s", a, b);
    // std::clock counts processor time, so this can be far less than the span between the two
    // printed times. POSIX fixes its rate at one million per second.
    Logger("\nexecution time = %lu sec (%lu clocks @ %lu clocks per sec)\n",
           static_cast<unsigned long>(clocks) / 1000000UL, static_cast<unsigned long>(clocks), 1000000UL);
    timing_started = false;
}

// The main job's voice step: voice boards and their channels opened through
// libvcxx, their attributes, the channel commands of the first channel
// (communication test, line status, synchronous and asynchronous wink, ring
// count), two failures as the library reports them, and the closes.
#include "demo.h"

#include "kql.h"
#include "say.h"
#include "vcxx_internal.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The limit for the whole wait in async_wink(), not for each event.
constexpr long kAsyncWaitMs = 5000;  // scaled by the runtime
constexpr unsigned int kRingCount = 3;
constexpr unsigned int kRefusedRingCount = 70000;  // over the driver's 16 bits
constexpr unsigned int kLineOnHookBit = 0x08;

// Carries the output stream and the failure count through the step. A method that meets a failure
// prints it, adds one and returns, so the later checks still run; the count alone decides the
// final result.
struct Voice {
    std::FILE *out;
    int failures = 0;

    // The format attribute counts the hidden this pointer as argument 1, so the format is 2 and
    // its values start at 3.
    void say(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        kvrn_vsay(out, fmt, ap);
        va_end(ap);
    }

    // A call that should have worked: its last error and text, counted.
    void failed(int dev, const char *what) {
        say("  %s failed: last error %ld (%s), errno %d (%s)", what, ATDV_LASTERR(dev), text(dev), errno,
            std::strerror(errno));
        ++failures;
    }

    // Passing a null pointer to %s is undefined, so a missing text is replaced here, as name_of()
    // does for names.
    static const char *text(int dev) {
        const char *t = ATDV_ERRMSGP(dev);
        return t ? t : "no text";
    }
    static const char *type_name(long t) {
        return t == DT_VCBD ? "voice board" : t == DT_VCCH ? "voice channel" : "unknown";
    }
    static const char *name_of(int dev) {
        const char *n = ATDV_NAMEP(dev);
        return n ? n : "?";
    }

    void board_attributes(int bd) {
        long t = ATVC_DEVTYPE(bd);
        say("  board %s: %s (device type 0x%lx), product %ld, %ld channels, firmware 0x%08lx", name_of(bd),
            type_name(t), t, ATVC_PRODUCT(bd), ATVC_NUMCHAN(bd), ATVC_FWVER(bd));
        say("  board %s: subdevices %ld, daughterboards 0x%lx, physical address 0x%lx, shared RAM 0x%lx, irq %ld",
            name_of(bd), ATDV_SUBDEVS(bd), ATVC_DBMASK(bd), ATVC_PHYADDR(bd), ATDV_RAMADDR(bd), ATDV_IRQNUM(bd));
        say("  board %s: library 0x%08lx, driver %ld, technology %ld, features 0x%lx", name_of(bd), ATDV_LIBVER(bd),
            ATDV_DRVVER(bd), ATDV_TECH(bd), ATDV_FEATURE(bd));
        // The buffer starts as zeros and the print is limited to 9 characters, so the output stays
        // inside the array even if all nine bytes are filled.
        char serial[9] = {};
        if (vc_gtsernum(bd, 0, serial) == 0)
            say("  board %s: serial number %.9s", name_of(bd), serial);
        else
            failed(bd, "vc_gtsernum");
    }

    void channel_attributes(int ch) {
        long t = ATVC_DEVTYPE(ch);
        const char *board = ATVC_BDNAMEP(ch);
        say("  channel %s: %s (device type 0x%lx), channel %ld of board %s, state %ld, ring count %ld", name_of(ch),
            type_name(t), t, ATVC_CHNUM(ch), board ? board : "?", ATVC_STATE(ch), ATVC_RINGCNT(ch));
    }

    // Opens the board and every channel it names; descriptors appended.
    bool open_board(const std::string &name, std::vector<int> &devs) {
        // A board that does not open has no device to ask for its last error, so the reason is
        // taken from errno. The same holds for the channels below.
        int bd = vc_open(name.c_str(), 0);
        if (bd < 0) {
            say("vc_open(%s) failed: errno %d (%s)", name.c_str(), errno, std::strerror(errno));
            ++failures;
            return false;
        }
        say("vc_open(%s): descriptor %d", name.c_str(), bd);
        // The board is appended before its channels. kvrn_voice_demo_run() relies on this order to
        // find the first channel and to close channels before their board.
        devs.push_back(bd);
        board_attributes(bd);
        long n = ATVC_NUMCHAN(bd);
        char **names = ATVC_CHNAMES(bd);
        // Four limits guard the name table: it may be null, it ends at the channel count or at
        // VC_MAXCHNAMES, and a null entry stops the loop.
        for (long i = 0; names && i < n && i < VC_MAXCHNAMES && names[i]; ++i) {
            int ch = vc_open(names[i], 0);
            if (ch < 0) {
                say("  vc_open(%s) failed: errno %d (%s)", names[i], errno, std::strerror(errno));
                ++failures;
                // One channel that fails is counted and skipped, and the board still counts as
                // opened, even with no channel at all.
                continue;
            }
            say("  vc_open(%s): descriptor %d", names[i], ch);
            devs.push_back(ch);
            channel_attributes(ch);
        }
        return true;
    }

    void line_status(int ch) {
        unsigned int lstat = 0;
        // failed() returns void, so "return failed(...)" reports and leaves in one statement, here
        // and in the methods below.
        if (vc_getlstat(ch, &lstat) != 0)
            return failed(ch, "vc_getlstat");
        // The hook state is asked for separately and printed beside the one decoded from the
        // status bit, so that a disagreement shows. It is not counted as a failure.
        long hook = ATVC_HOOKST(ch);
        say("  vc_getlstat(%s): line status 0x%02x, %s; hook state %ld (%s)", name_of(ch), lstat,
            (lstat & kLineOnHookBit) ? "on hook" : "off hook", hook,
            hook == KV_ONHOOK        ? "on hook"
                : hook == KV_OFFHOOK ? "off hook"
                                     : "unknown");
    }

    void sync_wink(int ch) {
        auto t0 = std::chrono::steady_clock::now();
        if (vc_wink(ch, 0) != 0)
            return failed(ch, "vc_wink (synchronous)");
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        say("  vc_wink(%s) synchronous: done in %.1f ms, state %ld", name_of(ch), ms, ATVC_STATE(ch));
    }

    // The completion of an asynchronous wink is event VCEV_WINK on the
    // channel; while it runs, a second wink finds the channel busy.
    void async_wink(int ch) {
        // With EV_ASYNC a zero result means only that the wink has started; whether it completed
        // is learnt from the event further down.
        if (vc_wink(ch, EV_ASYNC) != 0)
            return failed(ch, "vc_wink (asynchronous)");
        say("  vc_wink(%s, EV_ASYNC): started, state %ld", name_of(ch), ATVC_STATE(ch));
        errno = 0;
        // This call must follow at once, while the first wink is still running. Moved behind the
        // wait loop, it would find the channel idle and succeed.
        if (vc_wink(ch, 0) == 0) {
            say("  a second wink while the first runs succeeded: the channel should have been busy");
            ++failures;
        } else {
            say("  a second wink while the first runs: refused, last error %ld (%s)", ATDV_LASTERR(ch), text(ch));
            // Being refused is not enough: the error has to be the busy one, or the refusal had
            // another cause and counts as a failure.
            if (ATDV_LASTERR(ch) != EVC_BUSY)
                ++failures;
        }
        auto t0 = std::chrono::steady_clock::now();
        long left = kAsyncWaitMs;
        for (;;) {
            // What the wait returns becomes the limit of the next one, so all rounds share the
            // first 5000 ms. If an unrelated event left 4200, the next round waits at most 4200. A
            // negative value means that the time ran out.
            left = kq_waitevt(left);
            if (left < 0) {
                say("  no wink completion within %ld ms", kAsyncWaitMs);
                ++failures;
                return;
            }
            // Both the device and the type must match, since the event queue may also deliver
            // events of other open devices. Those are printed and passed over.
            if (kq_getevtdev() == ch && kq_getevttype() == VCEV_WINK)
                break;
            say("  (event %ld on descriptor %ld while waiting)", kq_getevttype(), kq_getevtdev());
        }
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Read the event before any other voice call: a synchronous call
        // waits for its own event and leaves none current.
        long type = kq_getevttype(), err = kq_getevterr();
        say("  kq_waitevt: event %ld (wink done) on %s after %.1f ms, error %ld, state %ld", type, name_of(ch), ms, err,
            ATVC_STATE(ch));
    }

    void ring_count(int ch) {
        // A valid count is set first, so that the refused call below has a known value, 3, to
        // leave untouched.
        if (vc_set_ringcnt(ch, kRingCount) != 0)
            return failed(ch, "vc_set_ringcnt");
        say("  vc_set_ringcnt(%s, %u): ring count now %ld", name_of(ch), kRingCount, ATVC_RINGCNT(ch));
        // 70000 does not fit in 16 bits and would be cut to 4464 (70000 - 65536). The refusal
        // shows that the value is checked before it is stored.
        if (vc_set_ringcnt(ch, kRefusedRingCount) == 0) {
            say("  vc_set_ringcnt(%s, %u) succeeded: the driver should have refused it", name_of(ch),
                kRefusedRingCount);
            ++failures;
            return;
        }
        // The error is saved before the attribute calls in the printout, and the check below uses
        // the saved value.
        long err = ATDV_LASTERR(ch);
        say("  vc_set_ringcnt(%s, %u): refused, last error %ld (%s), ring count stays %ld", name_of(ch),
            kRefusedRingCount, err, text(ch), ATVC_RINGCNT(ch));
        if (err != EVC_BADPARM)
            ++failures;
    }

    void second_open(int ch) {
        // The name is copied into a string, so it does not depend on the library's own storage
        // during the second open.
        const std::string name = name_of(ch);
        // Cleared so that a value left by an earlier call cannot be taken for the reason of this
        // refusal.
        errno = 0;
        int again = vc_open(name.c_str(), 0);
        if (again >= 0) {
            say("  a second vc_open(%s) succeeded (descriptor %d): it should be busy", name.c_str(), again);
            // A descriptor that should not have been given is closed at once, because it is not in
            // the caller's list and would upset the final count of open devices.
            vc_close(again);
            ++failures;
            return;
        }
        say("  a second vc_open(%s): refused, errno %d (%s)", name.c_str(), errno, std::strerror(errno));
        if (errno != EBUSY)
            ++failures;
    }

    // The order matters in two places: the communication test comes first to show that the channel
    // responds, and async_wink() uses up its completion event before the following steps run. A
    // failed step does not stop the others.
    void exercise(int ch) {
        say("channel %s at work:", name_of(ch));
        if (vc_comtest(ch) == 0)
            say("  vc_comtest(%s): the channel answers", name_of(ch));
        else
            failed(ch, "vc_comtest");
        line_status(ch);
        sync_wink(ch);
        async_wink(ch);
        ring_count(ch);
        second_open(ch);
    }

    // A wink is for channels: on a board it is a parameter error.
    void wink_on_board(int bd) {
        // The first channel has already winked by now, so a refusal here points to the kind of
        // device and not to the wink command itself.
        if (vc_wink(bd, 0) == 0) {
            say("  vc_wink on board %s succeeded: a board has no line", name_of(bd));
            ++failures;
            return;
        }
        say("  vc_wink(%s) on a board: refused, last error %ld (%s)", name_of(bd), ATDV_LASTERR(bd), text(bd));
        if (ATDV_LASTERR(bd) != EVC_BADPARM)
            ++failures;
    }
};

}  // namespace

int kvrn_voice_demo_run(const std::vector<std::string> &boards, std::FILE *out) {
    Voice v{out};
    std::vector<int> devs;
    int first_board = -1, first_channel = -1;
    for (const auto &b : boards) {
        // The index at which this board will land. If the first board brings two channels, it
        // takes 0 and they take 1 and 2, and the next board starts at 3.
        size_t before = devs.size();
        if (!v.open_board(b, devs))
            continue;
        // Only the first board that opens supplies the channel to exercise. Later boards are
        // opened, described and closed, but not put to work.
        if (first_board < 0) {
            first_board = devs[before];
            if (devs.size() > before + 1)
                first_channel = devs[before + 1];
        }
    }
    if (first_channel > 0) {
        v.exercise(first_channel);
        v.wink_on_board(first_board);
    } else {
        // With no channel none of the checks can run, so this counts as a failure and the step
        // cannot pass by doing nothing.
        v.say("no voice channel opened: nothing to exercise");
        ++v.failures;
    }
    v.say("closing %zu voice devices", devs.size());
    // Backwards through the list, each board's channels are closed before the board itself.
    for (auto it = devs.rbegin(); it != devs.rend(); ++it) {
        // The name is fetched and copied before the close, since afterwards the descriptor may no
        // longer lead to it.
        std::string name = Voice::name_of(*it);
        if (vc_close(*it) != 0) {
            v.say("  vc_close(%s) failed: errno %d (%s)", name.c_str(), errno, std::strerror(errno));
            ++v.failures;
        }
    }
    // The library's own count confirms the closes: anything other than 0 means that a device was
    // left open, even if every vc_close reported success.
    v.say("all closed; voice devices still open in this process: %d", vc_gblctl.vc_opencnt);
    if (vc_gblctl.vc_opencnt != 0)
        ++v.failures;
    v.say("voice step %s (%d failure%s)", v.failures ? "FAILED" : "done", v.failures, v.failures == 1 ? "" : "s");
    return v.failures ? 1 : 0;
}

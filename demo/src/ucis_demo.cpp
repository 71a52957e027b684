// The main job's generic call-control step (see ucis_demo.h). The core's
// side runs on this thread; the adapter's events arrive on the event
// runtime's thread, where ccgen keeps them.
#include "ucis_demo.h"

#include <chrono>
#include <cstring>

#include "ccgen.h"
#include "cclib.h"
#include "say.h"
#include "ucis_names.h"

namespace {

// Passed as the mode of the wait, accept and answer calls. Their outcome is then looked for among
// the events, while the drop passes 0 and is judged by its return value.
constexpr unsigned kAsync = 0x8000;
constexpr int UCEV_ANSWERED = 0x802, UCEV_OFFERED = 0x824;
constexpr long kWaitMs = 5000;

// Words of the adapter's tables, called as the core calls them.
template <typename F> F word(UC_FUNC *tbl, int w) { return reinterpret_cast<F>(tbl[w]); }

// The library table serves only to open the line. That open fills in dev and the line's own table,
// through which all later calls on the line go.
struct Line {
    UC_FUNC *cclib = nullptr;
    UC_FUNC *fn = nullptr;  // the line device's table
    int dev = -1;
};

// Returns 1 so that a caller can either add it to its failure count or return it as its own
// result.
int failed(std::FILE *out, const char *what) {
    kvrn_say(out, "  %s: failed, ISDN error 0x%X", what, static_cast<unsigned>(cc_geterror()));
    return 1;
}

// Waits until the core received an event of code after the first `from`;
// its index, or -1.
int await_code(int code, int from) {
    // One fixed end time covers the whole wait, so unrelated events that arrive meanwhile do not
    // extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // The search starts at index `from` itself, among events already stored, so one that arrived
    // before this call is still found.
    for (int seen = from;;) {
        CcgenEvent e;
        for (; ccgen_event(seen, &e) == 0; ++seen)
            if (e.info.uc_evt == code)
                return seen;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return -1;
        // Sleeps until at least one event beyond those examined is there, or the time is up. The
        // loop then looks once more before it gives up.
        ccgen_wait_events(seen + 1, static_cast<long>(left));
    }
}

// Calls a synchronous word and says how long it took.
template <typename F> int timed(std::FILE *out, const char *what, F call) {
    // The steady clock is not moved by changes to the system time, so the duration cannot jump.
    auto t0 = std::chrono::steady_clock::now();
    int r = call();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    if (r != 0)
        return failed(out, what);
    kvrn_say(out, "  %s: done in %s", what, ms < 1000 ? "under a second" : "a second or more");
    return 0;
}

// Reads the far end's lines up to one that starts with want (or its end).
void relay_far_end(std::FILE *far, std::FILE *out, const char *want) {
    // A line longer than 255 characters arrives in pieces, each printed as a line of its own.
    char line[256];
    while (std::fgets(line, sizeof line, far)) {
        line[std::strcspn(line, "\n")] = '\0';
        kvrn_say(out, "  %s", line);
        // With a null want nothing matches and the reading goes on to the end of the stream.
        if (want && std::strncmp(line, want, std::strlen(want)) == 0)
            return;
    }
}

// The call: offered, answered, dropped synchronously and released; the
// number of failed steps.
int answer(const Line &l, const UcisDemoArgs &a, std::FILE *out) {
    // The line must be waiting before the far end is started, since its call may come at once.
    CRN waiting = 0;
    if (word<int (*)(int, CRN *, void *, int, unsigned)>(l.fn, 39)(l.dev, &waiting, nullptr, -1, kAsync) != 0)
        return failed(out, "ucis_WaitCall");
    std::string cmd = a.far_end + " " + a.far_line + " " + a.number;
    std::FILE *far = popen(cmd.c_str(), "r");
    if (!far)
        return failed(out, "the far end");
    kvrn_say(out, "  the far end calls %s from %s", a.number.c_str(), a.far_line.c_str());
    int failures = 0;
    // Index 0 is right because the caller cleared the event list just before. The index found is
    // kept as the starting point for the next wait.
    int at = await_code(UCEV_OFFERED, 0);
    CcgenEvent offered{};
    if (at < 0 || ccgen_event(at, &offered) != 0) {
        ++failures;
        kvrn_say(out, "  no call was offered");
    } else {
        int crn = offered.info.crn;
        char dnis[64] = "";
        word<int (*)(int, int, char *)>(l.fn, 12)(l.dev, crn, dnis);
        kvrn_say(out, "  offered for %s: accepted and answered through the line's table", dnis);
        if (word<int (*)(int, int, int, unsigned)>(l.fn, 1)(l.dev, crn, 0, kAsync) != 0)
            failures += failed(out, "ucis_AcceptCall");
        if (word<int (*)(int, int, int, unsigned)>(l.fn, 2)(l.dev, crn, 0, kAsync) != 0)
            failures += failed(out, "ucis_AnswerCall");
        // Searching from the offered event onwards keeps the order: an answer counts only if it
        // was stored after the offer.
        if (await_code(UCEV_ANSWERED, at) < 0)
            failures += failed(out, "the answer");
        // The drop is held back until the far end reports its connection or closes its output.
        // Dropping earlier could end the call before the far end had seen it connect.
        relay_far_end(far, out, "far end: connected");
        // The arguments are bound in a lambda, so timed() can measure calls of different
        // signatures in the same way.
        failures += timed(out, "ucis_DropCall in mode 0",
                          [&] { return word<int (*)(int, int, int, unsigned)>(l.fn, 8)(l.dev, crn, 16, 0); });
        failures += timed(out, "ucis_ReleaseCall", [&] { return word<int (*)(int, int)>(l.fn, 23)(l.dev, crn); });
    }
    // The rest is read to its end before pclose, because a far end still writing to a closed pipe
    // could be killed by SIGPIPE and be counted as failed.
    relay_far_end(far, out, nullptr);
    // pclose waits for the program and gives its exit status, so a far end that reports failure
    // adds one here.
    if (pclose(far) != 0) {
        ++failures;
        kvrn_say(out, "  the far end failed");
    }
    return failures;
}

void show_events(std::FILE *out) {
    // The count is taken once, so events that arrive during the printing are left out and the
    // heading agrees with the lines below it.
    int n = ccgen_event_count();
    kvrn_say(out, "  the core received %d generic events:", n);
    for (int i = 0; i < n; ++i) {
        CcgenEvent e;
        ccgen_event(i, &e);
        const char *name = kvrn_ucev_name(e.info.uc_evt);
        kvrn_say(out, "    %s (0x%X): line device %d, call reference 0x%X, %d data bytes", name ? name : "unnamed",
                 static_cast<unsigned>(e.info.uc_evt), e.info.linedev, static_cast<unsigned>(e.info.crn),
                 e.info.datasize);
    }
}

}  // namespace

int kvrn_ucis_demo_run(const UcisDemoArgs &a, std::FILE *out) {
    if (ccgen_load(a.adapter.c_str()) != 0) {
        kvrn_say(out, "  loading the adapter failed: %s", ccgen_dlerror());
        return 1;
    }
    UCStartEntry entry{const_cast<char *>("UC_ISDN_LIB"), nullptr};
    UCStartList list{1, &entry};
    int started = ccgen_start(&list, CCGEN_LIBID);
    Line l;
    l.cclib = ccgen_cclib();
    if (started != 0 || !l.cclib) {
        kvrn_say(out, "  is_Start failed: %d", started);
        return 1;
    }
    // Word 0 of the library table is read as a number, not called: it holds the table's version.
    kvrn_say(out, "  adapter started: library id %d, library table version %ld", CCGEN_LIBID,
             static_cast<long>(reinterpret_cast<intptr_t>(l.cclib[0])));
    // A copy is made because the open takes a writable pointer and the arguments are const.
    std::string name = a.device;
    void *tbl = nullptr;
    int zero = -1;
    if (word<int (*)(int *, char *, void **, int *, int)>(l.cclib, 13)(&l.dev, name.data(), &tbl, &zero, 0) != 0)
        return failed(out, "ucis_Open");
    l.fn = static_cast<UC_FUNC *>(tbl);
    kvrn_say(out, "  %s opened: line device %d", a.device.c_str(), l.dev);
    // Clears what the opening produced, so the indexes used in answer() start at 0 with this
    // call's events.
    ccgen_events_clear();
    int failures = answer(l, a, out);
    show_events(out);
    // The events are shown before the close, so any that the close itself brings are not listed.
    if (word<int (*)(int)>(l.fn, 6)(l.dev) != 0)
        failures += failed(out, "ucis_Close");
    kvrn_say(out, "generic call-control step done (%d failures)", failures);
    return failures ? 1 : 0;
}

// The main job's channel step: two voice channels joined through their bus
// slots, a tone played on one detected on the other, a dial on one collected
// by the other, a dial with call analysis, digits put on a line and
// collected, a stop that ends a collection.
#include "channels_demo.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "kql.h"
#include "kvsim_control.h"
#include "say.h"
#include "vcxx_internal.h"

namespace {

// Takes two voice channels, a and b, through a fixed script on one thread and counts what did not
// come out as expected. Most steps make a act and check what b heard, which is possible because
// join() has crossed their bus slots first. Where b must already be collecting, its request is
// started with EV_ASYNC, the other call is made, and next_event() then takes b's completion event
// from the queue. The order of steps matters: call_analysis() leaves digits in b's buffer that
// stop() expects to find.
constexpr int kToneId = 300;  // b's template: 1000 Hz +/- 50
constexpr unsigned short kToneHz = 1000, kToneUnits = 30;  // 300 ms
constexpr long kWaitMs = 5000;  // scaled by the runtime
constexpr unsigned short kCountTerm = 1, kMaxTimeTerm = 6, kDigitTerm = 7;
constexpr unsigned short kMaxTimeUnits = 1000;  // 10 s

// Device handles stay -1 until opened. The steps after join() return nothing: a bad result raises
// failures and the script goes on to the next step, so one run can show several faults. The final
// count decides the exit code.
struct Channels {
    std::FILE *out;
    int a = -1, b = -1;
    int failures = 0;

    static const char *name_of(int dev) {
        const char *n = ATDV_NAMEP(dev);
        return n ? n : "?";
    }
    // Call this right after the call that failed, with the same device: it reads the device's last
    // error and errno, which a later call may replace.
    void failed(int dev, const char *what) {
        const char *t = ATDV_ERRMSGP(dev);
        kvrn_say(out, "  %s failed: last error %ld (%s), errno %d (%s)", what, ATDV_LASTERR(dev), t ? t : "no text",
                 errno, std::strerror(errno));
        ++failures;
    }
    void expect(bool ok, const char *what) {
        if (!ok) {
            kvrn_say(out, "  unexpected: %s", what);
            ++failures;
        }
    }

    int slot_of(int dev) {
        int s = -1;
        // The structure holds a count of 1 and a pointer to s, so the library stores the slot
        // number straight into s. Slot 0 counts as valid, which is why join() tests for a negative
        // number.
        SC_TSINFO ts{1, &s};
        if (vc_getxmitslot(dev, &ts) != 0) {
            failed(dev, "vc_getxmitslot");
            return -1;
        }
        return s;
    }

    // The slots are crossed: b listens to the slot a transmits on and a to b's. When this returns
    // false the caller skips the whole script, since b would hear nothing of what a sends.
    bool join() {
        int sa = slot_of(a), sb = slot_of(b);
        if (sa < 0 || sb < 0)
            return false;
        SC_TSINFO to_a{1, &sa}, to_b{1, &sb};
        if (vc_listen(b, &to_a) != 0 || vc_listen(a, &to_b) != 0) {
            failed(b, "vc_listen");
            return false;
        }
        kvrn_say(out, "  %s transmits on slot %d, %s on slot %d; each listens to the other", name_of(a), sa, name_of(b),
                 sb);
        return true;
    }

    // The next event of dev (others are passed over); its type, 0 for none.
    long next_event(int dev, unsigned *cst = nullptr, unsigned *cst_data = nullptr) {
        long left = kWaitMs;
        // What the wait returns is used as the timeout of the next wait, so passing over events of
        // other devices does not start the full kWaitMs again. A negative value ends the loop and
        // gives 0.
        while ((left = kq_waitevt(left)) >= 0) {
            long d = kq_getevtdev(), type = kq_getevttype();
            // Pass both output pointers or neither, as cst alone is tested. The length is checked
            // before the data is read as a VC_CST, and the fields are copied out here because the
            // data belongs to the current event, which is removed just below.
            if (cst && type == VCEV_CST && kq_getevtlen() >= 4) {
                const VC_CST *c = static_cast<const VC_CST *>(kq_getevtdatap());
                *cst = c->cst_event;
                *cst_data = c->cst_data;
            }
            // Removed before the device is compared, so an event that is passed over does not come
            // up again in the next wait.
            _kq_remevt();
            if (d == dev)
                return type;
        }
        return 0;
    }

    // The template must be built and added to b before a plays, or b would have nothing to match
    // the tone against. Both events are taken from the queue after vc_playtone has returned.
    void tone() {
        if (vc_bldst(kToneId, kToneHz, 50, 2) != 0 || vc_addtone(b, 'x', 1) != 0)
            return failed(b, "vc_addtone");
        kvrn_say(out, "  %s: template %d for %u Hz, tone-on and tone-off events enabled", name_of(b), kToneId, kToneHz);
        TN_GEN t;
        vc_bldtngen(&t, kToneHz, 0, -10, 0, kToneUnits);
        if (vc_playtone(a, &t, nullptr, 0) != 0)
            return failed(a, "vc_playtone");
        kvrn_say(out, "  vc_playtone(%s, %u Hz for %u units): done", name_of(a), kToneHz, kToneUnits);
        // The events are expected in the order on, off. If tone-on were missing, the first pass
        // would take the tone-off and count a failure, and the second would run out of time with
        // type 0 and count another.
        for (unsigned want : {DE_TONEON, DE_TONEOFF}) {
            unsigned cst = 0, id = 0;
            long type = next_event(b, &cst, &id);
            kvrn_say(out, "  %s: event %ld, call status %u (%s), template %u", name_of(b), type, cst,
                     cst == DE_TONEON        ? "tone on"
                         : cst == DE_TONEOFF ? "tone off"
                                             : "?",
                     id);
            // For a tone event the second value is the id of the template that matched, so it must
            // be kToneId, 300.
            expect(type == VCEV_CST && cst == want && id == kToneId, "the template's tone event");
        }
    }

    // The digits of a finished collection and what ended it.
    void collected(int dev, const DV_DIGIT &d) {
        unsigned long mask = static_cast<unsigned long>(ATVC_TERMMSK(dev));
        kvrn_say(out, "  %s collected \"%s\": reason 0x%lx, termination %lu", name_of(dev), d.dg_value, mask,
                 kv_termno(mask));
    }

    // The collection on b is started before a dials, and EV_ASYNC lets this thread go on to
    // vc_dial meanwhile. The digits in d are looked at after the completion event has been taken,
    // since they arrive after vc_getdig has returned.
    void dial_collected() {
        // IO_CONT says that another entry follows and IO_EOT marks the last one. Whichever
        // condition is met first ends the collection: the digit '#', or 1000 units, which is 10 s.
        DV_TPT t[2] = {{IO_CONT, kDigitTerm, '#', 0, 0, 0, nullptr},
                       {IO_EOT, kMaxTimeTerm, kMaxTimeUnits, 0, 0, 0, nullptr}};
        DV_DIGIT d{};
        if (vc_getdig(b, t, &d, EV_ASYNC) != 0)
            return failed(b, "vc_getdig");
        kvrn_say(out, "  vc_getdig(%s, up to '#', EV_ASYNC): collecting, state %ld", name_of(b), ATVC_STATE(b));
        char number[] = "2580#";
        if (vc_dial(a, number, nullptr, 0) != 0)
            return failed(a, "vc_dial");
        kvrn_say(out, "  vc_dial(%s, \"%s\"): done, state %ld", name_of(a), number, ATVC_STATE(a));
        long type = next_event(b);
        expect(type == VCEV_GETDIG, "event 131 of the collection");
        collected(b, d);
        // The terminating '#' is stored with the other digits, so the whole of "2580#" is
        // compared.
        expect(std::strcmp(d.dg_value, number) == 0, "the dialled digits");
    }

    // No collection runs on b during this dial, so the seven digits stay in its buffer. stop()
    // compares against the same number, so change both together. A negative r is a failed call,
    // while other values are analysis results, of which 10 is the one expected.
    void call_analysis() {
        char number[] = "5551234";  // b hears it too
        int r = vc_dial(a, number, nullptr, VC_CALLP);
        if (r < 0)
            return failed(a, "vc_dial with call analysis");
        kvrn_say(out, "  vc_dial(%s, \"%s\", VC_CALLP): call-analysis result %d (%s)", name_of(a), number, r,
                 r == 10 ? "connected" : "not connected");
        expect(r == 10, "a connected call");
    }

    void line_digits() {
        std::string cmd = std::string("digits ") + name_of(b) + " 1234";
        std::string answer = kvsim::control(cmd);
        kvrn_say(out, "  kvsim control \"%s\": %s", cmd.c_str(), answer.c_str());
        DV_TPT t{IO_EOT, kCountTerm, 4, 0, 0, 0, nullptr};
        DV_DIGIT d{};
        // Mode 0 makes this call wait for the collection itself, so there is no event to take.
        // With the four digits 1234 the printed n is 5.
        int n = vc_getdig(b, &t, &d, 0);
        if (n < 0)
            return failed(b, "vc_getdig");
        kvrn_say(out, "  vc_getdig(%s, 4 digits): returns %d, the digits plus one", name_of(b), n);
        collected(b, d);
        expect(std::strcmp(d.dg_value, "1234") == 0, "the digits of the line");
    }

    // b heard the digits of a's last dial: they wait in its digit buffer
    // for this collection, which no termination ends but the stop.
    void stop() {
        DV_DIGIT d{};
        if (vc_getdig(b, nullptr, &d, EV_ASYNC) != 0)
            return failed(b, "vc_getdig");
        // The stopped collection still reports with its ordinary VCEV_GETDIG event. What tells it
        // apart is the termination mask, 0x100, and the digits gathered up to then are still
        // delivered in d.
        if (vc_stopch(b, 0) != 0)
            return failed(b, "vc_stopch");
        long type = next_event(b);
        kvrn_say(out, "  vc_stopch(%s) during a collection: event %ld, state %ld", name_of(b), type, ATVC_STATE(b));
        expect(type == VCEV_GETDIG && ATVC_TERMMSK(b) == 0x100, "the collection ended by the stop");
        collected(b, d);
        expect(std::strcmp(d.dg_value, "5551234") == 0, "the digits of the last dial");
    }
};

}  // namespace

int kvrn_channels_demo_run(const std::string &a, const std::string &b, std::FILE *out) {
    Channels c{out};
    c.a = vc_open(a.c_str(), 0);
    c.b = vc_open(b.c_str(), 0);
    if (c.a < 0 || c.b < 0) {
        kvrn_say(out, "vc_open(%s, %s) failed: errno %d (%s)", a.c_str(), b.c_str(), errno, std::strerror(errno));
        ++c.failures;
    } else {
        kvrn_say(out, "channels %s and %s on the bus:", a.c_str(), b.c_str());
        // Keep stop() after call_analysis() with no collection on b in between, as that would take
        // the digits stop() looks for.
        if (c.join()) {
            c.tone();
            c.dial_collected();
            c.line_digits();
            c.call_analysis();
            c.stop();
        } else {
            ++c.failures;
        }
    }
    // Reached on failure too: if one open failed, its -1 is skipped and the channel that did open
    // is still closed.
    for (int dev : {c.b, c.a})
        if (dev > 0)
            vc_close(dev);
    kvrn_say(out, "channel step %s (%d failure%s)", c.failures ? "FAILED" : "done", c.failures,
             c.failures == 1 ? "" : "s");
    return c.failures ? 1 : 0;
}

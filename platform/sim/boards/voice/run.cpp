// The running operation of a simulated voice channel and its terminations
// (see voice/run.h).
#include "voice/run.h"

#include <string>

#include "voice/sim.h"

namespace {

using voicesim::Term;

constexpr uint16_t kTermDigits = 1, kTermInterDigit = 5, kTermMaxTime = 6, kTermDigit = 7;

struct Running {
    bool on = false;
    unsigned gen = 0;  // bumped at every start and end
    voicesim::EndFn end;
    unsigned max_digits = 0;  // 0: no count
    std::string term_digits;  // any of them ends the operation
    long interdigit_ms = -1;  // -1: none
    unsigned digits = 0;  // counted so far
};

Running &op(kvsim::Device &d) { return d.state<Running>("voice.run"); }

// An inter-digit or maximum time that fires only while the same operation
// (and, for the inter-digit time, the same digit) is current.
void arm(kvsim::Driver &drv, kvsim::Device &d, long ms, uint16_t reason, unsigned digits_then) {
    uint32_t h = d.handle;
    unsigned gen = op(d).gen;
    bool per_digit = reason == voicesim::kReasonInterDigit;
    drv.after(ms, [&drv, h, gen, reason, per_digit, digits_then] {
        kvsim::Device *dd = drv.device(h);
        if (!dd || !voicesim::current(*dd, gen) || (per_digit && op(*dd).digits != digits_then))
            return;
        voicesim::end_running(drv, *dd, reason);
    });
}

}  // namespace

namespace voicesim {

unsigned run(kvsim::Driver &drv, kvsim::Device &d, EndFn end, unsigned max_digits) {
    // An operation the library did not end first is stopped.
    end_running(drv, d, kReasonStop);
    Running &r = op(d);
    r = Running{true, r.gen + 1, std::move(end), max_digits, {}, -1, 0};
    long max_ms = -1;
    for (const Term &t : terms(d)) {
        switch (t.termno) {
        case kTermDigits:
            if (t.length && (r.max_digits == 0 || t.length < r.max_digits))
                r.max_digits = t.length;
            break;
        case kTermInterDigit: r.interdigit_ms = t.length * kUnitMs; break;
        case kTermMaxTime: max_ms = t.length * kUnitMs; break;
        case kTermDigit:
            if (t.length > 0 && t.length < 0x80)
                r.term_digits += static_cast<char>(t.length);
            break;
        default: break;  // not evaluated by the simulated board
        }
    }
    terms(d).clear();  // kept for this operation only
    unsigned gen = r.gen;
    if (max_ms >= 0)
        arm(drv, d, max_ms, kReasonMaxTime, 0);
    return gen;
}

bool current(kvsim::Device &d, unsigned gen) { return op(d).on && op(d).gen == gen; }

bool running(kvsim::Device &d) { return op(d).on; }

bool end_running(kvsim::Driver &drv, kvsim::Device &d, uint16_t reason) {
    Running &r = op(d);
    if (!r.on)
        return false;
    EndFn end = std::move(r.end);
    unsigned digits = r.digits;
    r.on = false;
    r.end = nullptr;
    ++r.gen;
    if (end)
        end(drv, d, reason, digits);
    return true;
}

void count_digit(kvsim::Driver &drv, kvsim::Device &d, char digit) {
    Running &r = op(d);
    if (!r.on)
        return;
    ++r.digits;
    uint16_t reason = 0;
    if (r.max_digits && r.digits >= r.max_digits)
        reason |= kReasonDigits;
    if (r.term_digits.find(digit) != std::string::npos)
        reason |= kReasonTermDigit;
    if (reason) {
        end_running(drv, d, reason);
        return;
    }
    if (r.interdigit_ms >= 0)
        arm(drv, d, r.interdigit_ms, kReasonInterDigit, r.digits);
}

}  // namespace voicesim

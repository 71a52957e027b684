// The main job's ISDN call step (see isdn_call_demo.h).
#include "isdn_call_demo.h"

#include <sys/stat.h>

#include "ccbri.h"
#include "cclib.h"
#include "kql.h"
#include "say.h"

namespace {

// Plays both ends of one ISDN call from a single thread, with the calling line's D channel traced
// around it. The run function opens both lines, starts the trace, lets call() go through the call,
// then waits for the trace file to close and closes the lines. Inside call(), requests that must
// overlap are made asynchronously, and await() takes their events from the queue shared by both
// lines. Failed steps are added up, and any failure makes the result 1.
constexpr unsigned kAsync = 0x8000;
const char kNumber[] = "5551234";

// Reports a failed call with the library's error and its text; 1.
int failed(std::FILE *out, const char *what, int ld) {
    int err = cc_geterror();
    char *text = nullptr;
    cc_ResultMsg(ld, err, &text);
    kvrn_say(out, "  %s: failed, error 0x%X (%s)", what, static_cast<unsigned>(err), text ? text : "?");
    return 1;
}

// Takes events until one of type comes for dev; its error, or -1 when none
// came in time.
long await(int dev, long type) {
    // Events of another type or line are dropped, so waits must follow the order in which the
    // events come. The 5000 applies to each wait anew, not to the whole search. Callers compare
    // with 0, which catches both an event carrying an error and the -1 of a timeout.
    while (kq_waitevt(5000) != -1) {
        long t = kq_getevttype(), err = kq_getevterr();
        int d = kq_getevtdev();
        _kq_remevt();
        if (d == dev && t == type)
            return err;
    }
    return -1;
}

// The call itself; the number of failed steps.
int call(int a, int b, const std::string &calling, const std::string &called, std::FILE *out) {
    CRN in = 0, outgoing = 0;
    // The called line must be waiting before the other one dials. Both requests use kAsync because
    // a blocking one would keep this thread from serving the other end.
    if (cc_WaitCall(b, &in, nullptr, -1, kAsync) != 0)
        return failed(out, "cc_WaitCall", b);
    if (cc_MakeCall(a, &outgoing, const_cast<char *>(kNumber), nullptr, 0, kAsync) != 0)
        return failed(out, "cc_MakeCall", a);
    if (await(b, CCEV_OFFERED) != 0)
        return failed(out, "the offered call", b);
    char dnis[64] = "";
    cc_GetDNIS(in, dnis);
    kvrn_say(out, "  %s calls %s: offered on %s for %s", calling.c_str(), kNumber, called.c_str(), dnis);
    if (cc_AcceptCall(in, 0, 0) != 0)
        return failed(out, "cc_AcceptCall", b);
    if (cc_AnswerCall(in, 0, 0) != 0)
        return failed(out, "cc_AnswerCall", b);
    if (await(a, CCEV_CONNECTED) != 0)
        return failed(out, "the connect", a);
    kvrn_say(out, "  %s answered: %s connected", called.c_str(), calling.c_str());
    // Up to here a failure returns at once. From the connect on, failures are added up instead, so
    // that both ends are still dropped and released.
    int failures = 0;
    if (cc_DropCall(outgoing, 16, 0) != 0)
        failures += failed(out, "cc_DropCall", a);
    long cause = await(b, CCEV_DISCONNECTED);
    kvrn_say(out, "  %s dropped: %s disconnected, error 0x%lX", calling.c_str(), called.c_str(),
             static_cast<unsigned long>(cause));
    // The called side drops after the wait for its disconnect event, and the two references are
    // released after both drops.
    if (cc_DropCall(in, 16, 0) != 0)
        failures += failed(out, "cc_DropCall", b);
    if (cc_ReleaseCall(outgoing) != 0)
        failures += failed(out, "cc_ReleaseCall", a);
    if (cc_ReleaseCall(in) != 0)
        failures += failed(out, "cc_ReleaseCall", b);
    if (!failures)
        kvrn_say(out, "  both sides released the call");
    return failures;
}

}  // namespace

int kvrn_isdn_call_demo_run(const std::string &calling, const std::string &called, const std::string &trace_file,
                            std::FILE *out) {
    int a = -1, b = -1;
    if (cc_Open(&a, const_cast<char *>(calling.c_str()), 0) != 0)
        return failed(out, "cc_Open", a);
    if (cc_Open(&b, const_cast<char *>(called.c_str()), 0) != 0) {
        cc_Close(a);
        return failed(out, "cc_Open", b);
    }
    int failures = 0;
    // cc_StartTrace takes a writable char pointer, so it gets a copy of the const name.
    std::string name = trace_file;
    // Started before the call so that its setup is in the file. A trace that does not start counts
    // as a failure, but the call is still made.
    bool traced = cc_StartTrace(a, name.data()) == 0;
    if (!traced)
        failures += failed(out, "cc_StartTrace", a);
    failures += call(a, b, calling, called, out);
    if (traced) {
        if (cc_StopTrace(a) != 0)
            failures += failed(out, "cc_StopTrace", a);
        // The board's last report after the stop closes the file.
        for (int i = 0; i < 100 && _is_trace_fh_ != -1; ++i)
            if (kq_waitevt(50) != -1)
                _kq_remevt();
        struct stat st {};
        // The size is read once the handle shows the file closed, so the printed number is the
        // complete trace.
        if (_is_trace_fh_ == -1 && ::stat(trace_file.c_str(), &st) == 0) {
            kvrn_say(out, "  trace of %s's D channel: %lld bytes in %s", calling.c_str(),
                     static_cast<long long>(st.st_size), trace_file.c_str());
        } else {
            kvrn_say(out, "  the trace file %s was not completed", trace_file.c_str());
            ++failures;
        }
    }
    for (int ld : {a, b})
        if (cc_Close(ld) != 0)
            ++failures;
    kvrn_say(out, "ISDN call step done (%d failures)", failures);
    return failures ? 1 : 0;
}

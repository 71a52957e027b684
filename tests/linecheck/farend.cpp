// The far end of linecheck's tests: drives the lines of one looped ISDN
// board (tkiB2 unless the command line names another) through libtki on
// commands read from standard input, one reply line each on standard output.
// Call events are taken between commands and while a command waits.
//
//   call N ANI DNIS [IEHEX]  places a call from line N with calling number
//                            ANI ("-" for none), called number DNIS and the
//                            extra raw elements IEHEX; replies with the first
//                            of proceeding, alerting, connected, disconnected
//                            (":0xCAUSE") or taskfail, or "timeout"
//   clear N                  drops and releases line N's call: "cleared"
//   wait N                   arms line N for one call, which it answers: "armed"
//   offered N [MS]           waits up to MS (5000) milliseconds for a call
//                            offered since the last report:
//                            "offered dnis=D ani=A ies=HEX", or "none"
//   events N                 what happened on line N since the last report:
//                            "events NAME[:0xERR] ...", or "events -"
//   quit                     closes the lines: "bye"
// A command that cannot be carried out replies "error TEXT".
#include <cclib.h>
#include <kql.h>
#include <tki_ntk.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "farend_lines.h"
#include "kvbytes.h"

namespace {

using farend::Line;
using farend::Lines;

constexpr long kCallWaitMs = 10000;
constexpr long kClearWaitMs = 5000;
constexpr long kOfferWaitMs = 5000;

// Hexadecimal digit pairs into bytes; false for anything else.
bool parse_hex(const std::string &text, std::vector<unsigned char> *out) {
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = kvrn::hex_digit(text[i]), lo = kvrn::hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<unsigned char>(hi << 4 | lo));
    }
    return true;
}

class FarEnd {
public:
    explicit FarEnd(std::string board) : lines_(std::move(board)) {}

    // The reply to one command line; quit set by "quit".
    std::string command(const std::string &text, bool *quit);

    Lines &lines() { return lines_; }

private:
    std::string call(Line &l, std::istringstream &in);
    std::string clear(Line &l);
    std::string wait(Line &l);
    std::string offered(Line &l, std::istringstream &in);
    std::string events(Line &l);

    Lines lines_;
};

std::string FarEnd::command(const std::string &text, bool *quit) {
    std::istringstream in(text);
    std::string verb;
    int n = 0;
    in >> verb;
    if (verb.empty())
        return "error empty command";
    if (verb == "quit") {
        *quit = true;
        return "bye";
    }
    if (!(in >> n))
        return "error usage: " + verb + " N ...";
    std::string err;
    Line *l = nullptr;
    if (verb == "call" || verb == "clear" || verb == "wait" || verb == "offered" || verb == "events")
        l = lines_.line(n, &err);
    else
        return "error unknown command " + verb;
    if (!l)
        return "error " + err;
    if (verb == "call")
        return call(*l, in);
    if (verb == "clear")
        return clear(*l);
    if (verb == "wait")
        return wait(*l);
    if (verb == "offered")
        return offered(*l, in);
    return events(*l);
}

std::string FarEnd::call(Line &l, std::istringstream &in) {
    std::string ani, dnis, iehex;
    if (!(in >> ani >> dnis))
        return "error usage: call N ANI DNIS [IEHEX]";
    in >> iehex;
    if (l.crn)
        return "error the line has a call";
    if (ani.size() >= MAKECALL_NUM_SZ || dnis.size() >= MAKECALL_NUM_SZ)
        return "error a number longer than 31 digits";
    std::vector<unsigned char> ie;
    if (!parse_hex(iehex, &ie) || ie.size() > IE_BLK_CAPACITY)
        return "error bad elements " + iehex;
    if (!ie.empty()) {
        IE_BLK blk{};
        blk.length = static_cast<short>(ie.size());
        std::memcpy(blk.data, ie.data(), ie.size());
        if (cc_SetInfoElem(l.dev, &blk) != 0)
            return "error cc_SetInfoElem " + farend::last_error();
    }
    MAKECALL_BLK mk;
    std::memset(&mk, 0xFF, sizeof mk);
    mk.usrinfo_bufp = nullptr;
    mk.nsfc_bufp = nullptr;
    if (ani != "-") {
        mk.origination_number_type = 0;
        mk.origination_number_plan = 1;
        std::strcpy(mk.origination_phone_number, ani.c_str());
    }
    CRN crn = 0;
    if (cc_MakeCall(l.dev, &crn, dnis.data(), &mk, 0, EV_ASYNC) != 0)
        return "error cc_MakeCall " + farend::last_error();
    l.crn = crn;
    const size_t from = l.events.size();
    std::string answer = "timeout";
    lines_.pump_until(
        [&] {
            for (size_t i = from; i < l.events.size(); ++i) {
                const std::string &e = l.events[i];
                for (const char *name : {"proceeding", "alerting", "connected", "disconnected", "taskfail"})
                    if (e.rfind(name, 0) == 0) {
                        answer = e;
                        return true;
                    }
            }
            return false;
        },
        kCallWaitMs);
    return answer;
}

std::string FarEnd::clear(Line &l) {
    if (!l.crn)
        return "error no call";
    std::string err;
    if (!l.dropping && !lines_.drop(l, 16, &err))
        return "error " + err;
    return lines_.pump_until([&] { return l.crn == 0; }, kClearWaitMs) ? "cleared" : "timeout";
}

std::string FarEnd::wait(Line &l) {
    if (l.armed)
        return "armed";
    if (cc_WaitCall(l.dev, &l.armed_crn, nullptr, -1, EV_ASYNC) != 0)
        return "error cc_WaitCall " + farend::last_error();
    l.armed = true;
    return "armed";
}

std::string FarEnd::offered(Line &l, std::istringstream &in) {
    long ms = kOfferWaitMs;
    in >> ms;
    if (!lines_.pump_until([&] { return l.offered; }, ms))
        return "none";
    l.offered = false;
    return "offered dnis=" + l.offer.dnis + " ani=" + l.offer.ani + " ies=" + l.offer.ies;
}

std::string FarEnd::events(Line &l) {
    lines_.pump(20);
    std::string r = "events";
    for (const std::string &e : l.events)
        r += " " + e;
    if (l.events.empty())
        r += " -";
    l.events.clear();
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    FarEnd fe(argc > 1 ? argv[1] : "tkiB2");
    std::string pending;
    bool quit = false;
    while (!quit) {
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            std::printf("%s\n", fe.command(line, &quit).c_str());
            std::fflush(stdout);
            continue;
        }
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buf[512];
            ssize_t got = ::read(0, buf, sizeof buf);
            if (got <= 0)
                break;  // the test went away
            pending.append(buf, static_cast<size_t>(got));
        }
        fe.lines().pump(0);
    }
    return 0;
}

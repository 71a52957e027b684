// The far end's lines: each line of the board it drives, opened when a
// command first names it, with its one call, what happened on it since the
// last report, and what the last call offered to it carried. Call events are
// taken here; a call that the other side clears is dropped and released.
#pragma once

#include <cclib.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace farend {

// What the last call offered to a line carried.
struct Offer {
    std::string dnis, ani;
    std::string ies;  // the raw elements of the set-up, upper-case hex
};

struct Line {
    int dev = -1;
    CRN crn = 0;  // 0: no call
    CRN armed_crn = 0;  // where the library puts an arriving call's CRN
    bool dropping = false;  // the call's drop is under way
    bool armed = false;  // waiting for a call, which it answers
    bool offered = false;  // an Offer arrived since the last report
    Offer offer;
    std::vector<std::string> events;  // since the last report
};

class Lines {
public:
    // Lines named board + "T" + n.
    explicit Lines(std::string board) : board_(std::move(board)) {}
    ~Lines();

    // Line n, opened on first use; null (and err set) when it cannot be.
    Line *line(int n, std::string *err);

    // Takes the events that arrive within ms milliseconds (at least one wait).
    void pump(long ms);
    // Pumps until done() holds or ms milliseconds pass; the last done().
    template <class F> bool pump_until(F done, long ms);

    // Starts the drop of line's call (the release follows its completion).
    bool drop(Line &l, int cause, std::string *err);

private:
    void take(long type, long err);
    Line *by_dev(long dev);
    void on_offered(Line &l, CRN crn);

    std::string board_;
    std::map<int, Line> lines_;
};

template <class F> bool Lines::pump_until(F done, long ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        pump(20);
    }
    return true;
}

// The text of the library's last error: "0xCODE text".
std::string last_error();

}  // namespace farend

// Where lines go. At the first use of the facility KVRN_TRACE is read: when it
// names a file, lines are appended to it, one write(2) per line on an O_APPEND
// descriptor so that processes sharing the file never split each other's
// lines. Tests can also capture lines in memory. With neither, the mode is 0
// and every trace call stops at one relaxed load.
//
// File line:    "HH:MM:SS.mmm [pid] module label dev text"
//               (dev is "-" for the NoClient and Message forms, "3(vcxxB1C1)"
//               for a registered client; Message lines show "-" for module
//               and label).
// Captured:     "module|dev|label|text" with the names, dev -1 without a
//               device, empty module and label for the Message form.
// The text loses its trailing line ends and its inner ones become spaces, so
// each call is one line.
#include "tlg_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace tlg {

std::atomic<int> g_mode{-1};

namespace {

std::once_flag g_decided;
int g_fd = -1;

struct Captured {
    std::mutex lock;
    std::deque<std::string> lines;  // a deque keeps handed-out texts in place
};

Captured &captured() {
    static Captured *c = new Captured;  // never destroyed: traces may come during exit
    return *c;
}

void open_trace_file() {
    const char *path = std::getenv("KVRN_TRACE");
    if (path == nullptr || *path == '\0')
        return;
    g_fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (g_fd < 0)
        std::fprintf(stderr, "libtlg: cannot open trace file %s: %s; tracing stays off\n", path, std::strerror(errno));
}

std::string clean_text(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    std::string out(text);
    for (char &c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

void write_all(int fd, const std::string &s) {
    const char *p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string file_line(const Line &l, const std::string &text) {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    ::localtime_r(&ts.tv_sec, &tm);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld [%ld] ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  ts.tv_nsec / 1000000, static_cast<long>(::getpid()));
    std::string line = stamp;
    if (l.form == Form::Message) {
        line += "- - -";
    } else {
        line += name_of(Kind::Module, l.module);
        line += ' ';
        line += name_of(Kind::Label, l.label);
        line += ' ';
        if (l.form == Form::Client) {
            line += std::to_string(l.dev);
            std::string dn = client_name(l.module, l.dev);
            if (!dn.empty())
                line += "(" + dn + ")";
        } else {
            line += '-';
        }
    }
    line += ' ';
    line += text;
    line += '\n';
    return line;
}

std::string captured_line(const Line &l, const std::string &text) {
    std::string line;
    if (l.form != Form::Message)
        line += name_of(Kind::Module, l.module);
    line += '|';
    line += std::to_string(l.form == Form::Client ? l.dev : -1);
    line += '|';
    if (l.form != Form::Message)
        line += name_of(Kind::Label, l.label);
    line += '|';
    line += text;
    return line;
}

}  // namespace

int decide_mode() {
    std::call_once(g_decided, [] {
        open_trace_file();
        int expected = -1;
        g_mode.compare_exchange_strong(expected, g_fd >= 0 ? kToFile : 0);
    });
    return g_mode.load(std::memory_order_relaxed);
}

void capture(bool on) {
    decide_mode();
    if (on)
        g_mode.fetch_or(kToCapture, std::memory_order_relaxed);
    else
        g_mode.fetch_and(~kToCapture, std::memory_order_relaxed);
}

void emit(int m, const Line &line) noexcept {
    try {
        std::string text = clean_text(line.text);
        if ((m & kToFile) && g_fd >= 0)
            write_all(g_fd, file_line(line, text));
        if (m & kToCapture) {
            std::string c = captured_line(line, text);
            Captured &cap = captured();
            std::lock_guard<std::mutex> g(cap.lock);
            cap.lines.push_back(std::move(c));
        }
    } catch (...) {
        // Out of memory: the line is dropped; tracing never stops the caller.
    }
}

}  // namespace tlg

extern "C" void TlgTestCapture(int on) { tlg::capture(on != 0); }

extern "C" int TlgTestLineCount(void) {
    tlg::Captured &c = tlg::captured();
    std::lock_guard<std::mutex> g(c.lock);
    return static_cast<int>(c.lines.size());
}

extern "C" const char *TlgTestLine(int index) {
    tlg::Captured &c = tlg::captured();
    std::lock_guard<std::mutex> g(c.lock);
    if (index < 0 || static_cast<size_t>(index) >= c.lines.size())
        return nullptr;
    return c.lines[static_cast<size_t>(index)].c_str();
}

extern "C" void TlgTestClear(void) {
    tlg::Captured &c = tlg::captured();
    std::lock_guard<std::mutex> g(c.lock);
    c.lines.clear();
}

extern "C" int TlgEnabled(void) { return tlg::mode() != 0; }

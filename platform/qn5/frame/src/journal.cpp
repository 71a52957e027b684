// The journal of a stand-in: the records of every call, in call order.
//
// Records live in a deque so that a text handed out by qn5_journal_entry stays
// where it is while later calls append; only a clear (or reset) frees them.
// A record is also appended to the file named by KVRN_QN5_JOURNAL, one whole
// line per write(2) on an O_APPEND descriptor, so lines of several processes
// and stand-ins sharing the file never interleave inside a line.
#include "frame_internal.h"
#include "qn5_standin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace qn5frame {
namespace {

struct Journal {
    std::mutex lock;
    std::deque<std::string> records;
};

Journal &journal() {
    static Journal *j = new Journal;  // never destroyed: entries may be called during exit
    return *j;
}

void append_to_file(const std::string &record) {
    const char *path = std::getenv(QN5_JOURNAL_ENV);
    if (path == nullptr || *path == '\0')
        return;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char *self = qn5_standin_name();
    std::string line = std::string(self ? self : "?") + " " + record + "\n";
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

void journal_append(std::string record) {
    // Newlines inside arguments would split the record in the file.
    for (char &c : record)
        if (c == '\n' || c == '\r')
            c = ' ';
    Journal &j = journal();
    {
        std::lock_guard<std::mutex> g(j.lock);
        j.records.push_back(record);
    }
    append_to_file(record);
}

}  // namespace qn5frame

using qn5frame::journal;

extern "C" int qn5_journal_count(void) {
    std::lock_guard<std::mutex> g(journal().lock);
    return static_cast<int>(journal().records.size());
}

extern "C" const char *qn5_journal_entry(int i) {
    std::lock_guard<std::mutex> g(journal().lock);
    auto &r = journal().records;
    if (i < 0 || static_cast<size_t>(i) >= r.size())
        return nullptr;
    return r[static_cast<size_t>(i)].c_str();
}

extern "C" int qn5_journal_calls(const char *name) {
    if (name == nullptr)
        return 0;
    std::string_view want(name);
    std::lock_guard<std::mutex> g(journal().lock);
    int n = 0;
    for (const auto &rec : journal().records)
        if (rec.size() > want.size() && rec.compare(0, want.size(), want) == 0 && rec[want.size()] == '(')
            ++n;
    return n;
}

extern "C" void qn5_journal_clear(void) {
    std::lock_guard<std::mutex> g(journal().lock);
    journal().records.clear();
}

// The stand-in of the time-slot configuration program: each run appends
// "slotplan" and its arguments as one line to the file that
// KVRN_QN5_JOURNAL names (the journal file of the stand-ins), written with
// one write on an O_APPEND descriptor so that lines of several programs do
// not interleave. Without the variable it does nothing; it always exits 0.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    const char *path = std::getenv("KVRN_QN5_JOURNAL");
    if (!path || !*path)
        return 0;
    std::string line = "slotplan";
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        for (const char *p = argv[i]; *p; ++p)
            line += (*p == '\n' || *p == '\r') ? ' ' : *p;
    }
    line += '\n';
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
    return 0;
}

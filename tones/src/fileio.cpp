// Positioned buffer I/O for the record functions and the file semaphore's
// take and release (key 150, operations undone when the process ends).
#include "fileio.h"

#include <sys/sem.h>
#include <unistd.h>

#include <cerrno>

#include "tonebank.h"

extern "C" {
struct sembuf TsfSemLock = {0, -1, SEM_UNDO};
struct sembuf TsfSemUnlock = {0, 1, SEM_UNDO};
// Copies under the other names applications know; the library uses the two above.
struct sembuf tsf_lock = {0, -1, SEM_UNDO};
struct sembuf tsf_unlock = {0, 1, SEM_UNDO};
}

namespace tonebank {

bool seek_to(int fd, off_t pos) { return lseek(fd, pos, SEEK_SET) != static_cast<off_t>(-1); }

bool read_some(int fd, unsigned char *b, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, b + got, n - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool write_all(int fd, const unsigned char *b, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = write(fd, b + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

void lock() {
    struct sembuf op = TsfSemLock;
    while (semop(ActiveFileInfo.lf_semid, &op, 1) < 0 && errno == EINTR) {
    }
}

bool unlock() {
    struct sembuf op = TsfSemUnlock;
    int r;
    while ((r = semop(ActiveFileInfo.lf_semid, &op, 1)) < 0 && errno == EINTR) {
    }
    return r == 0;
}

}  // namespace tonebank

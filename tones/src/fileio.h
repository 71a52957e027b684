// Whole-buffer reads and writes at a position, and the cross-process lock
// around one record access. A read or write fails only when the system call
// answers -1; a read that meets the end of the file leaves the rest of the
// buffer as it was.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tonebank {

bool seek_to(int fd, off_t pos);
bool read_some(int fd, unsigned char *b, std::size_t n);  // short at the end: still true
bool write_all(int fd, const unsigned char *b, std::size_t n);

// Takes the file semaphore (a failure is ignored); unlock() tells whether
// the release worked.
void lock();
bool unlock();

}  // namespace tonebank

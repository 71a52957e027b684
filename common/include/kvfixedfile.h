// The files the programs write under fixed names in shared or current
// folders (a backup, a list, a log): opened for writing without following a
// link planted at the name (O_NOFOLLOW: such a name fails with ELOOP), and,
// for a file that must be new, only where no file or link is (O_EXCL).
// Files whose path the user gives are opened as given, not through here.
//
//   int fd = kvrn::open_fixed(path, kvrn::FixedMode::Create);   // EEXIST: taken
//   FILE *f = kvrn::fopen_fixed(path, kvrn::FixedMode::Append);
//
// Header only.
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace kvrn {

enum class FixedMode {
    Replace,  // created or emptied
    Append,  // created or written at its end
    Create,  // created; an existing name (a dangling link too) fails with EEXIST
};

// A write descriptor of path, or -1 with errno.
inline int open_fixed(const char *path, FixedMode how, mode_t mode = 0666) {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    if (how == FixedMode::Replace)
        flags |= O_TRUNC;
    else if (how == FixedMode::Append)
        flags |= O_APPEND;
    else
        flags |= O_EXCL;
    return ::open(path, flags, mode);
}

// The same as a stream, or null with errno.
inline std::FILE *fopen_fixed(const char *path, FixedMode how) {
    const int fd = open_fixed(path, how);
    if (fd < 0)
        return nullptr;
    std::FILE *f = ::fdopen(fd, how == FixedMode::Append ? "a" : "w");
    if (!f) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

}  // namespace kvrn

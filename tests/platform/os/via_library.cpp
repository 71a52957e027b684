// A library that uses the STREAMS calls the way the system's libraries do: the
// program that loads it does not link libkvos itself.
#include "kvos.h"

#include <cerrno>

extern "C" int via_library_putmsg(int fd) {
    char b = 0;
    strbuf c{0, 1, &b};
    errno = 0;
    return putmsg(fd, &c, nullptr, 0) == -1 ? errno : 0;
}

extern "C" int via_library_getmsg(int fd) {
    char b[4];
    strbuf c{4, 0, b};
    int flags = 0;
    errno = 0;
    return getmsg(fd, &c, nullptr, &flags) == -1 ? errno : 0;
}

// Reply destinations: a place and its size, guarded by a small lock, so a
// reply decoded on the runtime's thread after its caller gave up writes
// nothing and a reply never writes past the place.
#include <cstring>

#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

void dest_set(Dest &d, void *ptr, std::size_t size) {
    std::lock_guard<std::mutex> g(d.lock);
    d.ptr = ptr;
    d.size = ptr ? size : 0;
}

void dest_clear(Dest &d) { dest_set(d, nullptr, 0); }

bool dest_isset(Dest &d) {
    std::lock_guard<std::mutex> g(d.lock);
    return d.ptr != nullptr;
}

bool dest_store(Dest &d, std::size_t off, const void *src, std::size_t len) {
    std::lock_guard<std::mutex> g(d.lock);
    if (!d.ptr)
        return false;
    if (off >= d.size)
        return true;
    if (len > d.size - off)
        len = d.size - off;
    if (len && src)
        std::memcpy(static_cast<unsigned char *>(d.ptr) + off, src, len);
    return true;
}

}  // namespace kvrn::drvmsg

namespace kvrn::drvmsg {

std::size_t dest_load(Dest &d, std::size_t off, void *dst, std::size_t len) {
    std::lock_guard<std::mutex> g(d.lock);
    if (!d.ptr || off >= d.size)
        return 0;
    if (len > d.size - off)
        len = d.size - off;
    std::memcpy(dst, static_cast<const unsigned char *>(d.ptr) + off, len);
    return len;
}

}  // namespace kvrn::drvmsg

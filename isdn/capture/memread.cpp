// Reads board memory through the generic driver configuration node: the
// read block names the memory, the device, the offset and the count, and the
// driver fills the bytes after its header. One I_STR request per read.
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "ccbri.h"
#include "kvbytes.h"
#include "kvos.h"

extern "C" {

int gn_errno = 0;

int is_debug(char *memname, void *blockp, unsigned int size) {
    if (!memname || !blockp || size < SRAM_DATA) {
        gn_errno = EINVAL;
        return -1;
    }
    auto *blk = static_cast<unsigned char *>(blockp);
    // The name is cut to 7 characters in the block, never in the caller's
    // string (which may be a constant).
    std::memset(blk + SRAM_NAME, 0, SRAM_SIZE - SRAM_NAME);
    std::memcpy(blk + SRAM_NAME, memname, strnlen(memname, 7));
    kvrn::put_u32le(blk, SRAM_SIZE, size);
    int fd = kv_open("/dev/d_gn_cnfg", O_RDWR);
    if (fd == -1) {
        gn_errno = GN_NODE_MISSING;
        return -1;
    }
    struct strioctl io {};
    io.ic_cmd = GN_READMEM;
    io.ic_timout = 0;
    io.ic_len = static_cast<int>(size);
    io.ic_dp = static_cast<char *>(blockp);
    errno = 0;
    int r = kv_ioctl(fd, I_STR, &io);
    // The driver's answer is the result; a request that never reached it
    // gives -1 and its errno.
    gn_errno = (r == -1 && errno != 0) ? errno : r;
    kv_close(fd);
    return gn_errno == 0 ? 0 : -1;
}
}

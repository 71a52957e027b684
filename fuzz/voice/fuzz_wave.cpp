// Arbitrary WAVE files through the play acceptance and the append acceptance,
// served both as a file descriptor and through user I/O over the input. The
// first byte picks the entry's offset, length and the record's format.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "vcxx_internal.h"

namespace {

// The input after its first byte, with the one read position that u_read and u_seek share; accept
// sets g_pos back to 0 before each setup call.
const uint8_t *g_data;
size_t g_size;
long g_pos;

int u_read(int, char *buf, unsigned n) {
    // u_seek refuses only negative positions, so g_pos may lie past the end; that reads as end of
    // file, and the subtraction below cannot wrap.
    if (g_pos < 0 || static_cast<size_t>(g_pos) >= g_size)
        return 0;
    size_t k = std::min<size_t>(n, g_size - static_cast<size_t>(g_pos));
    std::memcpy(buf, g_data + g_pos, k);
    g_pos += static_cast<long>(k);
    return static_cast<int>(k);
}
int u_write(int, char *, unsigned n) { return static_cast<int>(n); }
long u_seek(int, long off, int whence) {
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? g_pos : static_cast<long>(g_size);
    if (base + off < 0)
        return -1;
    g_pos = base + off;
    return g_pos;
}

VC_UIO g_uio = {u_read, u_write, u_seek};

void accept(int fd, unsigned short userio, uint8_t pick) {
    VC_EXTATTR attr{};
    attr.devuio = g_uio;
    attr.lpDeviceIOFunctions = &attr.devuio;
    VC_DEVSTRUCT dev{};
    dev.dv_extattr = &attr;
    dev.dv_handle = VC_MAX_DEVICES - 1;
    VC_IOTT e{};
    e.io_fhandle = fd;
    e.io_type = static_cast<unsigned short>(IO_CHAIN_LAST | userio | ((pick & 1) ? IO_WAVEAPPEND : 0));
    // With pick 0x14, bit 1 is clear, so the offset is 5 * 7 = 35 and the length below is 20 * 3 =
    // 60.
    e.io_offset = (pick & 2) ? 0xFFFFFFFFu : (pick >> 2) * 7u;
    e.io_length = (pick & 0x40) ? -1 : pick * 3;
    VC_XPB user{FILE_FORMAT_WAVE, 8, DRT_11KHZ, 8, 0}, drv{};
    int err = 0;
    g_pos = 0;
    VcPlayIottSetup(&dev, &e, &user, &drv, &err);
    static const unsigned short kCodings[] = {7, 3, 8, 1, 13, 5};
    VC_XPB rec{FILE_FORMAT_WAVE, kCodings[pick % 6], (pick & 0x80) ? 64u : 48u,
               static_cast<unsigned short>((pick & 8) ? 4 : 8), 0};
    // Copied after the play setup, so any change that call made to e carries over; append is now
    // set whatever bit 0 of pick was.
    VC_IOTT a = e;
    a.io_type |= IO_WAVEAPPEND;
    g_pos = 0;
    VcRecordIottSetup(-1, &dev, &a, &rec);
    // attr starts zeroed, so this frees null if neither setup stored a block.
    std::free(attr.pIottExp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    uint8_t pick = data[0];
    g_data = data + 1;
    g_size = size - 1;
    int fd = memfd_create("wave", 0);
    if (fd < 0)
        return 0;
    if (g_size && write(fd, g_data, g_size) != static_cast<ssize_t>(g_size)) {
        close(fd);
        return 0;
    }
    accept(fd, 0, pick);
    // The user functions ignore their descriptor argument and serve the same bytes from g_data.
    accept(fd, IO_USERIO, pick);
    close(fd);
    return 0;
}

// The request functions: each opens the configuration device, sends one
// I_STR request, keeps the driver's answer in gn_errno and closes the
// device again.
#include "gnctl.h"

#include <fcntl.h>

#include <cstring>
#include <vector>

#include <kvbytes.h>
#include <kvos.h>

int gn_errno = 0;

namespace {

// One request; 0 when the driver answered 0, else -1 (gn_errno holds why).
int request(int cmd, void *data, size_t len) {
    const int fd = kv_open(kGnDevice, O_RDWR);
    if (fd < 0) {
        gn_errno = GN_EOPEN;
        return -1;
    }
    strioctl io{};
    io.ic_cmd = cmd;
    io.ic_timout = 0;
    io.ic_len = static_cast<int>(len);
    io.ic_dp = static_cast<char *>(data);
    gn_errno = kv_ioctl(fd, I_STR, &io);
    kv_close(fd);
    return gn_errno == 0 ? 0 : -1;
}

// A name cut to its first 7 characters, with its terminating zero, at p.
void put_module_name(uint8_t *p, const char *name) {
    const size_t n = name ? strnlen(name, gn::kEntryNameSize - 1) : 0;
    if (n)
        std::memcpy(p, name, n);
    p[n] = 0;
}

int board_request(int cmd, const char *name) {
    if (!name || std::strlen(name) >= gn::kBoardNameSize) {
        gn_errno = GN_ENONAME;
        return -1;
    }
    uint8_t block[gn::kNameBlock] = {};
    std::memcpy(block, name, std::strlen(name));
    return request(cmd, block, sizeof block);
}

}  // namespace

int gn_startgndrv(uint8_t *table) {
    const size_t count = kvrn::get_u32le(table + gn::kTableCount);
    return request(GN_STARTGNDRV, table, gn::kTableHead + count * gn::kEntrySize);
}

int gn_stopgndrv() { return request(GN_STOPGNDRV, nullptr, 0); }

int gn_startpm(uint8_t *block) {
    const size_t boards = kvrn::get_u32le(block + gn::kEntryCount), info = kvrn::get_u32le(block + gn::kEntryWord);
    return request(GN_STARTPM, block, gn::kEntrySize + boards * gn::kBoardSize + info);
}

int gn_stoppm(uint8_t *block) { return request(GN_STOPPM, block, gn::kEntrySize); }

int gn_startbd(const char *name) { return board_request(GN_STARTBD, name); }

int gn_stopbd(const char *name) { return board_request(GN_STOPBD, name); }

int gn_setlog(int level) {
    uint8_t block[gn::kLogBlock] = {};
    kvrn::put_u32le(block, static_cast<uint32_t>(level));
    return request(GN_SETLOG, block, sizeof block);
}

int gn_status() {
    request(GN_STATUS, nullptr, 0);
    return 0;
}

// The block must hold the module name and the size word: a smaller one is
// refused before anything is written into it.
int gn_debug(const char *pmnamep, uint8_t *gdp, int size) {
    if (!gdp || size < static_cast<int>(gn::kDebugMin)) {
        gn_errno = GN_ESIZE;
        return -1;
    }
    put_module_name(gdp, pmnamep);
    return request(GN_DEBUG, gdp, static_cast<size_t>(size));
}

int gn_stats(const char *name, uint8_t *block) {
    put_module_name(block + gn::kStatsName, name);
    return request(GN_STATS, block, gn::kStatsBlock);
}

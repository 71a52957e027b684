// The request path of the port and memory I/O driver library: opening the
// driver, filling the one static request block and sending it as an I_STR
// ioctl, the byte and word accessors and the block transfers in pieces.
#include "gpio.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "kvbytes.h"
#include "kvos.h"

// Turns port, memory, interrupt and PCI calls into driver ioctls. The public functions open the
// driver on demand, lay out a request block and pass it to send, which maps the outcome to errno
// and gpio_errno. The driver's answer comes back in the block that carried the request, and
// gpio_data is shared, so a result must be picked up before the next request and concurrent
// callers need a lock of their own. A successful request leaves gpio_errno as it was;
// gpio_closedriver resets it.
int gpio_errno = kGpioNoError;
char dfile[64] = "/dev/gpioDRV";
int drvfd = -1;

namespace {
uint8_t gpio_data[gpioreq::kSize];
uint8_t gpio_mapdata[8];
uint8_t gpio_intdata[2];

// Opens the driver on first use; false (gpio_errno 2) when it cannot.
bool open_driver() {
    if (drvfd != -1)
        return true;
    drvfd = kv_open(dfile, O_RDWR);
    // A failed open leaves drvfd at -1, so the next call tries again.
    if (drvfd == -1) {
        gpio_errno = kGpioOpenFailed;
        return false;
    }
    return true;
}

// A null buffer is refused after the open.
bool check_buffer(const void *p) {
    if (p)
        return true;
    errno = EFAULT;
    gpio_errno = kGpioBadParameter;
    return false;
}

// One ioctl; the driver's result goes into errno. 0 on success.
int send(int cmd, void *block, int length) {
    struct strioctl io;
    io.ic_cmd = cmd;
    io.ic_timout = 0;
    io.ic_len = length;
    io.ic_dp = length > 0 ? static_cast<char *>(block) : nullptr;
    int r = kv_ioctl(drvfd, I_STR, &io);
    // Two kinds of failure are merged: -1 takes its cause from errno, while another nonzero result
    // is itself used as the error number. If errno is 0 the code stays -1, so the failure is not
    // mistaken for success.
    if (r == -1)
        r = errno != 0 ? errno : -1;
    errno = r;
    if (r == 0)
        return 0;
    // EBUSY means a full buffer only for the CCM write; for other commands it is a general system
    // error.
    gpio_errno = (cmd == kGpioWriteCcm && r == EBUSY) ? kGpioCcmFull : kGpioSystemError;
    return -1;
}

// Fills the request block's header and clears the data it may carry back.
void fill(uint32_t address, uint32_t count) {
    kvrn::put_u32le(gpio_data, gpioreq::kAddress, address);
    kvrn::put_u32le(gpio_data, gpioreq::kCount, count);
    // Clears the data bytes this request covers, so leftovers of an earlier one are neither sent
    // nor taken for an answer.
    std::memset(gpio_data + gpioreq::kData, 0, count < gpioreq::kMaxData ? count : gpioreq::kMaxData);
}

// Needs count to be at most kMaxData, since the copy below is not clamped; transfer keeps to this.
// The length sent is the 8 header bytes plus the data, so 9 for a single byte.
int request(int cmd, uint32_t address, uint32_t count, const void *down = nullptr) {
    fill(address, count);
    if (down)
        std::memcpy(gpio_data + gpioreq::kData, down, count);
    return send(cmd, gpio_data, static_cast<int>(gpioreq::kData + count));
}

// Block transfers in pieces of at most one request's data; memory
// addresses advance by each piece, CCM data goes to one port.
int transfer(int cmd, uint32_t address, uint8_t *in, const uint8_t *out, uint32_t count) {
    // For 20000 bytes the pieces are 9208, 9208 and 1584. A zero count sends nothing and succeeds.
    // After a failure the pieces already transferred are not undone.
    while (count > 0) {
        const uint32_t piece = count < gpioreq::kMaxData ? count : gpioreq::kMaxData;
        if (request(cmd, address, piece, out) != 0)
            return -1;
        if (in) {
            std::memcpy(in, gpio_data + gpioreq::kData, piece);
            in += piece;
        }
        if (out)
            out += piece;
        if (cmd != kGpioWriteCcm)
            address += piece;
        count -= piece;
    }
    return 0;
}
}  // namespace

int inp(uint32_t port) {
    if (!open_driver() || request(kGpioReadPort, port, 1) != 0)
        return -1;
    return gpio_data[gpioreq::kData];
}

int outp(uint32_t port, uint8_t value) {
    if (!open_driver())
        return -1;
    return request(kGpioWritePort, port, 1, &value);
}

// 255 is also a possible byte, so the result alone does not reveal a failure; the same holds for
// 0xFFFF in the word version.
uint8_t gpio_readmemoryUCHAR(uint32_t address) {
    if (!open_driver() || request(kGpioReadMemory, address, 1) != 0)
        return 255;
    return gpio_data[gpioreq::kData];
}

uint16_t gpio_readmemoryUSHORT(uint32_t address) {
    if (!open_driver() || request(kGpioReadMemory, address, 2) != 0)
        return 0xFFFF;
    return static_cast<uint16_t>(kvrn::get_u16le(gpio_data, gpioreq::kData));
}

int gpio_readmemory(uint32_t address, void *buffer, uint32_t count) {
    if (!open_driver() || !check_buffer(buffer))
        return -1;
    return transfer(kGpioReadMemory, address, static_cast<uint8_t *>(buffer), nullptr, count);
}

int gpio_writememoryUCHAR(uint32_t address, uint8_t value) {
    if (!open_driver())
        return -1;
    return request(kGpioWriteMemory, address, 1, &value);
}

int gpio_writememoryUSHORT(uint32_t address, uint16_t value) {
    if (!open_driver())
        return -1;
    uint8_t two[2];
    kvrn::put_u16le(two, value);
    return request(kGpioWriteMemory, address, 2, two);
}

int gpio_writememory(uint32_t address, const void *data, uint32_t count) {
    if (!open_driver() || !check_buffer(data))
        return -1;
    return transfer(kGpioWriteMemory, address, nullptr, static_cast<const uint8_t *>(data), count);
}

int gpio_writeccmdata(uint16_t port, const void *data, uint32_t count) {
    if (!open_driver() || !check_buffer(data))
        return -1;
    return transfer(kGpioWriteCcm, port, nullptr, static_cast<const uint8_t *>(data), count);
}

// The codes travel with their end byte, which the count leaves out.
int gpio_locateboards(uint32_t address, const char *codes) {
    if (!open_driver() || !check_buffer(codes))
        return -1;
    // One byte is held back for the terminator: the longest string, 9207 codes, fills the
    // 9216-byte block exactly.
    const size_t n = strnlen(codes, gpioreq::kMaxData - 1);
    fill(address, static_cast<uint32_t>(n));
    std::memcpy(gpio_data + gpioreq::kData, codes, n);
    // fill cleared only n bytes, so the end byte has to be written here.
    gpio_data[gpioreq::kData + n] = 0;
    return send(kGpioLocate, gpio_data, static_cast<int>(gpioreq::kData + n + 1));
}

int gpio_mapboard(uint32_t address, uint8_t value) {
    if (!open_driver())
        return -1;
    // This request has its own 8-byte block: address in bytes 0 to 3, value in byte 4, the rest
    // zero.
    std::memset(gpio_mapdata, 0, sizeof gpio_mapdata);
    kvrn::put_u32le(gpio_mapdata, 0, address);
    gpio_mapdata[4] = value;
    return send(kGpioMapBoard, gpio_mapdata, sizeof gpio_mapdata);
}

int gpio_enableinterrupts() { return open_driver() ? send(kGpioEnableInts, nullptr, 0) : -1; }
int gpio_disableinterrupts() { return open_driver() ? send(kGpioDisableInts, nullptr, 0) : -1; }
int gpio_resetinterruptcount() { return open_driver() ? send(kGpioResetIntCount, nullptr, 0) : -1; }

// The count is 16 bits wide, which leaves -1 free to mean failure.
int gpio_getinterruptcount() {
    if (!open_driver())
        return -1;
    kvrn::put_u16le(gpio_intdata, 0);
    if (send(kGpioGetIntCount, gpio_intdata, sizeof gpio_intdata) != 0)
        return -1;
    return static_cast<int>(kvrn::get_u16le(gpio_intdata));
}

uint8_t gpio_GetNumPciBoards() {
    if (!open_driver() || request(kGpioPciCount, 0, 1) != 0)
        return 255;
    return gpio_data[gpioreq::kData];
}

uint8_t gpio_GetPciBoardAddress(uint8_t index, uint8_t *description) {
    if (!open_driver() || !check_buffer(description))
        return 255;
    // description must have room for 28 bytes. The index is stored after fill, which would
    // otherwise clear it.
    fill(0, gpioreq::kPciDescriptionSize);
    gpio_data[gpioreq::kData] = index;
    if (send(kGpioPciAddress, gpio_data, gpioreq::kData + gpioreq::kPciDescriptionSize) != 0)
        return 255;
    std::memcpy(description, gpio_data + gpioreq::kData, gpioreq::kPciDescriptionSize);
    return 0;
}

uint8_t gpio_GetPciBoardBusAndSlot(uint8_t index, uint16_t *bus, uint16_t *slot) {
    if (!open_driver())
        return 255;
    // Eight data bytes go each way: the index in byte 0 on the way down, the bus at 0 and the slot
    // at 4 on the way back, each cut to its low 16 bits. Either output pointer may be null.
    fill(0, 8);
    gpio_data[gpioreq::kData] = index;
    if (send(kGpioPciBusSlot, gpio_data, gpioreq::kData + 8) != 0)
        return 255;
    if (bus)
        *bus = static_cast<uint16_t>(kvrn::get_u16le(gpio_data, gpioreq::kData));
    if (slot)
        *slot = static_cast<uint16_t>(kvrn::get_u16le(gpio_data, gpioreq::kData + 4));
    return 0;
}

uint8_t gpio_SetPciBusNumber(uint8_t first, uint8_t second) {
    if (!open_driver())
        return 255;
    fill(0, 8);
    gpio_data[gpioreq::kData] = first;
    gpio_data[gpioreq::kData + 1] = second;
    return send(kGpioPciSetBus, gpio_data, gpioreq::kData + 8) == 0 ? 0 : 255;
}

int gpio_setlog(const uint32_t *level) {
    if (!open_driver() || !check_buffer(level))
        return -1;
    uint8_t block[4];
    kvrn::put_u32le(block, *level);
    return send(kGpioSetLog, block, sizeof block);
}

void gpio_closedriver() {
    if (drvfd != -1)
        kv_close(drvfd);
    // With -1 here, open_driver opens the node again, using whatever path dfile holds by then.
    drvfd = -1;
    gpio_errno = kGpioNoError;
}

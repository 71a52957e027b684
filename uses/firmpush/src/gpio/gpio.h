// The port and memory I/O driver library: every port read or write, every
// access to a board's physical memory, the locator boards' locate sequence,
// the CCM data path and the PCI enumeration go to the driver node as one
// request block each, sent with one STREAMS I_STR ioctl. The library keeps
// the driver open from its first request until the process ends.
#pragma once

#include <cstdint>

// Request block layout: address word, count word, data.
namespace gpioreq {
inline constexpr unsigned kAddress = 0, kCount = 4, kData = 8;
inline constexpr unsigned kMaxData = 9208, kSize = kData + kMaxData;
inline constexpr unsigned kPciDescriptionSize = 28;
}  // namespace gpioreq

// Driver commands (the ioctl command word).
enum : int {
    kGpioSetLog = 1,
    kGpioReadPort = 2,
    kGpioWritePort = 3,
    kGpioReadMemory = 4,
    kGpioWriteMemory = 5,
    kGpioLocate = 6,
    kGpioWriteCcm = 7,
    kGpioMapBoard = 9,
    kGpioEnableInts = 10,
    kGpioDisableInts = 11,
    kGpioGetIntCount = 12,
    kGpioResetIntCount = 13,
    kGpioPciAddress = 15,
    kGpioPciCount = 16,
    kGpioPciBusSlot = 17,
    kGpioPciSetBus = 18,
};

// The library's last error.
enum : int { kGpioNoError = 0, kGpioSystemError = 1, kGpioOpenFailed = 2, kGpioBadParameter = 3, kGpioCcmFull = 4 };

extern int gpio_errno;
extern char dfile[];
extern int drvfd;

int inp(uint32_t port);
int outp(uint32_t port, uint8_t value);
uint8_t gpio_readmemoryUCHAR(uint32_t address);
uint16_t gpio_readmemoryUSHORT(uint32_t address);
int gpio_readmemory(uint32_t address, void *buffer, uint32_t count);
int gpio_writememoryUCHAR(uint32_t address, uint8_t value);
int gpio_writememoryUSHORT(uint32_t address, uint16_t value);
int gpio_writememory(uint32_t address, const void *data, uint32_t count);
int gpio_locateboards(uint32_t address, const char *codes);
int gpio_writeccmdata(uint16_t port, const void *data, uint32_t count);
int gpio_mapboard(uint32_t address, uint8_t value);
int gpio_enableinterrupts();
int gpio_disableinterrupts();
int gpio_resetinterruptcount();
int gpio_getinterruptcount();
uint8_t gpio_GetNumPciBoards();
uint8_t gpio_GetPciBoardAddress(uint8_t index, uint8_t *description);
uint8_t gpio_GetPciBoardBusAndSlot(uint8_t index, uint16_t *bus, uint16_t *slot);
uint8_t gpio_SetPciBusNumber(uint8_t first, uint8_t second);
int gpio_setlog(const uint32_t *level);
void gpio_perror(const char *prefix);

// Closes the driver so that the next request opens it again (a fresh
// program state, as the tests and the fuzz target need between runs).
void gpio_closedriver();

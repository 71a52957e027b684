// firmpush's board access with every answer of the port and memory driver
// taken from the input: PCI discovery, a CCM board's reset, status and
// download information, the locator boards' locate and search, a
// Corvelcard's port check and mapping, then for every good board its
// reset, start, acknowledge wait and status area, the runtime-start
// command, a firmware feature query, the trunk start and alarm; then the
// boards' identification (product ids and names, the feature, network
// feature and daughterboard replies), and the closing report. The
// run must end, stay inside its buffers and leave nothing for the next input.
//
// The driver is replaced here (kv_open, kv_ioctl, kv_close), so nothing
// leaves the process. Each request first takes one verdict byte (below 8:
// the request fails, 1 with EBUSY, else EIO), then a read takes the bytes it
// reads back: one for a port, count bytes for memory, 28 for a PCI
// description, 8 for bus and slot, 1 for the PCI count. Once the input is
// used up every request fails and every wait ends at its next poll. The
// one-second tick is a thread here that counts down every millisecond, so
// that waits that send no request (a board that already failed) end too,
// and every wait setting is one second; libFuzzer keeps its own timer.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/time.h>

#include "fp_boardio.h"
#include "fp_corvel.h"
#include "fp_discovery.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_busset.h"
#include "fp_product.h"
#include "fp_qlx.h"
#include "fp_run.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "gpio.h"
#include "kvbytes.h"
#include "kvos.h"
#include "../firmpush_root.h"

namespace {
constexpr int kFakeFd = 777;
constexpr unsigned kMaxRequests = 20000;

const uint8_t *in_data = nullptr;
size_t in_left = 0;
unsigned requests = 0;

bool take(uint8_t *out, size_t n) {
    if (in_left < n) {
        in_left = 0;
        return false;
    }
    if (out)
        std::memcpy(out, in_data, n);
    in_data += n;
    in_left -= n;
    return true;
}

bool exhausted() { return in_left == 0 || requests >= kMaxRequests; }

// The bytes a read request copies back, and where in the block.
void fill_reply(int cmd, uint8_t *block, int len) {
    if (len < 8)
        return;
    const uint32_t count = kvrn::get_u32le(block, 4);
    size_t n = 0;
    switch (cmd) {
    case kGpioReadPort:
    case kGpioPciCount: n = 1; break;
    case kGpioReadMemory: n = count; break;
    case kGpioPciAddress: n = gpioreq::kPciDescriptionSize; break;
    case kGpioPciBusSlot: n = 8; break;
    default: return;
    }
    if (n > static_cast<size_t>(len) - 8)
        n = static_cast<size_t>(len) - 8;
    if (!take(block + 8, n))
        std::memset(block + 8, 0xFF, n);
}

void tick() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (TimeoutCount > 0)
            TimeoutCount = TimeoutCount - 1;
    }
}

// The program's state put back; its tick's stop must not end libFuzzer's timer.
void reset_program() {
    itimerval saved{};
    getitimer(ITIMER_REAL, &saved);
    ResetFirmpushState();
    setitimer(ITIMER_REAL, &saved, nullptr);
    gpio_closedriver();
    QLX_ReInitializeAllSettings();
    LogOnly = 1;
    LoopsPerPeriod = 0;  // the short pauses cost nothing
    for (uint16_t *wait :
         {&BoardReadyWaitSecs, &ResetWaitTime, &ParameterWait, &AckNakWaitSecs, &BriPingWait, &BriBootWaitSecs})
        *wait = 1;
}

BoardRecord *new_board(uint32_t type, uint16_t port, uint8_t mode) {
    BoardRecord *b = AllocateNewBoard();
    if (!b)
        return nullptr;
    SetBoardType(b, type);
    b->port = b->board_id = port;
    b->download_mode = mode;
    b->flags |= 0x200;
    return b;
}

void exchange(BoardRecord *b) {
    ResetSRAMDevice(b);
    StartBoard(b, 0);
    WaitAckNak(b);
    ReadKindlerStatusArea(b);
    if (SendCommandToKindler(b, 1) == 0)
        WaitAckNak(b);
    if (b->download_mode != kModeSharedMemory)
        return;
    b->control_area = b->memory_base + 0xEF;
    uint8_t msg[fwmsg::kSize] = {};
    msg[fwmsg::kClass] = 0x40;
    msg[fwmsg::kCommand] = ' ';
    msg[fwmsg::kCount] = 0xFF;
    WriteSRAMMessage(b, msg);
    StartSramTkiFirmware(b);
    SendXmitNetAlarm(b);
}

// What the running firmware tells of a shared-memory board.
void identify(BoardRecord *b) {
    if (b->download_mode != kModeSharedMemory)
        return;
    GetSRAMFeatures(b);
    GetNetFeatures(b);
    ReadAttachedDaughterboard(b);
}
}  // namespace

extern "C" int kv_open(const char *, int, ...) { return kFakeFd; }
extern "C" int kv_close(int) { return 0; }
extern "C" int kv_ioctl(int fd, unsigned long request, ...) {
    if (fd != kFakeFd || request != I_STR) {
        errno = EINVAL;
        return -1;
    }
    va_list ap;
    va_start(ap, request);
    auto *io = va_arg(ap, struct strioctl *);
    va_end(ap);
    ++requests;
    uint8_t verdict = 0;
    if (exhausted() || !take(&verdict, 1)) {
        TimeoutCount = 0;  // every wait ends at its next poll
        errno = EIO;
        return -1;
    }
    if (verdict < 8) {
        errno = verdict == 1 ? EBUSY : EIO;
        return -1;
    }
    if (io->ic_dp && io->ic_len > 0)
        fill_reply(io->ic_cmd, reinterpret_cast<uint8_t *>(io->ic_dp), io->ic_len);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        firmpush_fuzz_root();
        std::thread(tick).detach();
    }
    reset_program();
    in_data = data;
    in_left = size;
    requests = 0;

    FindPciBoards();
    if (BoardRecord *ccm = new_board(kDevCcm, 0x340, kModePortProtocol)) {
        ResetCCMDevice(ccm);
        CCM_GetBoardStatus(ccm);
        CCM_GetDownloadInfo(ccm);
    }
    if (QLX_InitializeAddress(0xD800) == 0) {
        QLX_ClearIdList();
        for (uint16_t id : {3, 7})
            QLX_AddIdToList(id);
        if (QLX_CheckForConflict(0) == 0 && QLX_LocateBoardsOnIdList() == 0) {
            uint16_t ids[129] = {};
            const int n = QLX_FindBoards(ids);
            for (int i = 0; i < n && i < 129; ++i)
                CreateNewQlxBoardRecord(nullptr, ids[i], ids[i], QLX_Is8KBoard(ids[i]) ? 1 : 4, 0, 0, 0);
        }
    }
    if (BoardRecord *cv = new_board(kDevPortMapped, 0x300, kModeSharedMemory)) {
        cv->segment_list[0] = 0xD000;
        cv->segment_count = 1;
        if (VerifyPortAddress(cv) == 0 && GetAddressMap(cv) == 0)
            MapSharedRAM(cv);
        CreateSegmentPointers(cv);
        CheckSharedRAM(cv);
    }
    InitializeSRAMPointers();
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard())
        exchange(b);
    NameThoseBoards();
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard())
        identify(b);
    ReportStatus();
    reset_program();
    return 0;
}

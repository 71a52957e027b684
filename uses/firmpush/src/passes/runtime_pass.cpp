// The runtime pass: each board's firmware file assigned and streamed, the
// parameters sent after it, the start command, and the start verified: the
// board's runtime firmware released from reset, waited for, told its board
// id, asked its features and its trunk firmware started.
#include <cerrno>
#include <cstring>
#include <new>

#include "fp_boardio.h"
#include "fp_busset.h"
#include "fp_display.h"
#include "fp_fwl.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_product.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
// Takes a board from its chosen file to running runtime firmware, as steps listed in RuntimeTasks.
// Preparation sets the file and the transfer callbacks; after the download come the channel count
// and, for formats from 0x111, the parameters. SendStartMessageToKindler plants a 0xFF mark that
// init_sram later reads to see how far the start has got, so the two must run in that order.
// wait_init_sram ends with the queries that need answering firmware. The counters are shared by
// the steps and cleared as each phase ends.
unsigned RuntimeFwlTotal = 0, RuntimeFwlProgress = 0, StartTotal = 0, StartProgress = 0;

constexpr unsigned kParameterBuffer = 1536;
constexpr uint16_t kFormatParametersFirst = 0x111;
constexpr uint16_t kErrNoBuffer = 7, kErrNoFirmware = 2;
// Offsets 239 and 14 add up to 253, so kControlOffset plus kInitFlag is the same board byte as
// kStartFlagOffset; changing one alone would part the writer of the start mark from its reader.
constexpr uint32_t kStartFlagOffset = 253, kControlOffset = 239, kBoardIdOffset = 0x1EE0;
constexpr uint32_t kStatusFlag1000 = 0x1000, kPidHalve = 1u << 29;
constexpr unsigned kInitFlag = 14, kClearFrom = 17, kRunFlag = 18;
constexpr uint16_t kStartCommand = 1;

uint32_t last_window(const BoardRecord *b) {
    // Four window slots are used in rotation: six segments give (6 - 1) % 4 = 1, and a count of
    // zero takes slot 0 instead of wrapping below it.
    return b->vboard_windows[b->segment_count ? (b->segment_count - 1) % 4 : 0];
}
}  // namespace

int PrepBoardForRuntimeFwl(BoardRecord *b) {
    b->download_file = b->firmware_file;
    b->file_start = 0;
    b->file_block = nullptr;
    b->read_fn = ReadFileIntoBuffer;
    b->send_fn = SendDnldMessageToKindler;
    b->check_fn = GetKindlerReply;
    if (AssignFirmwareFile(b) == 0 && b->device_type != kDevCcm)
        UpdateBootCommandArea(b);
    ++RuntimeFwlTotal;
    return 0;
}

int AfterRuntimeFwlDownload(BoardRecord *b) {
    if (DebugEnabled(DBIT(4)))
        Logger(" %x", b->board_id);
    ReadKindlerStatusArea(b);
    if (b->network_channels == 0) {
        unsigned channels = b->product_id & 0xF;
        const uint16_t hw = kvrn::get_u16le(b->status_copy, statusarea::kHwFlags);
        // Product id 0x20000004 gives 4 channels from its low four bits, halved to 2 when bit
        // 0x1000 of the status word is clear.
        if ((b->product_id & kPidHalve) && !(hw & kStatusFlag1000))
            channels /= 2;
        b->network_channels = static_cast<uint8_t>(channels);
    }
    if (DebugEnabled(DBIT(5)))
        Logger("(%05X)", b->product_id & 0xFFFF);
    if (DebugEnabled(DBIT(4)))
        Logger(".");
    DoInitialZkmRouting(b);
    // Boards left out here may still get their parameters from wait_init_sram, which calls
    // set_parm once the firmware is ready.
    if (b->error_code == 0 && (b->fwl_format >= kFormatParametersFirst || b->download_mode == kModePortProtocol)) {
        uint8_t *buffer = new (std::nothrow) uint8_t[kParameterBuffer];
        if (!buffer) {
            Logger("WCQ%04d: failed to allocate %d byte parameter file buffer: %s", kErrNoBuffer, kParameterBuffer,
                   std::strerror(ENOMEM));
            handle_error(b, kErrNoBuffer, 0);
        } else {
            std::memset(buffer, 0, kParameterBuffer);
            buffer[0] = buffer[1] = 0xFF;
            PreLoadParameters(b);
            ParseParameterFile(b, buffer, kParameterBuffer);
            delete[] buffer;
            if (b->error_code != 0 && DebugEnabled(DBIT(15)))
                Logger(" failed");
        }
    }
    return b->error_code != 0 ? 1 : 0;
}

int AfterParameterDownload() {
    RuntimeFwlTotal = RuntimeFwlProgress = 0;
    return 0;
}

int SendStartMessageToKindler(BoardRecord *b) {
    SetMessageTraceBit(32);
    memmovb(b, b->memory_base + kStartFlagOffset, 0xFF);
    SendCommandToKindler(b, kStartCommand);
    // The pause counts towards the total once, ahead of the boards: with WaitBeforeReset at 10,
    // three boards bring it to 13.
    if (StartTotal == 0)
        StartTotal = WaitBeforeReset;
    ++StartTotal;
    return 0;
}

int PauseWhileFirmwareStarts() {
    DoMediumDelay(WaitBeforeReset);
    StartTotal = StartProgress = 0;
    return 0;
}

int init_sram(BoardRecord *b) {
    if (b->download_mode != kModeSharedMemory || !bInteractWithRuntimeFirmware || do_not_wait_for_reset)
        return 0;
    b->control_area = b->memory_base + kControlOffset;
    SetTimerCount(30);
    // A mark that cannot be read leaves the board failed by that read.
    uint8_t mark;
    if (ReadBoardByte(b, b->control_area + kInitFlag, &mark) != 0)
        return 1;
    // 0xFF is still the mark written before the start command, so the full pause is taken. 0x55 is
    // polled until it turns 0xAA or the timer runs out, which does not fail the board here.
    if (mark == 0xFF) {
        PauseWhileFirmwareStarts();
    } else if (mark == 0x55) {
        for (;;) {
            if (ReadBoardByte(b, b->control_area + kInitFlag, &mark) != 0)
                return 1;
            if (mark == 0xAA || TimerExpired())
                break;
            short_delay(500);
        }
    }
    ResetVirtualBoards(b);
    short_delay(FirmwareOverloadPreventionDelay);
    if (b->device_type == kDevQlx)
        QLX_DoGlobalRearm();
    const uint32_t from = b->control_area + kClearFrom;
    // The mask keeps the count at 511 or less, so the 512-byte zeros array covers it; a distance
    // of 0x10F clears 271 bytes.
    const uint32_t count = (b->download_buffer - from) & 0x1FF;
    if (count) {
        uint8_t zeros[0x200] = {};
        memmov(b, from, zeros, count);
    }
    // The run flag lies one byte into the cleared range, so it is written after the clearing, or
    // the zeros could wipe it, and before the reset is released.
    memmovb(b, b->control_area + kRunFlag, 0xFF);
    DoClearReset(b, -1);
    if (DebugEnabled(DBIT(4)))
        Logger(" %xr", b->board_id);
    return 0;
}

void set_parm(BoardRecord *b) {
    if (DebugEnabled(DBIT(5)))
        Logger("\ndownloading parameters to board %x", b->board_id);
    ParseParameterFile(b, nullptr, 0);
}

int wait_init_sram(BoardRecord *b) {
    if (b->download_mode == kModePortProtocol) {
        CCM_GetBoardStatus(b);
        CCM_StartDnldFirmware(b);
        CCM_XmitNetAlarm(b);
        CCM_ClearInterruptLine(b);
    } else if (bInteractWithRuntimeFirmware) {
        if (!do_not_wait_for_reset && WaitForBoardToBeReady(b, 2) != 0) {
            FailBoard(b, kErrNoFirmware, 0);
            if (DebugEnabled(DBIT(4)))
                Logger(" %x failed", b->board_id);
            return 1;
        }
        memmovb(b, last_window(b) + kBoardIdOffset, static_cast<uint8_t>(b->board_id));
        if (RuntimeMessagesAllowed(b)) {
            if (b->fwl_format < kFormatParametersFirst && !(b->flags & pflag::kVerify))
                set_parm(b);
            if (!do_not_wait_for_reset) {
                // GetSRAMFeatures rewrites the first technology record's feature list from its
                // start and ReadAttachedDaughterboard adds to it; swapped, the added ids would be
                // overwritten.
                GetSRAMFeatures(b);
                ReadAttachedDaughterboard(b);
            }
            StartSramTkiFirmware(b);
            SendXmitNetAlarm(b);
        }
        GetBoardName(b, 0);
    }
    if (DebugEnabled(DBIT(4)))
        Logger(b->error_code ? " %x failed" : " %x", b->board_id);
    return b->error_code != 0 ? 1 : 0;
}

int StopRuntimeFirmwareTask(BoardRecord *b) { return StopRuntimeFirmware(b); }

int EnableInfFileBoardDataTask() {
    EnableInfFileBoardData();
    return 0;
}

void ResetRuntimePass() { RuntimeFwlTotal = RuntimeFwlProgress = StartTotal = StartProgress = 0; }

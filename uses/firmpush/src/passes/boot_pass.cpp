// The boot pass: the boot file's header, the boot image written into each
// board's boot-loader area around its boot command area, the start at the
// image's start address and the boot loader's acknowledge; then the boards
// named and the bus settings derived.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
char boot_path[kFoundPathSize];
uint32_t start_address = 0;
uint16_t image_size = 0, header_length = 0;

// The boot image runs up to the boot-loader parameters: nothing is copied
// at or beyond them.
constexpr uint32_t kCommandAreaStart = 224, kImageResume = 256, kImageEnd = kindlerarea::kParameters;
constexpr unsigned kBootPiece = 8192;
constexpr uint16_t kErrKindler = 3, kErrNotResponding = 24, kErrNoFile = 6;

int end_passes(uint16_t code) {
    EndPassesWithError(code);
    return 1;
}
}  // namespace

uint32_t KindlerStartAddress() { return start_address; }
uint16_t KindlerImageSize() { return image_size; }

int InputBootFile() {
    start_address = image_size = header_length = 0;
    if (FindFile(1, boot_path, nullptr, BootFileName) != 0)
        return end_passes(kErrNoFile);
    const int fd = ::open(boot_path, O_RDONLY);
    if (fd < 0) {
        Logger("\nFATAL error opening boot file %s: %s", boot_path, std::strerror(errno));
        return end_passes(kErrNoFile);
    }
    uint8_t rec[kFwlMaxRecord];
    const int length = ReadFwlRecord(fd, rec);
    ::close(fd);
    if (length < 0 && GetFwlErrorCode() != kFwlRecordLength) {
        Logger("\nERROR reading boot file: %s\n", GetFwlErrorString());
        return end_passes(kErrKindler);
    }
    // A header too short for the start address and the image size is of
    // the old kind as well.
    if (length < static_cast<int>(kbin::kMinHeader) || std::memcmp(rec + fwlhdr::kSignature, "arin", 4) != 0) {
        Logger("\nERROR: KINDLER.BIN is version 1.10 or earlier - too old!\n");
        return end_passes(kErrKindler);
    }
    const uint32_t version = kvrn::get_u32le(rec, kbin::kVersion);
    const uint16_t build = kvrn::get_u16le(rec, kbin::kBuild);
    if (DebugEnabled(DBIT(16))) {
        Logger("\n%s .. ", BootFileName);
        KelvarinVersion(1, build, version);
    }
    if (DebugEnabled(DBIT(14)))
        Logger("\nreading KINDLER.BIN header version %X", kvrn::get_u16le(rec, fwlhdr::kFormat));
    start_address = kvrn::get_u32le(rec, kbin::kStart);
    image_size = kvrn::get_u16le(rec, kbin::kImageSize);
    header_length = static_cast<uint16_t>(length);
    return 0;
}

int PrepBoardForBootFirmware(BoardRecord *b) {
    b->download_file = boot_path;
    b->file_start = header_length;
    b->piece_size = kBootPiece;
    b->read_fn = ReadFileIntoBuffer;
    b->send_fn = WriteKindlerBin;
    b->check_fn = GetKindlerStartMsg;
    DisplayBegunDownloading();
    return 0;
}

int WriteKindlerBin(BoardRecord *b, const uint8_t *data, unsigned length) {
    ResetSRAMDevice(b);
    if (DebugEnabled(DBIT(6))) {
        Logger("\n%x: 0x%X bytes;", b->board_id, length);
        if (DebugEnabled(DBIT(18)))
            Logger(" to %lX", static_cast<unsigned long>(b->boot_area));
    }
    // The image as far as the header names it, within the piece read.
    const uint32_t size = image_size < length ? image_size : length;
    memmov(b, b->boot_area, data, size < kCommandAreaStart ? size : kCommandAreaStart);
    if (size > kImageResume) {
        const uint32_t end = size < kImageEnd ? size : kImageEnd;
        memmov(b, b->boot_area + kImageResume, data + kImageResume, end - kImageResume);
    }
    UpdateBootCommandArea(b);
    if (!DebugEnabled(DBIT(28)))
        StartBoard(b, start_address);
    if (b->error_code != 0) {
        if (DebugEnabled(DBIT(6)))
            Logger(" - failed");
        return -1;
    }
    return static_cast<int>(length);
}

int GetKindlerStartMsg(BoardRecord *b) {
    if (DebugEnabled(DBIT(28)))
        return 0;
    WaitAckNak(b);
    if (b->error_code == kErrKindler) {
        Logger("\n%s failed on board %x", BootFwName, b->board_id);
        DisplayKindlerError("   ", b->error_block);
        return 1;
    }
    if (b->error_code != 0) {
        Logger("\n%s not responding on board %x", BootFwName, b->board_id);
        b->error_code = 0;
        handle_error(b, kErrNotResponding, b->error_block[1]);
        return 1;
    }
    if (DebugEnabled(DBIT(6)))
        Logger(" %x:Ack", b->board_id);
    if (DebugEnabled(DBIT(4)))
        Logger(".");
    ReadKindlerStatusArea(b);
    EnableInfFileBoardData();
    return 0;
}

int NameThoseBoardsTask() {
    NameThoseBoards();
    return 0;
}

int IntermediateProcessingTask() { return IntermediateProcessing(); }

void ResetBootPass() {
    boot_path[0] = '\0';
    start_address = image_size = header_length = 0;
}

// The extension pass: the CSP channel count asked of each boot loader, the
// extension file with its version rule, the pieces sent through the
// boot-loader mailbox (with their word sums under -Oc) and each piece's
// acknowledge, with the read-back comparison of a piece the boot loader
// found corrupted.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "fp_busset.h"
#include "fp_diag.h"
#include "fp_discovery.h"
#include "fp_display.h"
#include "fp_fwl.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_product.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
// Loads the extension file into each board's boot loader, with the path and the last sent pieces
// as shared state. PrepareKindlerFWL must run first, since it finds the file, checks its version
// and fills extension_path, which PrepBoardForKindlerFwl then gives to each board by pointer. That
// step also sets the functions the download loop calls: SendDnldMessageToKindler writes a piece
// and announces it, and GetKindlerReply waits for the answer. QueryCSPChannels and
// CountCSPChannels are the asking and answering halves of a separate exchange.
char extension_path[kFoundPathSize];

constexpr uint16_t kKindlerCspQuery = 4, kCspEeprom = 0x435;
constexpr uint16_t kErrKindler = 3, kErrNoFile = 6, kErrNoReply = 37;
constexpr uint16_t kKindlerRedownload = 19, kKindlerChecksum = 36;
constexpr uint32_t kDownloadBufferOffset = 512, kSpanPreloadOffset = 0x1E00;
constexpr unsigned kCheckedPiece = 1536, kSpanPreloadBuffer = 356;
constexpr uint32_t kPFlagSpan4 = 0x4, kPFlagSpan8 = 0x8;
constexpr uint32_t kMinExtensionVersion = 0x1400001;

// The last piece sent to each board, for the comparison after a checksum
// refusal: its bytes and the bytes one piece before it in the file buffer.
struct SentPiece {
    // The size, 1536, is 0x600, the distance shown as -600h in the mismatch log.
    uint8_t data[kCheckedPiece];
    uint8_t before[kCheckedPiece];
    unsigned length = 0;
    bool has_before = false;
};
SentPiece sent[kMaxBoards + 1];
unsigned KindlerMsgDebugVal = 32;

// The board must be an element of BoardData, because its index there selects the slot.
SentPiece &sent_of(const BoardRecord *b) { return sent[static_cast<size_t>(b - BoardData) % (kMaxBoards + 1)]; }

// Adds little-endian 16-bit words and drops any carry. The bytes 01 02 03 give 0x0201, since an
// odd last byte is left out.
uint16_t word_sum(const uint8_t *data, unsigned length) {
    uint16_t sum = 0;
    for (unsigned i = 0; i + 1 < length; i += 2)
        sum = static_cast<uint16_t>(sum + kvrn::get_u16le(data, i));
    return sum;
}

// The comparison of the piece sent with what the board's download buffer
// holds, after the boot loader refused the piece's checksum.
void compare_piece(BoardRecord *b) {
    const SentPiece &p = sent_of(b);
    uint8_t back[kCheckedPiece] = {};
    memread_str(b, back, b->download_buffer, kCheckedPiece);
    int mismatches = 0;
    for (unsigned i = 0; i < p.length; ++i) {
        if (back[i] == p.data[i])
            continue;
        ++mismatches;
        Logger("\n\nData mismatch at: 0x%lX; 0x%02X => 0x%02X", static_cast<unsigned long>(b->download_buffer + i),
               p.data[i], back[i]);
        // The byte from one piece earlier lets the reader see whether the board still holds the
        // previous piece at that place.
        if (p.has_before)
            Logger("\nPrevious data: (-600h) 0x%02X;", p.before[i]);
    }
    if (mismatches == 0)
        Logger("\nNo data mismatches found in SRAM.  ");
    Logger("\nChecksum mismatch: Proper: 0x%04X; Kindler: 0x%04X; SRAM: 0x%04X\n", b->checksum, b->error_block[2],
           word_sum(back, kCheckedPiece));
    if (DebugEnabled(DBIT(18)))
        DumpBytes(back, kCheckedPiece);
}
}  // namespace

// Only sends the question and returns 0 even if sending set an error. CountCSPChannels sees that
// error through error_code and stops before reading.
int QueryCSPChannels(BoardRecord *b) {
    uint8_t command[16] = {};
    kvrn::put_u16le(command, 0, kKindlerCspQuery);
    kvrn::put_u16le(command, 2, kCspEeprom);
    kvrn::put_u16le(command, 4, static_cast<uint16_t>(std::time(nullptr)));
    SendMsgToKindler(b, command);
    if (DebugEnabled(DBIT(5)))
        Logger("\nREAD EEPROM %4X:%4X:%4X from board %2XH : %s", kKindlerCspQuery, kCspEeprom,
               kvrn::get_u16le(command, 4), b->board_id, b->board_name ? b->board_name : "");
    return 0;
}

int CountCSPChannels(BoardRecord *b) {
    // Set to 0 first, so a failed count does not leave an old number behind.
    b->csp_channels = 0;
    uint16_t reply[8];
    for (;;) {
        if (b->error_code != 0)
            return 1;
        if (!ReadMsgFromKindler(b, reply, 3)) {
            FailBoard(b, kErrNoReply, 3, kKindlerCspQuery);
            return 1;
        }
        // Each message is acknowledged before its kind is examined. One that is not the answer is
        // passed over, and the loop reads the next.
        AckMsgFromKindler(b);
        if (reply[0] == kKmStatus && DebugEnabled(DBIT(30)))
            gl_dostatus(b, reply);
        if (reply[0] == kKindlerCspQuery)
            break;
    }
    b->csp_channels = reply[2];
    if (DebugEnabled(DBIT(5))) {
        Logger("\nEEPROM READ %4X:%4X:%4X:%4X:%4X:%4X:%4X:%4X:%4X from board %2XH : %s", reply[0], reply[1], reply[2],
               reply[3], reply[4], reply[5], reply[6], reply[7], 0, b->board_id, b->board_name ? b->board_name : "");
        Logger("\nCounted %d CSP channels from board %2XH : %s", b->csp_channels, b->board_id,
               b->board_name ? b->board_name : "");
    }
    return 0;
}

// A version with a zero top nibble gets bits 8 to 15 set before the comparison, and others only
// lose that nibble. So 0x01400000 becomes 0x0140FF00 and passes, while 0x11400000 becomes
// 0x01400000 and is one too low.
int KindlerFwlVersionOk(uint32_t version) {
    if ((version >> 28) == 0)
        version |= 0xFF00;
    version &= 0x0FFFFFFF;
    return version >= kMinExtensionVersion;
}

// A nonzero result means the extension file cannot be used. Each such path first calls
// EndPassesWithError, so that the engine has a code for the boards still to be loaded.
int PrepareKindlerFWL() {
    if (DebugEnabled(DBIT(5)))
        Logger(" '%s'", ExtensionFileName);
    if (FindFile(1, extension_path, nullptr, ExtensionFileName) != 0) {
        EndPassesWithError(kErrNoFile);
        return 1;
    }
    const int fd = ::open(extension_path, O_RDONLY);
    if (fd < 0) {
        Logger("\nECQ%04d: cannot open file '%s': %s", 6, extension_path, std::strerror(errno));
        EndPassesWithError(kErrNoFile);
        return 1;
    }
    // Only the first record is read here, for its version. The download itself reads the file
    // again through the file blocks.
    uint8_t rec[kFwlMaxRecord];
    const int length = ReadFwlRecord(fd, rec);
    ::close(fd);
    if (length < 0) {
        Logger("\nERROR reading %s: %s\n", ExtensionFileName, GetFwlErrorString());
        EndPassesWithError(kErrKindler);
        return 1;
    }
    const uint32_t version = kvrn::get_u32le(rec, fwlhdr::kVersionLow);
    if (DebugEnabled(DBIT(16))) {
        Logger("\n%s .. ", ExtensionFileName);
        KelvarinVersion(1, kvrn::get_u16le(rec, fwlhdr::kBuild), version);
    }
    // DisableVersionNumberCheck lifts only the refusal; the version is still printed under its
    // debug bit.
    if (!KindlerFwlVersionOk(version) && !DisableVersionNumberCheck) {
        Logger("\nERROR: Incorrect KINDLER.FWL version - too old!\n");
        EndPassesWithError(kErrKindler);
        return 1;
    }
    return 0;
}

// Does nothing unless one of the two span flags is set. The window index is the last segment
// modulo 4: 6 segments give index 1, and 0 segments give index 0.
void PreloadSpanNetworkParms(BoardRecord *b) {
    if (!PFlagIsSet(b, kPFlagSpan4) && !PFlagIsSet(b, kPFlagSpan8))
        return;
    // The flag is set only around the parsing of the parameter file and is cleared again below.
    b->flags |= pflag::kPreload;
    // The window of the board's last virtual board.
    const uint32_t window = b->vboard_windows[b->segment_count ? (b->segment_count - 1) % 4 : 0];
    uint8_t mark[2] = {0xFF, 0xFF};
    memmov(b, window + kSpanPreloadOffset, mark, 2);
    uint8_t buffer[kSpanPreloadBuffer] = {0xFF, 0xFF};
    ParseParameterFile(b, buffer, kSpanPreloadBuffer);
    b->flags &= ~pflag::kPreload;
}

int PrepBoardForKindlerFwl(BoardRecord *b) {
    CheckIsdnProtocol(b);
    PreloadSpanNetworkParms(b);
    if (b->device_type != kDevCcm)
        UpdateBootCommandArea(b);
    // This is the shared path buffer and not a copy, so it must keep its contents until the
    // download has opened the file.
    b->download_file = extension_path;
    b->file_start = 0;
    b->read_fn = ReadFileIntoBuffer;
    b->send_fn = SendDnldMessageToKindler;
    b->check_fn = GetKindlerReply;
    b->download_buffer = b->boot_area + kDownloadBufferOffset;
    return 0;
}

// With debug bit 25 the result is 1, which as an after action ends the passes here. No end code is
// set, so the engine does not fail the remaining boards.
int PauseAfterKindlerFwl() {
    Logger(".");
    DoMediumDelay(KindlerWait);
    return DebugEnabled(DBIT(25)) ? 1 : 0;
}

int AfterKindlerFwlDownload(BoardRecord *b) {
    ReadKindlerStatusArea(b);
    GetBoardName(b, 0);
    // Worked out again from boot_area after the status area has been read.
    b->download_buffer = b->boot_area + kDownloadBufferOffset;
    return 0;
}

// Returns the full length on success, which moves the shared file block on by that much, or -1
// when the board has an error after the message.
int SendDnldMessageToKindler(BoardRecord *b, const uint8_t *data, unsigned length) {
    KindlerMsgDebugVal = 64;
    if (DebugEnabled(DBIT(6)))
        Logger("\n%x: 0x%X bytes;", b->board_id, length);
    uint8_t command[16] = {};
    kvrn::put_u16le(command, 2, static_cast<uint16_t>(length));
    // With checksums on, the third word is 1 and the fourth holds the sum. Otherwise both stay 0.
    if (ChecksumTestEnabled) {
        b->checksum = word_sum(data, length);
        kvrn::put_u16le(command, 4, 1);
        kvrn::put_u16le(command, 6, b->checksum);
        if (DebugEnabled(DBIT(6)))
            Logger(" checksum = 0x%X", b->checksum);
    }
    SentPiece &p = sent_of(b);
    // The copy is limited to the slot's size, though the whole piece is still sent to the board.
    p.length = length < kCheckedPiece ? length : kCheckedPiece;
    std::memcpy(p.data, data, p.length);
    const FileBlock *f = b->file_block;
    // The earlier piece is available only if it lies in the same buffer. At offset 1536 it does,
    // but at offset 0, right after a refill, it has been overwritten.
    p.has_before = f && f->buffer && data >= f->buffer + kCheckedPiece;
    if (p.has_before)
        std::memcpy(p.before, data - kCheckedPiece, p.length);
    if (DebugEnabled(DBIT(20)))
        WaitForEnterKey("to fill download buffer:");
    // The data must be in the board's buffer before the message that announces its length goes
    // out.
    memmov(b, b->download_buffer, data, length);
    SendMsgToKindler(b, command);
    if (b->error_code != 0) {
        if (DebugEnabled(DBIT(6)))
            Logger(" - failed");
        return -1;
    }
    return static_cast<int>(length);
}

// Any board error after the wait gives 1, which makes the download loop drop the board. Only a
// kErrKindler error is looked at further: subcode 19 marks the board for another download, and
// subcode 36 compares the piece under debug bit 6.
int GetKindlerReply(BoardRecord *b) {
    WaitAckNak(b);
    const bool failed = b->error_code != 0;
    if (failed && b->error_code == kErrKindler) {
        if (b->error_block[1] == kKindlerRedownload) {
            if (AnyDebugEnabled())
                Logger("\nMarked board %x for re-download due to Kindler error 19", b->board_id);
            MarkBoardForRedownload(b);
        } else if (b->error_block[1] == kKindlerChecksum && DebugEnabled(DBIT(6))) {
            compare_piece(b);
        }
    }
    if (DebugEnabled(static_cast<uint32_t>(KindlerMsgDebugVal)))
        Logger(failed ? " %x:failed" : " %x:Ack", b->board_id);
    else if (KindlerMsgDebugVal == 32 && DebugEnabled(DBIT(4)))
        Logger(".");
    return failed ? 1 : 0;
}

void SetMessageTraceBit(unsigned bit) { KindlerMsgDebugVal = bit; }

void ResetExtensionPass() {
    extension_path[0] = '\0';
    KindlerMsgDebugVal = 32;
    // A zero length is enough to forget a piece, because compare_piece looks at no bytes beyond
    // it.
    for (SentPiece &p : sent)
        p.length = 0;
}

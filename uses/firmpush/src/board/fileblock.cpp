// File blocks: one per distinct firmware file of a download pass, shared by
// all boards that load it, each with one read buffer of a whole number of
// pieces (at least one). Names match exactly: two files whose names differ
// only in case are two files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fp_board.h"

namespace {
// Blocks fill the table from the front, so lookup, walk, buffer allocation and release all stop at
// NumFileBlocks. Files are registered by name first; one later call then gives the registered
// blocks their buffers, because one piece size is used for all of them. The release closes, frees
// and resets the table. The walk cursor is shared, so two walks cannot be interleaved.
FileBlock blocks[kMaxFileBlocks];
int NumFileBlocks = 0;
int block_cursor = 0;
uint16_t set_size = 0;  // kilobytes * 1024 in 16 bits; 0 = the default

constexpr unsigned kDefaultPiece = 1536;
constexpr unsigned kMaxBuffer = 65408;
}  // namespace

void InitializeFileBlocks() {
    std::memset(blocks, 0, sizeof blocks);
    // Zero is a valid descriptor, so the cleared field has to become -1, the value the release
    // tests before it closes.
    for (FileBlock &b : blocks)
        b.file = -1;
    NumFileBlocks = 0;
    block_cursor = 0;
}

FileBlock *AllocateNewFileBlock(const char *name) {
    for (int i = 0; i < NumFileBlocks; ++i)
        if (std::strcmp(blocks[i].name, name) == 0)
            return &blocks[i];
    if (NumFileBlocks >= kMaxFileBlocks) {
        Logger("\nERROR: Maximum file block count exceeded\n");
        return nullptr;
    }
    int fd = ::open(name, O_RDONLY);
    if (fd < 0)
        Logger("\nERROR: cannot open load file '%s': %s", name, std::strerror(errno));
    // A failed open still uses up a block: the caller gets a non-null pointer whose file is -1.
    FileBlock *b = &blocks[NumFileBlocks++];
    std::memset(b, 0, sizeof *b);
    b->number = static_cast<uint16_t>(NumFileBlocks);
    // Only the pointer is kept, so the string must outlive the block; later lookups compare
    // against it.
    b->name = name;
    b->file = fd;
    b->total = 0;
    if (DebugEnabled(DBIT(7)))
        Logger("\nAllocated file block %d for %s", b->number, name);
    return b;
}

FileBlock *GetFirstFileBlock() {
    block_cursor = 0;
    return GetNextFileBlock();
}

FileBlock *GetNextFileBlock() {
    if (block_cursor >= NumFileBlocks)
        return nullptr;
    return &blocks[block_cursor++];
}

int GetNumFileBlocks() { return NumFileBlocks; }

int SetBufferSize(int kilobytes) {
    if (kilobytes < 1 || kilobytes > 64) {
        Logger("\nERROR: Invalid buffer size\n");
        return 1;
    }
    // 64 gives 65536, which wraps to 0 and so selects the default of 65408 bytes; 63 gives 64512
    // and is kept as it is.
    set_size = static_cast<uint16_t>(kilobytes * 1024);
    return 0;
}

unsigned GetFileBufferSize() { return set_size ? set_size : kMaxBuffer; }

void AllocateAllFileBuffers(int largest_piece) {
    const unsigned piece = (largest_piece < 1 || largest_piece > static_cast<int>(kMaxBuffer))
        ? kDefaultPiece
        : static_cast<unsigned>(largest_piece);
    // With the defaults, 65408 / 1536 gives 42 pieces, a buffer of 64512 bytes.
    unsigned pieces = GetFileBufferSize() / piece;
    if (pieces == 0)
        pieces = 1;
    int allocated = 0;
    for (int i = 0; i < NumFileBlocks; ++i) {
        FileBlock &b = blocks[i];
        unsigned n = pieces;
        for (;;) {
            b.buffer = static_cast<uint8_t *>(std::malloc(n * piece));
            if (b.buffer || n == 1)
                break;
            // Halving the count, not the bytes, keeps whole pieces: 42, 21, 10, 5, 2, 1.
            n /= 2;
        }
        if (!b.buffer) {
            Logger("\nWCQ%04d: failed to allocate load file buffer for %s: %s", 7, b.name, std::strerror(errno));
            continue;
        }
        // The product never exceeds 65408, so it fits the 16-bit field.
        b.buffer_size = static_cast<uint16_t>(n * piece);
        b.position = b.buffer;
        ++allocated;
        if (DebugEnabled(DBIT(7)))
            Logger("\nAllocated %u byte buffer for %s; ", n * piece, b.name);
    }
    if (DebugEnabled(DBIT(7)))
        Logger("\nAllocated %d buffer(s)\n", allocated);
}

void DeallocateAllFileBlocks() {
    for (int i = 0; i < NumFileBlocks; ++i) {
        if (blocks[i].file >= 0)
            ::close(blocks[i].file);
        std::free(blocks[i].buffer);
    }
    InitializeFileBlocks();
    if (DebugEnabled(DBIT(7)))
        Logger("\nDe-allocated all file buffers\n");
}

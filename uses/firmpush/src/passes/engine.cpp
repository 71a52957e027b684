// The pass engine: for every pass and every task row, the good boards its
// predicate picks, their per-board action, the list action and the after
// action; and DownloadFWLs, which streams each file to all boards of a list
// that load it, piece by piece from one shared buffer per file.
#include <unistd.h>

#include <cstring>

#include "fp_diag.h"
#include "fp_display.h"
#include "fp_fwl.h"
#include "fp_options.h"
#include "fp_passes.h"

namespace {
// Board error codes steer this code: a board whose error_code is set is left out of the next list
// and gets no more pieces, while the other boards go on. LoadBoardsWith builds one list per task
// row and hands that same list to the row's actions. DownloadFWLs, which fits as a list action,
// relies on the file name, piece size and read, send and check functions already set on each
// board. It attaches file blocks through AllocateBuffers, repeats send, advance and check rounds
// until no board is active, then frees the blocks. The current pass, the end code and the byte
// counters are shared module state.
int current_pass = 0;
bool pass_name_shown = false;
uint16_t ended_code = 0;  // board error for the boards a file problem leaves unfinished

// DisplayCurrentPassName compares against the text "Number" to decide whether to print the pass
// number, so the two must change together.
const TableEntry PassName[] = {
    {0, "Trunk series"},
    {1, "KINDLER.BIN"},
    {2, "First"},
    {3, "Second"},
    {4, "Third"},
    {5, "Fourth"},
    {6, "First Redownload"},
    {7, "Second Redownload"},
    {0xFF, "Four-channel daughterboard"},
    {kTableEnd, "Number"},
};

// File block states.
constexpr uint16_t kBlockRead = 0x1, kBlockLast = 0x2, kBlockFailed = 0x4, kBlockSent = 0x8, kBlockDone = 0x10;
constexpr uint16_t kErrNoFile = 6, kErrNoBlock = 7, kErrRead = 30;
// Error 7 with this subcode: the board's own download buffer is empty.
constexpr uint16_t kErrNoBuffer = kErrNoBlock, kNoBoardBuffer = 1;

// kBlockLast is not tested, because after the last read the buffer still holds bytes to send.
bool finished(const FileBlock *f) { return f->state & (kBlockFailed | kBlockSent | kBlockDone); }

// Refills a block's buffer from its file: the bytes read (0 at the end).
void refill(BoardRecord *b, FileBlock *f) {
    f->position = f->buffer;
    // A block without a read function is treated as a failed read.
    const int n = f->read_fn ? f->read_fn(b, f) : -1;
    if (n < 0) {
        f->state |= kBlockFailed;
        f->bytes_left = 0;
        return;
    }
    f->bytes_left = static_cast<uint16_t>(n);
    f->total += static_cast<uint32_t>(n);
    // A read that does not fill the buffer marks the end of the file. With a 1000-byte buffer, a
    // 2500-byte file reads as 1000, 1000 and 500, and the third read sets kBlockLast.
    if (n < f->buffer_size)
        f->state |= kBlockLast;
    // A file of exactly 2000 bytes gives 0 on the third read. No piece is left whose sending could
    // set kBlockSent, so it is set here.
    if (n == 0)
        f->state |= kBlockSent;
}

// The first board of the list that loads the block (its read function's board).
BoardRecord *reader_of(BoardList list, const FileBlock *f) {
    // The error code is not looked at, so the file is still read for the other boards after its
    // first board has failed.
    for (BoardList p = list; *p; ++p)
        if ((*p)->file_block == f)
            return *p;
    return nullptr;
}
}  // namespace

const char *BootFwName = "KINDLER";
uint32_t BytesDownloaded = 0, TotalFileSize = 0;

const char *PassNameOf(int pass) { return GetTableEntry(PassName, static_cast<uint16_t>(pass)); }
int CurrentPass() { return current_pass; }

// Called by the after actions that end the passes on a file problem.
void EndPassesWithError(uint16_t code) { ended_code = code; }

// Without debug bit 5 the name is held back until DisplayBoardList prints the first list of the
// pass.
void DisplayNewPassName(int pass) {
    current_pass = pass;
    pass_name_shown = false;
    if (DebugEnabled(DBIT(5))) {
        DisplayCurrentPassName();
    }
}

void DisplayCurrentPassName() {
    const char *name = PassNameOf(current_pass);
    if (std::strcmp(name, "Number") == 0)
        Logger("\n%s 0x%x pass", name, current_pass);
    else
        Logger("\n%s pass", name);
    pass_name_shown = true;
}

// The list needs room for NumBoards entries and the closing null. Boards keep their BoardData
// order, and the predicate is not called for a board with an error.
int MakeList(BoardList list, PassPredicate predicate, int pass) {
    int n = 0;
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (b->error_code == 0 && predicate(b, pass))
            list[n++] = b;
    }
    list[n] = nullptr;
    return n;
}

void ProcessList(BoardList list, BoardAction action) {
    for (BoardList p = list; *p; ++p)
        action(*p);
}

void DisplayBoardList(BoardList list, const char *name) {
    if (!DebugEnabled(DBIT(4)))
        return;
    if (!pass_name_shown)
        DisplayCurrentPassName();
    Logger("\n   %18s (", name ? name : "");
    for (BoardList p = list; *p; ++p)
        Logger("%x ", (*p)->board_id);
    Logger(") ");
}

// Returns 0 after the last pass, or 1 as soon as an after action ends the run. Both pass numbers
// are included.
int LoadBoardsWith(int first, int last, const DnldTaskRow *const *tasks) {
    BoardRecord *list[kMaxBoards + 1];
    ended_code = 0;
    for (int pass = first; pass <= last; ++pass) {
        DisplayNewPassName(pass);
        for (int t = 0; t < kNumTaskTables; ++t) {
            for (const DnldTaskRow *row = tasks[t]; row->predicate; ++row) {
                // With no board picked the whole row is skipped, its after action too, so a file
                // check placed there runs only when some board needs the file.
                if (MakeList(list, row->predicate, pass) == 0)
                    continue;
                DisplayBoardList(list, row->name);
                if (row->board_action)
                    ProcessList(list, row->board_action);
                // The list is not rebuilt after the board actions. It can hold boards that have
                // just failed, so a list action has to test error_code itself.
                if (row->list_action)
                    row->list_action(list);
                if (row->after_action && row->after_action() != 0) {
                    // A boot or extension file problem leaves every board
                    // still to be loaded failed, not installed.
                    if (ended_code)
                        for (int i = 0; i < NumBoards; ++i) {
                            BoardRecord *b = &BoardData[i];
                            // Boards due in earlier passes keep their result. If pass 3 ends with
                            // code 6, a board with runtime_pass 2 is untouched, while those with 3
                            // or 5 fail with 6.
                            if (b->error_code == 0 && b->runtime_pass >= static_cast<uint32_t>(pass))
                                FailBoard(b, ended_code, 0);
                        }
                    return 1;
                }
                if (DebugEnabled(DBIT(19)))
                    WaitForEnterKey("to continue:");
            }
        }
        DoMediumDelay(InterpassDelay);
    }
    return 0;
}

int LoadBoards(int first, int last) { return LoadBoardsWith(first, last, DnldTask); }

// Works in three sweeps: attach a block to each board, do the first read of each block, then pass
// a missing file or buffer on to every board that uses the block.
void AllocateBuffers(BoardList list) {
    int largest = 0;
    for (BoardList p = list; *p; ++p) {
        BoardRecord *b = *p;
        // Cleared before the tests below, so that a board with nothing to load is seen by
        // DownloadFWLs as having no file.
        b->file_block = nullptr;
        if (b->error_code != 0 || !b->download_file || !b->download_file[0])
            continue;
        FileBlock *f = AllocateNewFileBlock(b->download_file);
        if (!f) {
            Logger("\nERROR: Failed to allocate file block for board %x", b->board_id);
            handle_error(b, kErrNoBlock, 0);
            continue;
        }
        b->file_block = f;
        // The start offset and read function belong to the block. Where boards share one, the last
        // board's values stand, so they need to agree.
        f->skip = b->file_start;
        f->read_fn = b->read_fn;
        if (b->piece_size > largest)
            largest = b->piece_size;
    }
    AllocateAllFileBuffers(largest);
    for (FileBlock *f = GetFirstFileBlock(); f; f = GetNextFileBlock()) {
        // Blocks without a file or buffer are left for the last sweep, which gives their boards
        // the error. kBlockRead keeps a block from getting a second first read.
        if (f->file < 0 || !f->buffer || (f->state & kBlockRead))
            continue;
        BoardRecord *reader = reader_of(list, f);
        if (DebugEnabled(DBIT(7)))
            Logger("\n%s: initial read ", f->name);
        // The skipped bytes are read and dropped, a buffer at a time.
        for (unsigned left = f->skip; left > 0;) {
            const unsigned n = left < f->buffer_size ? left : f->buffer_size;
            const ssize_t r = ::read(f->file, f->buffer, n);
            // A file shorter than the skip, or a read error, ends the skipping early.
            if (r <= 0)
                break;
            left -= static_cast<unsigned>(r);
        }
        f->state |= kBlockRead;
        refill(reader, f);
        TotalFileSize += f->total;
        if (DebugEnabled(DBIT(7)))
            Logger("done");
    }
    for (BoardList p = list; *p; ++p) {
        BoardRecord *b = *p;
        FileBlock *f = b->file_block;
        if (b->error_code != 0 || !f)
            continue;
        if (f->file < 0) {
            handle_error(b, kErrNoFile, 0);
            f->state |= kBlockFailed;
        } else if (!f->buffer) {
            handle_error(b, kErrNoBlock, 0);
            f->state |= kBlockFailed;
        }
    }
}

// Returns how many boards saw their file through to the end. Boards that failed or had no file are
// not counted.
int DownloadFWLs(BoardList list) {
    Logger(".");
    AllocateBuffers(list);
    BytesDownloaded = 0;
    bool active[kMaxBoards + 1] = {};
    int count = 0;
    for (BoardList p = list; *p; ++p, ++count)
        active[count] = (*p)->error_code == 0;
    int finished_boards = 0;
    for (unsigned step = 1;; ++step) {
        bool any = false;
        for (int i = 0; i < count; ++i)
            any = any || active[i];
        if (!any)
            break;
        // Send step.
        bool used[kMaxFileBlocks] = {};
        for (int i = 0; i < count; ++i) {
            BoardRecord *b = list[i];
            if (!active[i] || b->error_code != 0)
                continue;
            FileBlock *f = b->file_block;
            if (!f) {
                // A board without a file still gets one call, with no data. The check step of the
                // same round then retires it.
                if (b->send_fn)
                    b->send_fn(b, nullptr, 0);
                continue;
            }
            if (finished(f))
                continue;
            // A board whose download buffer holds nothing never takes a
            // byte: it would hold the shared block, and every board that
            // loads the same file, at the same place for ever.
            if (b->piece_size == 0 && f->bytes_left > 0) {
                handle_error(b, kErrNoBuffer, kNoBoardBuffer);
                continue;
            }
            // With 1000 bytes left and a piece size of 600, the board is offered 600 and in the
            // next round 400.
            const unsigned n = f->bytes_left < b->piece_size ? f->bytes_left : b->piece_size;
            const int took = b->send_fn ? b->send_fn(b, f->position, n) : -1;
            // The count is capped so that bytes_left, an unsigned 16-bit value, cannot wrap below
            // zero. The last board to succeed sets it for the whole block, so boards sharing a
            // file must take equal counts.
            if (took >= 0)
                f->last_piece = static_cast<uint16_t>(took > f->bytes_left ? f->bytes_left : took);
            used[f->number - 1] = true;
        }
        // Advance step.
        for (FileBlock *f = GetFirstFileBlock(); f; f = GetNextFileBlock()) {
            // Each block moves on once per round however many boards were sent the piece, so
            // BytesDownloaded counts file bytes and not bytes per board.
            if (!used[f->number - 1] || finished(f))
                continue;
            f->bytes_left = static_cast<uint16_t>(f->bytes_left - f->last_piece);
            BytesDownloaded += f->last_piece;
            // With a 1000-byte buffer and 500-byte pieces, the second piece empties the buffer and
            // causes a refill. Once kBlockLast is set, emptying it sets kBlockSent instead.
            if (f->bytes_left > 0)
                f->position += f->last_piece;
            else if (f->state & kBlockLast)
                f->state |= kBlockSent;
            else
                refill(reader_of(list, f), f);
            // Cleared so that a round in which every send fails does not advance by the previous
            // count.
            f->last_piece = 0;
        }
        if (step % 16 == 0)
            Logger(".");
        // Check step.
        for (int i = 0; i < count; ++i) {
            BoardRecord *b = list[i];
            if (!active[i])
                continue;
            if (b->error_code != 0) {
                active[i] = false;
                continue;
            }
            // A board without a check function counts as accepted.
            const int r = b->check_fn ? b->check_fn(b) : 0;
            FileBlock *f = b->file_block;
            if (r != 0 || b->error_code != 0 || !f) {
                active[i] = false;
                continue;
            }
            if (f->state & kBlockFailed) {
                handle_error(b, kErrRead, 0);
                active[i] = false;
            } else if (f->state & (kBlockSent | kBlockDone)) {
                // The first board to get here sets kBlockDone. The others sharing the block still
                // pass the same test and are counted too.
                f->state |= kBlockDone;
                ++finished_boards;
                active[i] = false;
            }
        }
    }
    DeallocateAllFileBlocks();
    Logger(".");
    // The blocks are gone by now, so no board may keep a pointer to one.
    for (BoardList p = list; *p; ++p)
        (*p)->file_block = nullptr;
    return finished_boards;
}

void ResetPassEngine() {
    current_pass = 0;
    pass_name_shown = false;
    ended_code = 0;
    BootFwName = "KINDLER";
    BytesDownloaded = TotalFileSize = 0;
}

void ResetPassState() {
    ResetPassEngine();
    ResetBootPass();
    ResetExtensionPass();
    ResetRuntimePass();
    ResetHexTrunk();
    ResetFwlState();
    ResetDiagState();
}

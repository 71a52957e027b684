// The board-id file ".bentry.cfg" in the configuration directory: 128
// entries of 16 bytes, the position of an entry being the board id, that
// keep which PCI board with an id display (known by its serial number) had
// which id. The entries are read at the start, consulted by the PCI
// discovery, corrected after the store records and written back; ids
// assigned here take effect in the next run. A file shorter than 2048 bytes
// counts as missing, and every serial number read is terminated.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fp_product.h"
#include "fp_publish.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
BoardFileEntry entries[bentry::kEntries];
// These are counts, not flags, because several boards may claim the same id before the serial
// numbers are verified.
uint16_t ids_in_use[bentry::kEntries];
bool entries_read = false;  // until the file is read no board has an id in it

// A slash is added when the directory does not end in one. A path that does not fit is reported as
// failure rather than used cut short.
bool board_file_path(char *out, size_t size) {
    if (!ConfigFilePath)
        return false;
    size_t n = std::strlen(ConfigFilePath);
    const char *sep = n > 0 && ConfigFilePath[n - 1] == '/' ? "" : "/";
    const int w = std::snprintf(out, size, "%s%s%s", ConfigFilePath, sep, bentry::kFileName);
    return w > 0 && static_cast<size_t>(w) < size;
}

// Bus and slot get kNone rather than 0, since 0 could be the place of an actual board and
// SearchBoardFileForId would match it.
void clear_entry(BoardFileEntry &e) {
    e.presence = 0;
    e.bus = bentry::kNone;
    e.slot = bentry::kNone;
    std::memset(e.serial, 0, sizeof e.serial);
}

void init_entries() {
    for (BoardFileEntry &e : entries)
        clear_entry(e);
    entries_read = true;
}

bool id_display_board(const BoardRecord *b) { return b->device_type == kDevPci && PFlagIsSet(b, kPFlagIdDisplay) != 0; }

// The caller must have found the id available and released the board's former one. The serial
// number in the entry is not touched: verify_one arrives with one that already matches, and
// AssignIdsToLEDBoards writes it afterwards.
void take_id(BoardRecord *b, unsigned id) {
    SetIdUse(id, 1);
    b->board_id = static_cast<uint16_t>(id);
    SetBrdPresence(id, 1);
    entries[id].bus = b->pci_bus;
    entries[id].slot = b->slot;
}

// The entry holding the board's serial number, or -1 (never for an empty one).
int find_serial(const char *serial) {
    // Cleared entries hold an empty serial number, so an empty search would otherwise hit the
    // first unused id.
    if (!serial[0])
        return -1;
    for (unsigned i = 0; i < bentry::kEntries; ++i)
        if (std::strncmp(entries[i].serial, serial, bentry::kSerialSize) == 0)
            return static_cast<int>(i);
    return -1;
}

// Expects CollectUsedIdsData to have counted the board's present id, because that use is given
// back here before the id is judged. The board ends up with a confirmed id, the id the file holds
// for its serial number, or the kSecondNeedsId flag and no counted use.
void verify_one(BoardRecord *b) {
    const unsigned id = b->board_id;
    const bool dbg = DebugEnabled(DBIT(6));
    if (id < bentry::kEntries && std::strncmp(b->serial_number, entries[id].serial, bentry::kSerialSize) == 0) {
        // The board's own use is dropped first so that the test sees the other users alone. A
        // count of 1 falls to 0 and the id is confirmed; a count of 2 falls to 1 and this board
        // needs another id.
        SetIdUse(id, 0);
        if (IsIdAvailable(id)) {
            SetIdUse(id, 1);
            SetBrdPresence(id, 1);
            if (dbg)
                Logger("\nBoard %d confirmed its serial number %s\n", id, b->serial_number);
        } else {
            b->second_flags |= kSecondNeedsId;
        }
        return;
    }
    const int at = find_serial(b->serial_number);
    // The present id belongs to a different serial number or to none, so it is released whatever
    // the search found.
    SetIdUse(id, 0);
    if (at < 0) {
        if (dbg)
            Logger("\nNot able to find a match for serial number %s\n", b->serial_number);
        b->second_flags |= kSecondNeedsId;
        return;
    }
    if (dbg)
        Logger("\nFound serial number %s at id %d\n", b->serial_number, at);
    // The id on file can still be in use by another board, and then this one waits for
    // AssignIdsToLEDBoards.
    if (IsIdAvailable(static_cast<unsigned>(at))) {
        take_id(b, static_cast<unsigned>(at));
    } else {
        if (dbg)
            Logger("\nId %d is not available for use by the board with serial number %s\n", at, b->serial_number);
        b->second_flags |= kSecondNeedsId;
    }
}
}  // namespace

void ResetBoardFileState() {
    for (BoardFileEntry &e : entries)
        clear_entry(e);
    std::memset(ids_in_use, 0, sizeof ids_in_use);
    entries_read = false;
}

// The pointer leads into the live table, so writing through it changes what WriteBoardFile saves.
BoardFileEntry *BoardFileEntryOf(unsigned id) { return id < bentry::kEntries ? &entries[id] : nullptr; }

void SetIdUse(unsigned id, int use) {
    if (id >= bentry::kEntries)
        return;
    if (use) {
        ++ids_in_use[id];
        if (DebugEnabled(DBIT(6)))
            Logger("\nId %d usage incremented. Used by %d board(s)\n", id, ids_in_use[id]);
    } else {
        // Stopping at 0 keeps the unsigned count from wrapping to 65535, which would make the id
        // look used.
        if (ids_in_use[id] > 0)
            --ids_in_use[id];
        if (DebugEnabled(DBIT(6)))
            Logger("\nId %d usage decremented. Used by %d board(s)\n", id, ids_in_use[id]);
    }
}

void SetBrdPresence(unsigned id, uint16_t value) {
    if (id >= bentry::kEntries)
        return;
    entries[id].presence = value;
    if (DebugEnabled(DBIT(6)))
        Logger("\nPresence for board with id %d set to %d\n", id, value);
}

// An id outside the table counts as present here and as unavailable in IsIdAvailable, so neither
// answer offers it for use.
bool IsPresent(unsigned id) { return id >= bentry::kEntries || entries[id].presence != 0; }
bool IsIdAvailable(unsigned id) { return id < bentry::kEntries && ids_in_use[id] == 0; }

// The layout is written field by field in little-endian order, independent of the struct's layout
// in memory. The entry for id 5 starts at byte 80, its serial number at byte 86.
void EncodeBoardFile(uint8_t out[bentry::kFileSize]) {
    std::memset(out, 0, bentry::kFileSize);
    for (unsigned i = 0; i < bentry::kEntries; ++i) {
        uint8_t *p = out + i * bentry::kEntrySize;
        kvrn::put_u16le(p, bentry::kPresence, entries[i].presence);
        kvrn::put_u16le(p, bentry::kBus, entries[i].bus);
        kvrn::put_u16le(p, bentry::kSlot, entries[i].slot);
        std::memcpy(p + bentry::kSerial, entries[i].serial, bentry::kSerialSize);
    }
}

void DecodeBoardFile(const uint8_t in[bentry::kFileSize]) {
    for (unsigned i = 0; i < bentry::kEntries; ++i) {
        const uint8_t *p = in + i * bentry::kEntrySize;
        entries[i].presence = static_cast<uint16_t>(kvrn::get_u16le(p, bentry::kPresence));
        entries[i].bus = static_cast<uint16_t>(kvrn::get_u16le(p, bentry::kBus));
        entries[i].slot = static_cast<uint16_t>(kvrn::get_u16le(p, bentry::kSlot));
        std::memcpy(entries[i].serial, p + bentry::kSerial, bentry::kSerialSize);
        entries[i].serial[bentry::kSerialSize - 1] = '\0';
    }
}

// Returns 1 for an open or read error other than a missing file; the entries and entries_read then
// stay as they were. The use counts are cleared in every case, so CollectUsedIdsData has to run
// afterwards.
int ReadBoardFile() {
    std::memset(ids_in_use, 0, sizeof ids_in_use);
    char path[512];
    if (!board_file_path(path, sizeof path)) {
        init_entries();
        return 0;
    }
    uint8_t data[bentry::kFileSize];
    size_t got = 0;
    FILE *f = std::fopen(path, "rb");
    if (f) {
        got = std::fread(data, 1, sizeof data, f);
        // The error state must be read before fclose, after which the stream may no longer be
        // used.
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) {
            Logger("\nFailed to retrieve data from %s\n", bentry::kFileName);
            return 1;
        }
    } else if (errno != ENOENT) {
        Logger("\nFailed to retrieve data from %s\n", bentry::kFileName);
        return 1;
    }
    if (got < bentry::kFileSize) {
        // Missing, or too short to hold every entry: an empty table.
        init_entries();
        if (DebugEnabled(DBIT(6)))
            Logger("\nNew board entry structure initialized\n");
        return 0;
    }
    DecodeBoardFile(data);
    entries_read = true;
    if (DebugEnabled(DBIT(6)))
        Logger("\nFile %s read into memory\n", bentry::kFileName);
    return 0;
}

// Looks up by position, not by serial number, as the board's bus and slot are what is compared.
// The lowest matching id is returned, and kNone when nothing fits.
uint16_t SearchBoardFileForId(const BoardRecord *board) {
    if (!entries_read)
        return bentry::kNone;
    for (unsigned i = 0; i < bentry::kEntries; ++i) {
        if (entries[i].bus == board->pci_bus && entries[i].slot == board->slot) {
            if (DebugEnabled(DBIT(6)))
                Logger("\nFound a match for id %d bus %d and slot %d\n", i, board->pci_bus, board->slot);
            return static_cast<uint16_t>(i);
        }
    }
    return bentry::kNone;
}

// Counts every board, not just those with an id display, so that their ids are not handed out. It
// must run once before the verification, since a second run would count each id twice.
void CollectUsedIdsData() {
    for (int i = 0; i < NumBoards; ++i)
        SetIdUse(BoardData[i].board_id, 1);
}

void VerifySerialNumberOfLEDBoards() {
    for (int i = 0; i < NumBoards; ++i)
        if (id_display_board(&BoardData[i]))
            verify_one(&BoardData[i]);
}

// Runs after the verification, which sets the flag tested here and has already released the old
// ids.
void AssignIdsToLEDBoards() {
    unsigned next = 0;
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (!id_display_board(b) || !(b->second_flags & kSecondNeedsId))
            continue;
        // The search never goes back, as ids passed over are in use and take_id marks each one
        // handed out. With 0 and 1 in use and 2 and 3 free, the first board gets 2 and the second
        // gets 3.
        while (next < bentry::kEntries && !IsIdAvailable(next))
            ++next;
        if (next >= bentry::kEntries) {
            Logger("\nNumber of boards in need of id exceeded the number of available ids\n");
            // The remaining boards keep their present board_id and the kSecondNeedsId flag.
            return;
        }
        take_id(b, next);
        // Clearing the whole field first removes the former owner's characters and leaves a
        // terminator after the at most 9 bytes copied.
        std::memset(entries[next].serial, 0, bentry::kSerialSize);
        std::memcpy(entries[next].serial, b->serial_number, strnlen(b->serial_number, bentry::kSerialSize - 1));
        b->second_flags &= static_cast<uint16_t>(~kSecondNeedsId);
        if (DebugEnabled(DBIT(6)))
            Logger("\nAssigned id %d to the board with serial number %s bus %d slot %d\n", next, entries[next].serial,
                   b->pci_bus, b->slot);
        ++next;
    }
}

int WriteBoardFile() {
    // Entries not marked present in this run lose their serial number and place, which frees them
    // for later boards. This has to come before presence is zeroed below, or every entry would be
    // cleared.
    for (BoardFileEntry &e : entries)
        if (!e.presence)
            clear_entry(e);
    // Presence is saved as 0 so that the next run starts with no id marked and each board must be
    // confirmed anew. The table in memory is changed as well.
    for (BoardFileEntry &e : entries)
        e.presence = 0;
    uint8_t data[bentry::kFileSize];
    EncodeBoardFile(data);
    char path[512];
    if (!board_file_path(path, sizeof path)) {
        Logger("\nFailed to open file %s for writing\n", bentry::kFileName);
        return 1;
    }
    // Readable by the tools, writable by the installer only.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Logger("\nFailed to open file %s for writing\n", path);
        return 1;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    while (done < sizeof data) {
        // A write may take fewer bytes than asked, so the loop continues from done. An interrupted
        // call is repeated; any other error, or a result of 0, ends the loop with done short.
        const ssize_t n = ::write(fd, data + done, sizeof data - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The result of close counts because some write errors are reported only there. After a short
    // write the && skips this close, and the branch below closes the descriptor instead, so it is
    // closed once either way.
    const bool ok = done == sizeof data && ::close(fd) == 0;
    if (!ok) {
        if (done != sizeof data)
            ::close(fd);
        Logger("\nFailed to save data into %s\n", bentry::kFileName);
        return 1;
    }
    return 0;
}

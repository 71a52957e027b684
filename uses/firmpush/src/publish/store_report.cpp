// The "Board" record of the shared store for one base board: its texts and
// numbers at their fixed offsets, the time of the run, and the ping token of
// its device ranges built from the board's voice and network device lists
// ("vcxxB5$vcxxB6$vcxxB7$" gives "v5,v7").
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fp_product.h"
#include "fp_publish.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
uint8_t records[bci::kMaxRecords][bci::kSize];

// A text cut to fit its field with its NUL.
void put_text(uint8_t *rec, unsigned off, unsigned size, const char *text) {
    std::memset(rec + off, 0, size);
    if (!text)
        return;
    const size_t n = std::strlen(text);
    std::memcpy(rec + off, text, n < size - 1 ? n : size - 1);
}

// First name and number of names of a "$"-separated list.
int first_and_count(const char *list, char *first, size_t room) {
    first[0] = '\0';
    int count = 0;
    for (const char *p = list; *p;) {
        const char *end = std::strchr(p, '$');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n > 0) {
            if (count == 0) {
                const size_t k = n < room - 1 ? n : room - 1;
                std::memcpy(first, p, k);
                first[k] = '\0';
            }
            ++count;
        }
        p += n + (end ? 1 : 0);
    }
    return count;
}

int number_after(const char *name, size_t prefix) {
    if (std::strlen(name) <= prefix)
        return 0;
    int n = 0;
    std::sscanf(name + prefix, "%d", &n);
    return n;
}

// The firmware file's name without its directory and extension: the board's
// display name, which is that already, or else the name of its file with
// both taken off. The display name keeps its dots ("v2.1.board").
void firmware_base(const BoardRecord *b, char *out, size_t size) {
    out[0] = '\0';
    if (b->firmware_name[0]) {
        std::snprintf(out, size, "%s", b->firmware_name);
        return;
    }
    if (const char *name = BoardFirmwareName(b))
        BaseNameWithoutExtension(out, size, name);
}
}  // namespace

uint8_t *BoardConfigRecord(int slot) {
    return slot >= 0 && static_cast<unsigned>(slot) < bci::kMaxRecords ? records[slot] : nullptr;
}

char *MakePingToken(const BoardRecord *board, char *dest, size_t room) {
    char voice[sizeof board->voice_devices + 1], network[sizeof board->network_devices + 1];
    std::snprintf(voice, sizeof voice, "%.*s", static_cast<int>(sizeof board->voice_devices), board->voice_devices);
    std::snprintf(network, sizeof network, "%.*s", static_cast<int>(sizeof board->network_devices),
                  board->network_devices);
    char token[600], first[64];
    int n = 0;
    const int voices = first_and_count(voice, first, sizeof first);
    if (voices > 0) {
        const int v = number_after(first, 5);
        n = std::snprintf(token, sizeof token, "v%d,v%d", v, v + voices - 1);
    } else {
        n = std::snprintf(token, sizeof token, "v0,v0");
    }
    const int nets = first_and_count(network, first, sizeof first);
    if (nets > 0 && (strnicmp(first, "tkiB", 4) == 0 || strnicmp(first, "lqiB", 4) == 0)) {
        const int v = number_after(first, 4);
        n += std::snprintf(token + n, sizeof token - static_cast<size_t>(n), ",%c%d,%c%d", first[0], v, first[0],
                           v + nets - 1);
    } else {
        n += std::snprintf(token + n, sizeof token - static_cast<size_t>(n), ",l0,l0");
    }
    if (n < 0 || static_cast<size_t>(n) > room)
        return nullptr;
    std::memcpy(dest, token, static_cast<size_t>(n) + 1);
    return dest;
}

int CopyBoardReport2BoardConfigInfo(const BoardRecord *board, int slot, const char *version) {
    uint8_t *rec = BoardConfigRecord(slot);
    if (!rec)
        return 0;
    std::memset(rec, 0, bci::kSize);
    put_text(rec, bci::kVersion, bci::kText, bci::kVersionText);
    put_text(rec, bci::kModel, bci::kText, board->board_name);
    kvrn::put_u32le(rec, bci::kType, 2);
    put_text(rec, bci::kFuncDescr, bci::kText, board->description ? board->description : "Not Available");
    char fw[bci::kText];
    firmware_base(board, fw, sizeof fw);
    put_text(rec, bci::kFWName, bci::kText, fw);
    put_text(rec, bci::kFWVers, bci::kText, version);
    char serial[9];
    std::snprintf(serial, sizeof serial, "%.8s", board->serial_number);
    put_text(rec, bci::kSerNum, bci::kText, serial);
    kvrn::put_u32le(rec, bci::kMemBaseAddr, board->memory_base);
    kvrn::put_u32le(rec, bci::kIOBaseAddr, board->port);
    kvrn::put_u32le(rec, bci::kIrq, board->interrupt);
    kvrn::put_u32le(rec, bci::kBoardID, board->board_id);
    kvrn::put_u32le(rec, bci::kPCISlotID, board->device_type == kDevPci ? board->slot : 0);
    kvrn::put_u32le(rec, bci::kOperStatus, board->error_code == 0 ? 2 : 4);
    const std::time_t now = std::time(nullptr);
    char date[64] = "";
    std::tm tmv;
    if (localtime_r(&now, &tmv))
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &tmv);
    put_text(rec, bci::kDeviceChangeDate, bci::kText, date);
    MakePingToken(board, reinterpret_cast<char *>(rec + bci::kPingToken), bci::kPingTokenSize - 1);
    return 0;
}

// Reads an arbitrary board-id file and corrects it for a few id-display
// boards. Input: one byte with the number of boards (low 3 bits), then for
// each board its id, its slot and 9 serial-number bytes, then the file. The
// file written back is always 2048 bytes and every serial number in it is
// terminated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../firmpush_root.h"
#include "fp_product.h"
#include "fp_publish.h"
#include "fp_run.h"
#include "fp_seams.h"

namespace {
const ProductInfo kIdDisplay{"FUZZ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kPFlagIdDisplay, 0};
std::string root;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (root.empty())
        root = firmpush_fuzz_root();
    if (size == 0)
        return 0;
    ResetFirmpushState();
    LogOnly = 1;
    if (DetermineConfigFilePath() != 0)
        std::abort();
    const unsigned boards = data[0] & 7;
    size_t at = 1;
    for (unsigned i = 0; i < boards && at + 11 <= size; ++i, at += 11) {
        BoardRecord *b = AllocateNewBoard();
        b->device_type = kDevPci;
        b->product = &kIdDisplay;
        b->board_id = data[at];
        b->slot = data[at + 1];
        b->pci_bus = 1;
        std::memcpy(b->serial_number, data + at + 2, 8);
        b->serial_number[8] = '\0';
    }
    const std::string path = root + "/usr/kelvarin/cfg/.bentry.cfg";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + at, 1, size - at, f);
    std::fclose(f);
    if (ReadBoardFile() == 0) {
        for (int i = 0; i < NumBoards; ++i) {
            BoardRecord probe{};
            probe.pci_bus = 1;
            probe.slot = BoardData[i].slot;
            const uint16_t id = SearchBoardFileForId(&probe);
            if (id != 0xFFFF)
                BoardData[i].board_id = id;
        }
        CollectUsedIdsData();
        VerifySerialNumberOfLEDBoards();
        AssignIdsToLEDBoards();
        if (WriteBoardFile() != 0)
            std::abort();
        f = std::fopen(path.c_str(), "rb");
        if (!f)
            std::abort();
        uint8_t back[2049];
        const size_t n = std::fread(back, 1, sizeof back, f);
        std::fclose(f);
        if (n != 2048)
            std::abort();
        for (unsigned e = 0; e < 128; ++e)
            if (!std::memchr(back + e * 16 + 6, '\0', 10))
                std::abort();
    }
    ResetFirmpushState();
    return 0;
}

// Reads arbitrary parameter files into a board's packet. Input: one flag
// byte (bits 0-1: the download message, or the span preload block of
// format 0x10F, 0x110 or 0x111; bits 2-7: the buffer size in units of 24 bytes), then the
// file. The parse must end, write only inside the packet and leave nothing
// behind for the next input. Download messages go nowhere; the span block
// goes to a port driver that is not there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../firmpush_root.h"
#include "fp_param.h"
#include "fp_run.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
std::string root;

void no_download(BoardRecord *, const uint8_t *, unsigned) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (root.empty()) {
        root = firmpush_fuzz_root();
        ParamDownloadExchange = no_download;
    }
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    ResetFirmpushState();
    LogOnly = 1;
    if (DetermineConfigFilePath() != 0)
        std::abort();
    const std::string path = root + "/usr/kelvarin/data/fuzz.prm";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    BoardRecord *b = AllocateNewBoard();
    b->board_id = 1;
    b->device_type = kDevPci;
    b->download_mode = kModeSharedMemory;
    // The download message, or the span block for the three formats (the
    // old formats' firmware messages need a running board).
    static const uint16_t kFormats[] = {0x111, 0x10F, 0x110, 0x111};
    b->fwl_format = kFormats[flags & 3];
    if ((flags & 3) != 0)
        b->flags |= kFlagSpanPreload;
    b->segment_count = 1;
    b->vboard_windows[0] = 0xD0000;
    ExtendNameList(&b->parm_files, "fuzz.prm", 0);
    const unsigned buffer_size = (flags >> 2) * 24u;
    // Exactly the caller's room, so a write past it is seen.
    std::vector<uint8_t> buffer(buffer_size);
    ParseParameterFile(b, buffer_size ? buffer.data() : nullptr, buffer_size);
    ResetFirmpushState();
    return 0;
}

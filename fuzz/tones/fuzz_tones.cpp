// Fuzz target: tone-set files and settings files from outside. Input: a
// 16-bit little-endian length n, n bytes of pbxsetting.txt, then the bytes of
// a tone-set file. The settings are read by every settings function; the
// file is opened, listed, searched, consolidated, reported, saved and loaded
// through tsf_GetTSF (with settings that name it). Everything happens in a
// private folder (TMPDIR and KVRNCFGPATH point there). The header's tone-set
// count is held to 40 so that one input stays quick.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "temp_root.h"
#include "tonebank.h"

namespace {

constexpr unsigned kMaxSets = 40;

std::string g_dir;

void put(const std::string &path, const uint8_t *data, size_t n) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    if (n > 0)
        std::fwrite(data, 1, n, f);
    std::fclose(f);
}

void setup() {
    if (!g_dir.empty())
        return;
    static const kvrn::test::TempRoot dir{"fuzz-tones", kvrn::test::TempRoot::Plain};
    g_dir = dir.str();
    setenv("TMPDIR", g_dir.c_str(), 1);
    setenv("KVRNCFGPATH", g_dir.c_str(), 1);
}

void read_settings() {
    char path[256];
    tsf_GetTSFFileName(path);
    tsf_IsTSFInEffect();
    tsf_IsDisconnectInEffect();
}

void work_on_open_file() {
    TSF_TSETNAME nm;
    TSF_TONEDEF tones[TSF_NUM_TONES];
    int idx = 0;
    for (int number = 1; number <= static_cast<int>(kMaxSets) + 1; ++number) {
        const int r = tsf_GetTonesetName(number, &idx, &nm);
        if (r == TSF_ENDOFLIST)
            break;
        tsf_GetTonesetData(number - 1, tones);
    }
    unsigned char found = 0;
    tsf_FindToneset("PBX", &idx, &found, &nm);
    for (int start = 0; tsf_GetTonesetNameForBuild(static_cast<unsigned short>(start), &idx, &nm) == 0;)
        start = idx + 1;
    TN_TMPLT t[TSF_NUM_DNLD];
    std::memset(t, 0, sizeof t);
    tsf_GetDownloadData(t);
    VC_CAP cap;
    tsf_SetCAP(t, &cap);
    tsf_GenerateReport(1);
    TSF_COMPCFG cfg;
    tsf_CompileGenTset(tsf_ClearCompcfg(&cfg));
    tsf_GenerateReport(1);
    cfg.cc_nodefaults = 1;
    cfg.cc_dialtone = 252;
    tsf_CompileGenTset(&cfg);
    if (tsf_AddToScratchpad(0, &idx) == 0)
        tsf_PasteFromScratchpad(idx, &idx);
    tsf_DeleteToneset(0);
    tsf_SaveFile((g_dir + "/saved.tsf").c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setup();
    size_t n = size >= 2 ? (data[0] | (data[1] << 8)) : 0;
    if (n > size - (size >= 2 ? 2 : size))
        n = size >= 2 ? size - 2 : 0;
    const uint8_t *settings = data + (size >= 2 ? 2 : size);
    std::string file(reinterpret_cast<const char *>(settings + n), size - (size >= 2 ? 2 : size) - n);
    if (file.size() >= 105) {
        const unsigned sets = static_cast<unsigned char>(file[103]) | (static_cast<unsigned char>(file[104]) << 8);
        if (sets > kMaxSets) {
            file[103] = static_cast<char>(kMaxSets);
            file[104] = 0;
        }
    }
    const std::string cfg = g_dir + "/pbxsetting.txt";
    const std::string tsf = g_dir + "/f.tsf";
    put(cfg, settings, n);
    read_settings();

    put(tsf, reinterpret_cast<const uint8_t *>(file.data()), file.size());
    if (tsf_InitApp() == 0) {
        TSF_FILEINFO fi;
        const int r = tsf_OpenFile(tsf.c_str(), &fi, 0);
        if (r == 0 || r == TSF_READONLY)
            work_on_open_file();
        tsf_CloseFile();
        tsf_ExitApp();
    }

    const std::string named = "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH " + tsf + "\nKVRNDISCONNECTTONE YES\n";
    put(cfg, reinterpret_cast<const uint8_t *>(named.data()), named.size());
    put(tsf, reinterpret_cast<const uint8_t *>(file.data()), file.size());
    TN_TMPLT t[TSF_NUM_DNLD];
    int disconnect = 0;
    VC_CAP cap;
    tsf_GetTSF(t, &disconnect, &cap);
    return 0;
}

// The main job's tone-set step. As a tone-set editor would, it builds a file
// with one PBX's dial tone (350/50 Hz and 440/50 Hz, on 120/20, off 300/50),
// consolidates it with the built-in defaults and saves it; then it names the
// file in pbxsetting.txt with tone-set support and the disconnect tone on,
// and opens a voice channel, whose first open loads libtonebank and applies
// the consolidated download.
#include "tones_demo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kvos.h"
#include "say.h"
#include "tonebank.h"
#include "vcxx.h"

namespace {

constexpr unsigned kExpectedDebounce = 350;  // longest dial-tone off time + deviation

std::string fixed(const char *path) {
    char buf[1024];
    return kvrn_path(path, buf, sizeof buf) ? std::string(buf) : std::string();
}

// The tone-set file with its consolidated download; false on a failure.
bool write_tone_set_file(const std::string &path, std::FILE *out) {
    TSF_FILEINFO fi;
    if (tsf_InitApp() != 0 || tsf_OpenFile(nullptr, &fi, 0) != 0) {
        kvrn_say(out, "  tone-set library: cannot start a new file");
        return false;
    }
    TSF_TSETNAME names;
    std::memset(&names, 0, sizeof names);
    std::strcpy(names.nm_manufacturer, "Demo");
    std::strcpy(names.nm_model, "PBX 1");
    TSF_TONEDEF tones[TSF_NUM_TONES];
    std::memset(tones, 0, sizeof tones);
    tones[0] = {250, 350, 50, 440, 50, 120, 20, 300, 50, 10, {}};
    int idx = -1;
    TSF_COMPCFG cfg;
    int r = tsf_AddToneset(&idx, &names, tones);
    if (r == 0)
        r = tsf_MarkTonesetForBuild(idx);
    if (r == 0 && (r = tsf_CompileGenTset(tsf_ClearCompcfg(&cfg))) != 0)
        kvrn_say(out, "  tsf_CompileGenTset: %d (%s)", r, G_caErrMsg);
    TN_TMPLT t[TSF_NUM_DNLD];
    if (r == 0 && (r = tsf_GetDownloadData(t)) == 0)
        kvrn_say(out, "  consolidated dial tone %u: %u-%u Hz and %u-%u Hz, continuous from %u", t[0].tn_id,
                 t[0].tn1_min, t[0].tn1_max, t[0].tn2_min, t[0].tn2_max, t[0].tnon_min);
    if (r == 0 && (r = tsf_SaveFile(path.c_str(), 1)) == 0)
        kvrn_say(out, "  saved %s", path.c_str());
    tsf_CloseFile();
    tsf_ExitApp();
    if (r != 0)
        kvrn_say(out, "  writing the tone-set file failed: %d", r);
    return r == 0;
}

bool write_settings(const std::string &dir, const std::string &file, std::FILE *out) {
    const std::string path = dir + "/pbxsetting.txt";
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        kvrn_say(out, "  cannot write %s", path.c_str());
        return false;
    }
    std::fprintf(f, "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH %s\nKVRNDISCONNECTTONE YES\n", file.c_str());
    std::fclose(f);
    kvrn_say(out, "  %s names it, support and disconnect tone on", path.c_str());
    return true;
}

}  // namespace

int kvrn_tones_demo_run(const std::string &channel, std::FILE *out) {
    const std::string file = fixed("/usr/kelvarin/data/tones.tsf");
    const char *cfgenv = std::getenv("KVRNCFGPATH");
    const std::string cfgdir = cfgenv ? std::string(cfgenv) : fixed("/usr/kelvarin/cfg");
    kvrn_say(out, "tone-set file %s", file.c_str());
    if (file.empty() || cfgdir.empty() || !write_tone_set_file(file, out) || !write_settings(cfgdir, file, out))
        return 1;

    const int dev = vc_open(channel.c_str(), 0);
    if (dev < 0) {
        kvrn_say(out, "  vc_open(%s) failed", channel.c_str());
        return 1;
    }
    const int status = vc_TSFStatus();
    kvrn_say(out,
             "  first vc_open(%s) applied the tone-set file: vc_TSFStatus() %d, disconnect tone %d, "
             "dial-tone debounce %u",
             channel.c_str(), status, disconn_tone, pbxcap.ca_dtn_deboff);
    vc_close(dev);
    const bool ok = status == 0 && disconn_tone == 1 && pbxcap.ca_dtn_deboff == kExpectedDebounce;
    kvrn_say(out, "tone-set step %s", ok ? "done" : "FAILED");
    return ok ? 0 : 1;
}

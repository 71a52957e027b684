// The text report of the open file: header block, every tone set with its
// main tones, and (on request) the download records with the target of the
// consolidated dial tone marked. The report lies beside the file: its name
// with the extension "rpt" ("untitled.rpt" for an untitled file).
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tonebank.h"
#include "workfiles.h"

namespace {

// Prints a snapshot of the open working copy as fixed-width text. tsf_GenerateReport opens the
// output, writes the header part, then passes one Report to tone_sets and downloads, which print
// through Report::line. When a read fails, those two close the stream themselves through
// Report::fail, so their caller returns the code without closing again. The tone-set count,
// download flag and consolidated target come from ActiveFileInfo, not from the header read back,
// so a working copy must be open first.
constexpr const char kStarLine[] = "\n*****************************************************************************";
constexpr const char kHeads[] = "                        Freq 1   |   Freq 2   |   Tone On  |  Tone Off\n"
                                "                       Min   Max |  Min   Max |  Min   Max |  Min   Max\n"
                                "                       ----------|------------|------------|-----------\n";
constexpr const char kToneLine[] = "%19s : %4hu  %4hu | %4hu  %4hu | %4hd  %4hd | %4hd  %4hd\n";
// The star and blank plus 17 characters take the same 19 columns as the name in kToneLine, so both
// kinds of row line up under kHeads. Both formats must keep taking the same arguments, because
// downloads picks one of them for a single call.
constexpr const char kTargetLine[] = "* %17s : %4hu  %4hu | %4hu  %4hu | %4hd  %4hd | %4hd  %4hd\n";
constexpr int kListedTones[] = {250, 253, 254, 255, 257};

// Indexed by the top four bits of the version word. Entry 0 only keeps index and kind equal, since
// kind 0 returns before the lookup.
const char *const kReleases[] = {"", " Beta", " Alpha", " Experimental", " Special"};

// The version text of a version word ("1.01 Alpha 0.00").
void parse_kelvarin_version(unsigned v, char *out, std::size_t size) {
    // Each hex digit of the word prints as one character: 0x21020034 gives "1.02" here, then kind
    // 2 adds " Alpha 0.34". Bits 12 to 15 are not shown.
    int n = std::snprintf(out, size, "%X.%X%X", (v >> 24) & 0xF, (v >> 20) & 0xF, (v >> 16) & 0xF);
    const unsigned kind = v >> 28;
    // Stopping when the first part was cut short also keeps size - n from wrapping round to a huge
    // unsigned length below.
    if (kind == 0 || n < 0 || static_cast<std::size_t>(n) >= size)
        return;
    if (kind >= 5)
        std::snprintf(out + n, size - n, " Unknown Release");
    else
        std::snprintf(out + n, size - n, "%s %X.%X%X", kReleases[kind], (v >> 8) & 0xF, (v >> 4) & 0xF, v & 0xF);
}

// There is no destructor, so every path that has opened f must end in fail or in the closing
// fclose.
struct Report {
    std::FILE *f = nullptr;

    // The hidden this pointer counts as argument 1, so the format attribute names 2 and 3.
    bool line(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        const int n = std::vfprintf(f, fmt, ap);
        va_end(ap);
        return n >= 0;
    }
    // Hands the code back unchanged, so a caller can close and return in one statement; the Report
    // must not be printed to afterwards.
    int fail(int code) {
        std::fclose(f);
        f = nullptr;
        return code;
    }
};

// Open read-write with truncation, else create with mode 0664. The name is
// the library's own (beside the file, or in the current folder), so a link
// planted at it is not followed.
std::FILE *open_report(const char *name) {
    // Without O_CREAT this reuses an existing report and keeps its mode; 0664, less the umask,
    // applies only to a file made by the second attempt.
    int fd = open(name, O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fd = open(name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0664);
    if (fd < 0)
        return nullptr;
    // A failed fdopen leaves the descriptor open, hence the explicit close below.
    std::FILE *f = fdopen(fd, "w");
    if (f == nullptr)
        close(fd);
    return f;
}

void tone_name(unsigned id, char *out) { resolveToneID(static_cast<unsigned short>(id), out); }

int tone_sets(Report &r, int count) {
    r.line("%s", kStarLine);
    r.line("\n                       *  ToneSet Information and Data   *");
    r.line("\n                       ***********************************\n\n");
    for (int i = 1; i <= count; ++i) {
        TSF_TSETNAME nm;
        int index = 0;
        // Position i counts from 1 and is the number printed, while the data is fetched by the
        // index this call reports; the two must not be interchanged.
        if (int e = tsf_GetTonesetName(i, &index, &nm); e != TSF_SUCCESS)
            return r.fail(e);
        TSF_TONEDEF tones[TSF_NUM_TONES];
        if (int e = tsf_GetTonesetData(index, tones); e != TSF_SUCCESS)
            return r.fail(e);
        // One zeroed byte beyond the copied field ends the string even when a name fills all
        // TSF_NAME_LEN characters.
        char maker[TSF_NAME_LEN + 1] = {};
        char model[TSF_NAME_LEN + 1] = {};
        std::memcpy(maker, nm.nm_manufacturer, TSF_NAME_LEN);
        std::memcpy(model, nm.nm_model, TSF_NAME_LEN);
        r.line("\n\n                                 ** Toneset %d **\n\n", i);
        r.line("   Manufacturer Name:     %s\n", maker);
        r.line("   PBX Model Number :     %s\n", model);
        r.line("   Included In Build:     %s\n\n", nm.nm_inbuild ? "YES" : "NO");
        r.line("%s", kHeads);
        for (const TSF_TONEDEF &d : tones) {
            // Rows follow the order of the tone array; kListedTones only filters them.
            bool listed = false;
            for (int id : kListedTones)
                listed = listed || d.td_id == id;
            if (!listed)
                continue;
            char name[16];
            tone_name(d.td_id, name);
            // Tone sets store a centre and a deviation, so the limits are worked out here: 480
            // with deviation 20 prints as 460 and 500. The casts match the %hu and %hd
            // conversions.
            r.line(kToneLine, name, static_cast<unsigned short>(d.td_freq1 - d.td_freq1dev),
                   static_cast<unsigned short>(d.td_freq1 + d.td_freq1dev),
                   static_cast<unsigned short>(d.td_freq2 - d.td_freq2dev),
                   static_cast<unsigned short>(d.td_freq2 + d.td_freq2dev), static_cast<short>(d.td_on - d.td_ondev),
                   static_cast<short>(d.td_on + d.td_ondev), static_cast<short>(d.td_off - d.td_offdev),
                   static_cast<short>(d.td_off + d.td_offdev));
        }
    }
    return TSF_SUCCESS;
}

int downloads(Report &r) {
    const TSF_FILEINFO &fi = ActiveFileInfo.lf_info;
    TN_TMPLT t[TSF_NUM_DNLD];
    std::memset(t, 0, sizeof t);
    // Any read failure is reported as TSF_IOERR, whatever code the read gave.
    if (tsf_ReadDnldData(ActiveFileInfo.lf_workfd, t) != TSF_SUCCESS)
        return r.fail(TSF_IOERR);
    r.line("\n\n%s", kStarLine);
    r.line("\n                       *     Downloadable Toneset Data   *");
    r.line("\n                       ***********************************\n\n");
    r.line("%s", kHeads);
    // Capping the count keeps the loop inside t even if the summary claims more records.
    const int count = fi.fi_num_dnld < TSF_NUM_DNLD ? fi.fi_num_dnld : TSF_NUM_DNLD;
    for (int k = 0; k < count; ++k) {
        char name[16];
        tone_name(t[k].tn_id, name);
        const bool target = t[k].tn_id == fi.fi_dialtone;
        // Download records already hold minimum and maximum, so no deviation is applied as in
        // tone_sets.
        r.line(target ? kTargetLine : kToneLine, name, t[k].tn1_min, t[k].tn1_max, t[k].tn2_min, t[k].tn2_max,
               static_cast<short>(t[k].tnon_min), static_cast<short>(t[k].tnon_max), static_cast<short>(t[k].tnoff_min),
               static_cast<short>(t[k].tnoff_max));
    }
    r.line("\n\n ( * ) Indicates Target of Consolidated Dialtone\n");
    return TSF_SUCCESS;
}

}  // namespace

extern "C" int tsf_GenerateReport(int withdownload) {
    const TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (a.lf_workfd == -1)
        return TSF_IOERR;
    char name[TSF_PATH_MAX];
    // With no path the report goes to the current folder. Otherwise "tones.tsf" gives "tones.rpt",
    // and "a.rpt" gives "a.rpt.rpt", so the report does not truncate the open file.
    if (a.lf_path[0] == '\0')
        std::strcpy(name, "untitled.rpt");
    else if (!tonebank::sibling_name(a.lf_path, "rpt", name, sizeof name))
        return TSF_IOERR;
    Report r;
    r.f = open_report(name);
    if (r.f == nullptr)
        return TSF_IOERR;
    TSF_HEADER h;
    std::memset(&h, 0, sizeof h);
    if (int e = tsf_ReadLmHeader(a.lf_workfd, &h); e != TSF_SUCCESS)
        return r.fail(e);
    char text[sizeof h.th_text + 1] = {};
    std::memcpy(text, h.th_text, sizeof h.th_text);
    char version[64];
    parse_kelvarin_version(h.th_version, version, sizeof version);
    r.line("%s\n", text);
    if (!r.line("                          File Version: %s\n", version))
        return r.fail(TSF_IOERR);
    r.line("                  --------------------------------------------\n\n");
    r.line("                        Filename: %s\n", name);
    if (!r.line("\n                        Number of tone sets:           %u\n", a.lf_info.fi_num_tsets))
        return r.fail(TSF_IOERR);
    if (!r.line("                        File Contains Valid Download:  %s\n\n",
                a.lf_info.fi_dnld_valid ? "Yes" : "No"))
        return r.fail(TSF_IOERR);
    if (a.lf_info.fi_num_tsets > 0)
        if (int e = tone_sets(r, a.lf_info.fi_num_tsets); e != TSF_SUCCESS)
            return e;
    // Only the exact value 1 asks for the download part; other nonzero values leave it out.
    if (withdownload == 1 && a.lf_info.fi_dnld_valid == 1)
        if (int e = downloads(r); e != TSF_SUCCESS)
            return e;
    // Output is buffered, so a failure to write the last of it shows up only when the stream is
    // closed.
    return std::fclose(r.f) == 0 ? TSF_SUCCESS : TSF_IOERR;
}

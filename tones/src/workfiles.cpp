// The working copy and the scratchpad. Both are created exclusively, without
// following links, with mode 0600 and a unique name in $TMPDIR (or /tmp):
// another user cannot plant a file or link there that the library would
// write through, and two processes editing files of one base name never
// share a working copy. The working copy's name still shows the file it
// copies ("tones.tsf" gives "tones.tmp.<unique>").
//
// tsf_BuildTempFile copies the file being opened (header with the format
// constants, download records, tone sets slot by slot) or, for a new or
// untitled file, writes the default header; the scratchpad is made at the
// first open after tsf_InitApp and kept until tsf_ExitApp.
#include "workfiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fileio.h"
#include "format.h"
#include "tonebank.h"

namespace tonebank {

bool copy_name(char *out, std::size_t size, const char *src) {
    const std::size_t n = std::strlen(src);
    if (n >= size)
        return false;
    std::memcpy(out, src, n + 1);
    return true;
}

bool sibling_name(const char *path, const char *ext, char *out, std::size_t size) {
    const char *slash = std::strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    const std::size_t n = std::strlen(path);
    const std::size_t blen = std::strlen(base);
    const std::size_t elen = std::strlen(ext);
    const bool replace = blen >= 4 && base[blen - 4] == '.' && std::strcmp(base + blen - 3, ext) != 0;
    const std::size_t keep = replace ? n - 3 : n;
    const std::size_t need = keep + (replace ? 0 : 1) + elen;
    if (need >= size)
        return false;
    std::memcpy(out, path, keep);
    std::size_t at = keep;
    if (!replace)
        out[at++] = '.';
    std::memcpy(out + at, ext, elen + 1);
    return true;
}

namespace {

const char *temp_dir() {
    const char *d = std::getenv("TMPDIR");
    return d != nullptr && d[0] != '\0' ? d : "/tmp";
}

void fill_unique(char *x) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char r[6];
    if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
        unsigned long v = static_cast<unsigned long>(std::time(nullptr)) ^
            (static_cast<unsigned long>(getpid()) << 16) ^ reinterpret_cast<unsigned long>(x);
        for (unsigned char &c : r) {
            c = static_cast<unsigned char>(v);
            v = v * 6364136223846793005UL + 1442695040888963407UL;
        }
    }
    for (int i = 0; i < 6; ++i)
        x[i] = kChars[r[i] % (sizeof kChars - 1)];
}

// The working copy's template: the base name of lf_path up to and
// including its first ".", then "tmp" (".tmp" when it has no "."), then the
// unique part; "default.tmp" when no existing file is copied.
bool work_template(char *out, std::size_t size) {
    const TSF_LIBFILEINFO &a = ActiveFileInfo;
    const char *slash = std::strrchr(a.lf_path, '/');
    const char *base = slash ? slash + 1 : a.lf_path;
    if (a.lf_filefd == -1 || base[0] == '\0')
        return std::snprintf(out, size, "default.tmp.XXXXXX") < static_cast<int>(size);
    const char *dot = std::strchr(base, '.');
    const int stem = dot ? static_cast<int>(dot - base + 1) : static_cast<int>(std::strlen(base));
    const int n = std::snprintf(out, size, "%.*s%stmp.XXXXXX", stem, base, dot ? "" : ".");
    return n >= 0 && n < static_cast<int>(size);
}

// Tone sets 0 .. fi_num_tsets - 1 of the file, slot by slot, into the
// working copy.
int copy_tonesets(int from, int to, int count) {
    for (int n = 0; n < count; ++n) {
        TONESET ts;
        std::memset(&ts, 0, sizeof ts);
        if (int r = tsf_ReadToneSet(from, n, &ts); r != TSF_SUCCESS)
            return r;
        if (int r = tsf_WriteToneSet(to, n, &ts); r != TSF_SUCCESS)
            return r;
    }
    return TSF_SUCCESS;
}

int copy_existing(int file, int work) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    struct stat st;
    if (fstat(file, &st) != 0)
        return TSF_IOERR;
    TSF_HEADER h;
    std::memset(&h, 0, sizeof h);
    if (int r = tsf_ReadLmHeader(file, &h); r != TSF_SUCCESS)
        return r;
    a.lf_info = h.th_info;
    const TSF_HEADER d = default_header();
    h.th_version = d.th_version;
    h.th_rsvd = d.th_rsvd;
    h.th_dnld_offset = d.th_dnld_offset;
    h.th_version2 = d.th_version2;
    h.th_info.fi_tset_size = d.th_info.fi_tset_size;
    h.th_info.fi_dnld_size = d.th_info.fi_dnld_size;
    if (int r = tsf_WriteLmHeader(work, &h); r != TSF_SUCCESS)
        return r;
    if (int r = copy_downloads(file, work); r != TSF_SUCCESS)
        return r;
    return copy_tonesets(file, work, a.lf_info.fi_num_tsets);
}

}  // namespace

int create_private(const char *templ, char *out, std::size_t size, bool *toolong) {
    *toolong = false;
    const int n = std::snprintf(out, size, "%s/%s", temp_dir(), templ);
    const std::size_t len = std::strlen(out);
    if (n < 0 || n >= static_cast<int>(size) || len < 6 || std::strcmp(out + len - 6, "XXXXXX") != 0) {
        *toolong = n >= static_cast<int>(size);
        out[0] = '\0';
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        fill_unique(out + len - 6);
        int fd = open(out, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    out[0] = '\0';
    return -1;
}

int copy_downloads(int from, int to) {
    TN_TMPLT t[TSF_NUM_DNLD];
    std::memset(t, 0, sizeof t);
    if (int r = tsf_ReadDnldData(from, t); r != TSF_SUCCESS)
        return r;
    return tsf_WriteDnldData(to, t);
}

int write_empty_file(int fd) {
    const TSF_HEADER h = default_header();
    if (int r = tsf_WriteLmHeader(fd, &h); r != TSF_SUCCESS)
        return r;
    unsigned char zero[dnld::kSize * TSF_NUM_DNLD] = {};
    lock();
    const bool ok = seek_to(fd, TSF_DNLD_OFFSET) && write_all(fd, zero, sizeof zero);
    if (!unlock() || !ok)
        return TSF_IOERR;
    return TSF_SUCCESS;
}

}  // namespace tonebank

using namespace tonebank;

extern "C" {

int tsf_BuildTempFile(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    char templ[TSF_PATH_MAX];
    if (!work_template(templ, sizeof templ))
        return TSF_BADARGS;
    bool toolong = false;
    a.lf_workfd = create_private(templ, a.lf_workpath, sizeof a.lf_workpath, &toolong);
    if (a.lf_workfd == -1)
        return toolong ? TSF_BADARGS : TSF_IOERR;

    if (a.lf_filefd == -1 || a.lf_newfile) {
        a.lf_info = default_header().th_info;
        if (int r = write_empty_file(a.lf_workfd); r != TSF_SUCCESS)
            return r;
    } else if (int r = copy_existing(a.lf_filefd, a.lf_workfd); r != TSF_SUCCESS) {
        return r;
    }

    if (a.lf_scratchfd == -1) {
        char scratch[TSF_PATH_MAX];
        if (!copy_name(scratch, sizeof scratch, a.lf_scratchpath))
            return TSF_BADARGS;
        a.lf_scratchfd = create_private(scratch, a.lf_scratchpath, sizeof a.lf_scratchpath, &toolong);
        if (a.lf_scratchfd == -1) {
            copy_name(a.lf_scratchpath, sizeof a.lf_scratchpath, kScratchTemplate);
            return toolong ? TSF_BADARGS : TSF_IOERR;
        }
        if (int r = write_empty_file(a.lf_scratchfd); r != TSF_SUCCESS)
            return r;
    }
    return TSF_SUCCESS;
}

void tsf_CloseTemp(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (a.lf_workfd == -1)
        return;
    close(a.lf_workfd);
    unlink(a.lf_workpath);
    a.lf_workpath[0] = '\0';
    a.lf_workfd = -1;
}

void tsf_CloseScratchpad(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (a.lf_scratchfd == -1)
        return;
    close(a.lf_scratchfd);
    unlink(a.lf_scratchpath);
    copy_name(a.lf_scratchpath, sizeof a.lf_scratchpath, kScratchTemplate);
    a.lf_scratchfd = -1;
    a.lf_scratchcount = 0;
}

int tsf_BackupFile(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (!sibling_name(a.lf_path, "old", a.lf_backup, sizeof a.lf_backup)) {
        a.lf_backup[0] = '\0';
        return -1;
    }
    if (rename(a.lf_path, a.lf_backup) != 0) {
        a.lf_backup[0] = '\0';
        return -1;
    }
    return 0;
}

void tsf_RecoverFile(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (a.lf_backup[0] != '\0') {
        unlink(a.lf_path);
        rename(a.lf_backup, a.lf_path);
        a.lf_backup[0] = '\0';
    }
    a.lf_filefd = -1;
}
}

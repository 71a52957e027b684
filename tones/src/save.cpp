// Saving the working copy into a tone-set file. An existing target is first
// moved to its backup name; when that move fails the save fails before the
// target is touched. The target is written afresh (header merged with the
// live summary, download records, live tone sets renumbered without gaps);
// a failure on the way removes the partial file and moves the backup back,
// a success removes the backup. The working copy stays open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tonebank.h"
#include "workfiles.h"

namespace {

using namespace tonebank;

int create_target(const char *name, int extra) {
    return open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | extra, 0600);
}

// Moves the existing file lf_path aside; a missing file needs no backup.
bool backup_existing() {
    struct stat st;
    if (stat(ActiveFileInfo.lf_path, &st) != 0 && errno == ENOENT)
        return true;
    return tsf_BackupFile() == 0;
}

int write_contents(int target) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    TSF_HEADER h;
    std::memset(&h, 0, sizeof h);
    if (int r = tsf_ReadLmHeader(a.lf_workfd, &h); r != TSF_SUCCESS)
        return r;
    h.th_info.fi_dnld_valid = a.lf_info.fi_dnld_valid;
    h.th_info.fi_num_tsets = a.lf_info.fi_num_tsets;
    h.th_info.fi_num_dnld = a.lf_info.fi_num_dnld;
    h.th_info.fi_rsvd2 = a.lf_info.fi_rsvd2;
    h.th_info.fi_num_consolidated = a.lf_info.fi_num_consolidated;
    h.th_info.fi_dialtone = a.lf_info.fi_dialtone;
    if (int r = tsf_WriteLmHeader(target, &h); r != TSF_SUCCESS)
        return r;
    if (int r = copy_downloads(a.lf_workfd, target); r != TSF_SUCCESS)
        return r;
    int written = 0;
    for (int n = 0; n <= a.lf_lastindex && written < a.lf_info.fi_num_tsets; ++n) {
        TONESET ts;
        std::memset(&ts, 0, sizeof ts);
        const int r = tsf_ReadToneSet(a.lf_workfd, n, &ts);
        if (r == TSF_DELETED)
            continue;
        if (r != TSF_SUCCESS)
            return TSF_IOERR;
        if (int w = tsf_WriteToneSet(target, written, &ts); w != TSF_SUCCESS)
            return w;
        ++written;
    }
    return TSF_SUCCESS;
}

}  // namespace

extern "C" {

int tsf_SaveFile(const char *name, unsigned short overwrite) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    a.lf_backup[0] = '\0';
    if (a.lf_workfd == -1)  // nothing open: nothing on disk is touched
        return TSF_IOERR;
    if (name != nullptr) {
        if (std::strlen(name) >= sizeof a.lf_path)
            return TSF_CANTCREATE;
        struct stat st;
        if (stat(name, &st) == 0) {
            if (!overwrite)
                return TSF_EXISTS;
            if (!S_ISREG(st.st_mode))
                return TSF_CANTCREATE;
            char before[TSF_PATH_MAX];
            copy_name(before, sizeof before, a.lf_path);
            copy_name(a.lf_path, sizeof a.lf_path, name);
            if (tsf_BackupFile() != 0) {
                copy_name(a.lf_path, sizeof a.lf_path, before);
                return TSF_IOERR;
            }
        } else {
            a.lf_filefd = create_target(name, O_EXCL);
            if (a.lf_filefd == -1)
                return TSF_CANTCREATE;
            copy_name(a.lf_path, sizeof a.lf_path, name);
        }
    } else {
        if (a.lf_path[0] == '\0')
            return TSF_CANTCREATE;
        if (!a.lf_newfile && !backup_existing())
            return TSF_IOERR;
    }
    if (a.lf_filefd == -1) {
        a.lf_filefd = create_target(a.lf_path, 0);
        if (a.lf_filefd == -1) {
            tsf_RecoverFile();
            return TSF_IOERR;
        }
    }
    int r = TSF_SUCCESS;
    if (lseek(a.lf_filefd, 0, SEEK_SET) < 0 || lseek(a.lf_workfd, 0, SEEK_SET) < 0)
        r = TSF_IOERR;
    if (r == TSF_SUCCESS)
        r = write_contents(a.lf_filefd);
    close(a.lf_filefd);
    a.lf_filefd = -1;
    if (r != TSF_SUCCESS) {
        tsf_RecoverFile();
        return r;
    }
    if (a.lf_backup[0] != '\0')
        unlink(a.lf_backup);
    a.lf_backup[0] = '\0';
    a.lf_newfile = 0;  // the file exists now: a later save backs it up
    return TSF_SUCCESS;
}
}

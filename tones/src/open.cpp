// Opening and closing a tone-set file for editing. An open copies the file
// (or, for a new or untitled file, the default header) into the private
// working copy; all editing happens there until a save. An existing file
// that may only be read opens with the warning 14.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tonebank.h"
#include "workfiles.h"

namespace {

using namespace tonebank;

void close_file() {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (a.lf_filefd != -1)
        close(a.lf_filefd);
    a.lf_filefd = -1;
}

// A name that cannot be opened: a new file under that name when it can be
// created. The probe creates exclusively and removes only what it made.
int open_new(const char *name) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    int probe = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    if (probe < 0)
        return TSF_CANTCREATE;
    close(probe);
    unlink(name);
    copy_name(a.lf_path, sizeof a.lf_path, name);
    a.lf_filefd = -1;
    a.lf_newfile = 1;
    return TSF_SUCCESS;
}

}  // namespace

extern "C" {

int tsf_OpenFile(const char *name, TSF_FILEINFO *fi, unsigned short untitled) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (a.lf_workfd != -1)
        return TSF_ALREADYOPEN;
    if (fi == nullptr || (name != nullptr && std::strlen(name) >= sizeof a.lf_path))
        return TSF_BADARGS;
    a.lf_newfile = 0;
    bool readonly = false;
    if (name != nullptr) {
        struct stat st;
        if (stat(name, &st) == 0 && !S_ISREG(st.st_mode))
            return TSF_IOERR;
        readonly = access(name, R_OK) == 0 && access(name, W_OK) != 0;
        int fd = open(name, (readonly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd < 0) {
            readonly = false;
            if (int r = open_new(name); r != TSF_SUCCESS)
                return r;
        } else {
            a.lf_filefd = fd;
            if (untitled == 1) {
                a.lf_path[0] = '\0';
                a.lf_backup[0] = '\0';
            } else {
                copy_name(a.lf_path, sizeof a.lf_path, name);
            }
        }
    } else {
        a.lf_path[0] = '\0';
        a.lf_backup[0] = '\0';
        a.lf_filefd = -1;
    }

    if (a.lf_filefd != -1) {
        TSF_HEADER h;
        std::memset(&h, 0, sizeof h);
        if (int r = tsf_ReadLmHeader(a.lf_filefd, &h); r != TSF_SUCCESS) {
            close_file();
            return r;
        }
    }
    if (int r = tsf_BuildTempFile(); r != TSF_SUCCESS) {
        close_file();
        return r;
    }
    TSF_HEADER w;
    std::memset(&w, 0, sizeof w);
    const int r = tsf_ReadLmHeader(a.lf_workfd, &w);
    close_file();
    if (r != TSF_SUCCESS)
        return r;
    *fi = w.th_info;
    a.lf_lastindex = static_cast<int>(a.lf_info.fi_num_tsets) - 1;
    return readonly ? TSF_READONLY : TSF_SUCCESS;
}

int tsf_CloseFile(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    tsf_CloseTemp();
    a.lf_path[0] = '\0';
    a.lf_backup[0] = '\0';
    close_file();
    return TSF_SUCCESS;
}
}

// The library state ActiveFileInfo and the start and end of an application:
// tsf_InitApp resets the state and gets (or creates with value 1) the file
// semaphore of key 150; tsf_ExitApp removes the working copy and the
// scratchpad.
#include <sys/ipc.h>
#include <sys/sem.h>

#include <cstring>

#include "tonebank.h"
#include "workfiles.h"

extern "C" {

// Before tsf_InitApp no file is open and no semaphore id is known (-1, so
// that no other semaphore set is ever touched).
TSF_LIBFILEINFO ActiveFileInfo = {
    .lf_info = {},
    .lf_path = "",
    .lf_backup = "",
    .lf_filefd = -1,
    .lf_workpath = "",
    .lf_workfd = -1,
    .lf_scratchpath = "SPXXXXXX",
    .lf_scratchfd = -1,
    .lf_scratchcount = 0,
    .lf_lastindex = -1,
    .lf_scratchadds = -1,
    .lf_newfile = 0,
    .lf_semid = -1,
};

int tsf_InitApp(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    std::memset(&a, 0, sizeof a);
    std::strcpy(a.lf_scratchpath, tonebank::kScratchTemplate);
    a.lf_filefd = -1;
    a.lf_workfd = -1;
    a.lf_scratchfd = -1;
    a.lf_scratchcount = 0;
    a.lf_lastindex = -1;
    a.lf_scratchadds = -1;
    a.lf_newfile = 0;
    a.lf_semid = semget(TSF_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0660);
    if (a.lf_semid >= 0) {
        union semun {
            int val;
            struct semid_ds *buf;
            unsigned short *array;
        } arg;
        arg.val = 1;
        if (semctl(a.lf_semid, 0, SETVAL, arg) < 0)
            return TSF_IOERR;
        return TSF_SUCCESS;
    }
    a.lf_semid = semget(TSF_SEM_KEY, 1, 0);
    return a.lf_semid >= 0 ? TSF_SUCCESS : TSF_IOERR;
}

int tsf_ExitApp(void) {
    tsf_CloseTemp();
    tsf_CloseScratchpad();
    return TSF_SUCCESS;
}

TSF_LIBFILEINFO *tsf_GetLibFileInfoPtr(void) { return &ActiveFileInfo; }

int tsf_GetActiveFileInfoFileHandle(void) { return ActiveFileInfo.lf_workfd; }

int tsf_GetFileInfo(TSF_FILEINFO *fi) {
    if (fi == nullptr)
        return TSF_BADARGS;
    *fi = ActiveFileInfo.lf_info;
    return TSF_SUCCESS;
}
}

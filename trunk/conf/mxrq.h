// Inside view of the conferencing calls: the rows of the second-generation
// conferencing table, the call of a bound row (or its default), the mark
// of a second-generation conference device, and the conference table of a
// shared-stream conference board.
#pragma once

#include "bindrows.h"
#include "mxr.h"
#include "ntk.h"

namespace tki::mxr {

enum Row {
    R_DELETEALL,
    R_INIT,
    R_QUERY,
    R_SETLASTERR,
    R_ADDTOCONF,
    R_CLOSE,
    R_DELCONF,
    R_DSPRESCOUNT,
    R_ESTCONF,
    R_EVTSTATUS,
    R_GETATIBITS,
    R_GETATIBITSEX,
    R_GETBRDPARM,
    R_GETCDE,
    R_GETCNFLIST,
    R_GETDIGITMSK,
    R_GETTALKERS,
    R_MONCONF,
    R_OPEN,
    R_REMFROMCONF,
    R_SETBRDPARM,
    R_SETCDE,
    R_SETDIGITMSK,
    R_UNMONCONF,
    R_COUNT
};

// True when the library exported the row's name.
bool bound(Row r);
// The not-implemented default: last error 161 through the library's own
// setter when it has one; -1.
int notimp(int dev);

// The bound entry of row r with the device and the arguments, or notimp.
template <typename... A> int call(Row r, int dev, A... args) {
    extern const bindrows::Fn kDefault;
    return bindrows::call<int>(Qn5MxrFunc[r], kDefault, notimp, dev, args...);
}

// The conference table of a shared-stream device, or null (errno EINVAL)
// when the device has none.
unsigned char *table(int dev);

}  // namespace tki::mxr

// The whole-file entry points: each opens the named file, plays or records
// it as one to-end-of-file entry and closes it before returning, so they are
// synchronous only. Record files are opened read-write: the end of a WAVE
// record reads the header back to patch its sizes.
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "engine.h"

namespace {

// The process umask still removes bits from this.
constexpr int kCreateMode = 0666;

using Op = std::function<int(VC_IOTT *)>;

// Runs one operation on a file that is open only for the length of this call. Both the descriptor
// and the table entry, a local variable, are gone on return, which is why EV_ASYNC is refused
// before anything is opened.
int with_file(vcx::EntryGuard &g, int devd, const char *filep, unsigned short mode, bool record, const Op &op) {
    if (mode & EV_ASYNC)
        return g.fail(EVC_BADPARM);
    if (!filep)
        return g.fail(EVC_BADPARM);
    // Recording empties an existing file at once, even if the operation then fails to start.
    int fd = record ? open(filep, O_RDWR | O_CREAT | O_TRUNC, kCreateMode) : open(filep, O_RDONLY);
    if (fd < 0) {
        // Saved so that the caller sees the errno of open, whatever setting the last error does to
        // it.
        int e = errno;
        vc_set_lasterr(devd, EVC_SYSTEM);
        errno = e;
        return g.ret(-1);
    }
    VC_IOTT io{};
    io.io_type = IO_CHAIN_LAST;
    io.io_fhandle = fd;
    io.io_offset = 0;
    // -1 stands for "to the end of the file"; vc_get_reccnt turns it into VC_MAXRECLEN, so a
    // recording is not limited by the entry.
    io.io_length = -1;
    int r = op(&io);
    // Closed whatever op returned. A failed close turns a good result into -1, since written data
    // may not have reached the file.
    if (close(fd) != 0)
        r = -1;
    return g.ret(r);
}

// The caller's block replaces coding, rate and sample size together, zeros included. Its
// wFileFormat is ignored: the entry point alone decides between VOX and WAVE.
VC_XPB xpb_or(const VC_XPB *given, unsigned short format, unsigned short coding, unsigned rate, unsigned short bits) {
    VC_XPB x{format, coding, rate, bits, 0};
    if (given) {
        x.wDataFormat = given->wDataFormat;
        x.nSamplesPerSec = given->nSamplesPerSec;
        x.wBitsPerSample = given->wBitsPerSample;
    }
    return x;
}

}  // namespace

extern "C" {

int vc_playf(int devd, char *filep, DV_TPT *tptp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_playf");
    // Forwarding comes before with_file, so a forwarded call neither opens nor truncates the file
    // here. The other entry points that forward keep the same order.
    if (g.forward(QN5_vc_playf, filep, tptp, mode))
        return g.result();
    // No data-format block is built here: vc_play works out coding and rate from the mode bits.
    return with_file(g, devd, filep, mode, false, [&](VC_IOTT *io) { return vc_play(devd, io, tptp, mode); });
}

int vc_recf(int devd, char *filep, DV_TPT *tptp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_recf");
    if (g.forward(QN5_vc_recf, filep, tptp, mode))
        return g.result();
    return with_file(g, devd, filep, mode, true, [&](VC_IOTT *io) { return vc_rec(devd, io, tptp, mode); });
}

int vc_recmf(int devd, char *filep, DV_TPT *tptp, unsigned short mode, SC_TSINFO *sc_tsinfop) {
    vcx::EntryGuard g(devd, "vc_recmf");
    // The time-slot information is passed through unchanged to vc_recm.
    return with_file(g, devd, filep, mode, true,
                     [&](VC_IOTT *io) { return vc_recm(devd, io, tptp, mode, sc_tsinfop); });
}

int vc_playvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_playvox");
    if (g.forward(QN5_vc_playvox, filep, tptp, xpbp, mode))
        return g.result();
    // Defaults to 4-bit ADPCM at 6 kHz when xpbp is null. The lambda refers to this local, which
    // is sound because with_file runs it before returning.
    VC_XPB x = xpb_or(xpbp, FILE_FORMAT_VOX, DATA_FORMAT_ADPCM_4BIT, DRT_6KHZ, 4);
    return with_file(g, devd, filep, mode, false,
                     [&](VC_IOTT *io) { return vc_playiottdata(devd, io, tptp, &x, mode); });
}

int vc_playwav(int devd, char *filep, DV_TPT *tptp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_playwav");
    if (g.forward(QN5_vc_playwav, filep, tptp, mode))
        return g.result();
    // There is no caller block to consult, so the request is the same each time: 8-bit PCM at 11
    // kHz.
    VC_XPB x = xpb_or(nullptr, FILE_FORMAT_WAVE, DATA_FORMAT_PCM, DRT_11KHZ, 8);
    return with_file(g, devd, filep, mode, false,
                     [&](VC_IOTT *io) { return vc_playiottdata(devd, io, tptp, &x, mode); });
}

int vc_recvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_recvox");
    if (g.forward(QN5_vc_recvox, filep, tptp, xpbp, mode))
        return g.result();
    VC_XPB x = xpb_or(xpbp, FILE_FORMAT_VOX, DATA_FORMAT_ADPCM_4BIT, DRT_6KHZ, 4);
    return with_file(g, devd, filep, mode, true, [&](VC_IOTT *io) { return vc_reciottdata(devd, io, tptp, &x, mode); });
}

int vc_recwav(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_recwav");
    if (g.forward(QN5_vc_recwav, filep, tptp, xpbp, mode))
        return g.result();
    // The same defaults as vc_playwav, but here a caller's block can replace them.
    VC_XPB x = xpb_or(xpbp, FILE_FORMAT_WAVE, DATA_FORMAT_PCM, DRT_11KHZ, 8);
    return with_file(g, devd, filep, mode, true, [&](VC_IOTT *io) { return vc_reciottdata(devd, io, tptp, &x, mode); });
}
}

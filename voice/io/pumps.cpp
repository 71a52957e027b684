// The data pumps: the play pump fills one driver buffer from the device's
// transfer-table chain, the record pump empties one received buffer into it.
// Offsets and lengths advance in the device's working copy (dv_iott), never
// in the application's table. Any failure of a file entry records EVC_SYSTEM
// on the device (_vc_error stops the channel) and answers -1.
#include <unistd.h>

#include "iott.h"

namespace {

using vcx::is_memory;

// Returns the position reached. Callers compare it with io_offset, which catches a failure and a
// wrong position in one test.
long seek_to(const VC_UIO &uio, const VC_IOTT &e) {
    if ((e.io_type & IO_USERIO) && uio.u_seek)
        return uio.u_seek(e.io_fhandle, static_cast<long>(e.io_offset), SEEK_SET);
    return static_cast<long>(lseek(e.io_fhandle, static_cast<off_t>(e.io_offset), SEEK_SET));
}

// A system read that a signal interrupted before it moved any data is repeated, so a signal does
// not end a play. A user function's answer is taken as it comes.
long read_some(const VC_UIO &uio, const VC_IOTT &e, char *buf, unsigned n) {
    if ((e.io_type & IO_USERIO) && uio.u_read)
        return uio.u_read(e.io_fhandle, buf, n);
    ssize_t r;
    do
        r = read(e.io_fhandle, buf, n);
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

// A partial write is returned as it is and not continued; the record pump counts it as a failure.
long write_some(const VC_UIO &uio, const VC_IOTT &e, char *buf, unsigned n) {
    if ((e.io_type & IO_USERIO) && uio.u_write)
        return uio.u_write(e.io_fhandle, buf, n);
    ssize_t r;
    do
        r = write(e.io_fhandle, buf, n);
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

int fail(VC_DEVSTRUCT *devp, int code) {
    _vc_error(devp, code);
    return -1;
}

// Only for entries with a real count. On a length of -1 the subtraction would destroy the mark for
// "to the end of the file", so that branch moves the offset alone.
void advance(VC_IOTT &e, int n) {
    e.io_offset += static_cast<unsigned>(n);
    e.io_length -= n;
}

}  // namespace

extern "C" {

// Returns the bytes placed at *dbpp, or -1. Fewer than dbsz means that the chain ended. With dbsz
// 1000 and entries of 600 and 800 bytes, the first pass copies 600, walk_on brings in the second
// entry, and 400 more fill the buffer; the next call resumes with 400 left.
int vc_getiotdata(VC_DEVSTRUCT *devp, char **dbpp, int dbsz) {
    if (!devp || !devp->dv_curr_iotp || !dbpp)
        return -1;
    const VC_UIO &uio = vcx::pump_uio(devp);
    // A reference, not a copy: walk_on overwrites dv_iott, so after it e is already the next
    // entry.
    VC_IOTT &e = devp->dv_iott;
    if ((e.io_type & IO_DIRECT) && vcuio_direct.uPlayBufferAlloc)
        return vc_getiotdata_direct(devp, dbpp, dbsz);
    char *out = *dbpp;
    int want = dbsz;
    while (want > 0) {
        // A used-up entry is left only when more data is wanted, so a buffer that ends exactly
        // with its entry does not move the chain. Empty entries are skipped here too.
        if (e.io_length == 0) {
            if (!vcx::walk_on(devp, true))
                return dbsz - want;
            continue;
        }
        if (is_memory(e)) {
            if (e.io_length < 0 || !e.io_bufp)
                return fail(devp, EVC_BADIOTT);
            int n = e.io_length < want ? e.io_length : want;
            std::memcpy(out, e.io_bufp + e.io_offset, static_cast<std::size_t>(n));
            advance(e, n);
            want -= n;
            out += n;
            if (want == 0)
                return dbsz;
            continue;
        }
        // The position lives in the entry, not in the descriptor, so each read seeks first.
        // Entries that share one descriptor therefore do not disturb each other.
        if (seek_to(uio, e) != static_cast<long>(e.io_offset))
            return fail(devp, EVC_SYSTEM);
        if (e.io_length == -1) {
            long r = read_some(uio, e, out, static_cast<unsigned>(want));
            if (r < 0)
                return fail(devp, EVC_SYSTEM);
            e.io_offset += static_cast<unsigned>(r);
            // A short read is taken as the end of the file. With 2500 bytes left and buffers of
            // 1000, two calls return full from here, and the third gets 500 and fills the rest
            // from the next entry.
            if (r < want) {
                want -= static_cast<int>(r);
                out += r;
                if (!vcx::walk_on(devp, true))
                    return dbsz - want;
                continue;
            }
            return dbsz;
        }
        if (e.io_length < 0)
            return fail(devp, EVC_BADIOTT);  // no count a read could be bounded by
        int n = e.io_length < want ? e.io_length : want;
        long r = read_some(uio, e, out, static_cast<unsigned>(n));
        if (r < 0 || r < n)
            return fail(devp, EVC_SYSTEM);  // the file is shorter than its entry
        advance(e, n);
        want -= n;
        out += n;
    }
    return dbsz - want;
}

// Serves at most one entry per call, so a count below dbsz does not mean the end of the chain;
// VC_DIRECT_EOD does. An entry of 1000 bytes with dbsz 400 gives 400, 400 and 200, and the last
// call moves on.
int vc_getiotdata_direct(VC_DEVSTRUCT *devp, char **dbpp, int dbsz) {
    if (!devp || !devp->dv_curr_iotp || !dbpp || !vcuio_direct.uPlayBufferAlloc)
        return -1;
    VC_IOTT &e = devp->dv_iott;
    int r;
    if (e.io_length != -1) {
        int req = e.io_length < dbsz ? e.io_length : dbsz;
        r = vcuio_direct.uPlayBufferAlloc(e.io_fhandle, dbpp, static_cast<unsigned>(req));
        if (r >= req) {
            e.io_length -= req;
            if (e.io_length > 0)
                return req;
            r = req;
        }
    } else {
        r = vcuio_direct.uPlayBufferAlloc(e.io_fhandle, dbpp, static_cast<unsigned>(dbsz));
        if (r >= dbsz)
            return dbsz;
    }
    // Tested before walk_on, so a failed call leaves the chain where it was.
    if (r < 0)
        return -1;
    if (!vcx::walk_on(devp, false))
        devp->dv_flags |= VC_DIRECT_EOD;
    return r;
}

int vc_putiotdata(VC_DEVSTRUCT *devp, char *dbp, int dbsz) {
    if (!devp || !devp->dv_curr_iotp)
        return -1;
    const VC_UIO &uio = vcx::pump_uio(devp);
    VC_IOTT &e = devp->dv_iott;
    char *in = dbp;
    int left = dbsz;
    while (left > 0) {
        // Must come before the mask below, which would turn a memory entry's -1 into a huge count
        // and let the copy run past its buffer.
        if (is_memory(e) && e.io_length < 0)
            return fail(devp, EVC_BADIOTT);
        // Turns the -1 of a file entry into 2147483647, in effect no limit, so that the code below
        // needs no special case. Lengths of 0 and more stay as they are.
        e.io_length &= 0x7FFFFFFF;
        if (e.io_length == 0) {
            // The chain is full: the count returned is what was stored, and the rest of the
            // received buffer is not.
            if (!vcx::walk_on(devp, true))
                return dbsz - left;
            continue;
        }
        int n = e.io_length < left ? e.io_length : left;
        if (is_memory(e)) {
            if (!e.io_bufp)
                return fail(devp, EVC_BADIOTT);
            std::memcpy(e.io_bufp + e.io_offset, in, static_cast<std::size_t>(n));
        } else {
            if (seek_to(uio, e) != static_cast<long>(e.io_offset))
                return fail(devp, EVC_SYSTEM);
            long w = write_some(uio, e, in, static_cast<unsigned>(n));
            if (w < 0 || w < n)
                return fail(devp, EVC_SYSTEM);
        }
        // Reached only once the whole piece is stored, so a failed write leaves offset and length
        // at the start of that piece.
        advance(e, n);
        left -= n;
        in += n;
    }
    return dbsz - left;
}
}

// Acceptance of WAVE files: for a play, every entry must be a mono file of a
// coding and rate of the tables, positioned on its data chunk; for a record
// appended to a file, its header must match the record's format.
#include <unistd.h>

#include "wave.h"

namespace vcx {

namespace {

constexpr unsigned kGsm = 13;

// The bits a played file of a coding must have; -1 when any will do.
int bits_required(unsigned coding) {
    switch (coding) {
    case 1: return 4;
    case 3:
    case 7:
    case 8: return 8;
    default: return -1;
    }
}

int read_format(VC_EXTATTR *attr, VC_IOTT *e, WAVEFORMATEXT *w) {
    if (_IsWaveFile(attr, e) != 0 || _SearchChunk(attr, e, CKID_FMT, w) != 0)
        return errno;
    return 0;
}

}  // namespace

int wave_accept_play(VC_EXTATTR *attr, VC_IOTT *e, bool first, VC_XPB *drv) {
    WAVEFORMATEXT w;
    if (int rc = read_format(attr, e, &w))
        return rc;
    if (first) {
        if (w.nChannels != 1)
            return EVC_NOSUPPORT;
        int coding = _WaveEncodingXlat(w.wFormatTag, 1);
        if (coding == -1)
            return EVC_NOSUPPORT;
        drv->wDataFormat = static_cast<unsigned short>(coding);
        int bits = bits_required(static_cast<unsigned>(coding));
        if (bits != -1 && w.wBitsPerSample != bits)
            return EVC_NOSUPPORT;
        unsigned long code = _WavePlayRate(w.nSamplesPerSec);
        if (code == static_cast<unsigned long>(-1))
            return EVC_NOSUPPORT;
        drv->nSamplesPerSec = static_cast<unsigned>(code);
    }
    WAVE_DATAPOS d;
    if (_SearchChunk(attr, e, CKID_DATA, &d) != 0)
        return errno;
    if (e->io_type & IO_WAVEAPPEND) {
        // Offset and length are relative to the samples and stay inside them.
        if (e->io_offset > d.size)
            return EVC_BADWAVEFILE;
        unsigned room = d.size - e->io_offset;
        unsigned len = static_cast<unsigned>(e->io_length);
        e->io_length = static_cast<int>(len < room ? len : room);
        e->io_offset += d.offset;
    } else {
        e->io_offset = d.offset;
        e->io_length = static_cast<int>(d.size);
    }
    return 0;
}

int wave_accept_append(VC_EXTATTR *attr, VC_IOTT *e, const VC_XPB *xpb) {
    WAVEFORMATEXT w;
    if (int rc = read_format(attr, e, &w))
        return rc;
    if (w.nChannels != 1)
        return EVC_NOSUPPORT;
    int coding = _WaveEncodingXlat(w.wFormatTag, 1);
    if (coding == -1)
        return EVC_NOSUPPORT;
    if (static_cast<unsigned>(coding) != xpb->wDataFormat)
        return EVC_XPBPARM;
    if (static_cast<unsigned>(coding) != kGsm && w.wBitsPerSample != xpb->wBitsPerSample)
        return EVC_XPBPARM;
    unsigned long code = _WavePlayRate(w.nSamplesPerSec);
    if (code == static_cast<unsigned long>(-1))
        return EVC_NOSUPPORT;
    if (code != xpb->nSamplesPerSec)
        return EVC_XPBPARM;
    if (e->io_offset == 0xFFFFFFFFu) {
        long end = _Vc_lseek(attr, e, 0, SEEK_END);
        if (end == -1)
            return EVC_BADWAVEFILE;
        e->io_offset = static_cast<unsigned>(end);
        return 0;
    }
    WAVE_DATAPOS d;
    if (_SearchChunk(attr, e, CKID_DATA, &d) != 0)
        return errno;
    // A file without a block align (4-bit ADPCM as written here) is unaligned.
    unsigned align = w.nBlockAlign ? w.nBlockAlign : 1;
    unsigned aligned = e->io_offset / align * align;
    if (e->io_length != -1) {
        unsigned len = static_cast<unsigned>(e->io_length) + (e->io_offset - aligned);
        len = (len + align - 1) / align * align;
        e->io_length = static_cast<int>(len);
    }
    e->io_offset = aligned + d.offset;
    return 0;
}

}  // namespace vcx

// The RIFF/WAVE file functions: recognising a file, finding its chunks,
// writing the header of a new file and patching the two chunk sizes when a
// record ends. Every access goes through the device's descriptor functions,
// so user I/O can serve the file. Failures answer -1 with an EVC_* code in
// errno.
#include <unistd.h>

#include "vc_core.h"

namespace {

// Reads and writes the RIFF/WAVE layout: a 12-byte file header, then chunks that each start with
// an 8-byte id and size. Reading goes through _ReadChunkHeader, on which both the file check and
// the chunk walk rest. Recording takes two calls: _CreateRiffWaveHeader writes the header with
// both sizes 0, and once the samples are written _WriteWaveChunkSizes finds the data chunk again
// and fills the sizes in. The file position is shared state between these steps, since for a new
// file it marks where the recording ended.
constexpr long kFirstChunk = 12;
constexpr long kFormType = 8;
constexpr long kRiffSize = 4;
constexpr int kChunkHdr = 8;
constexpr unsigned kGsmTag = 0x0031;
// Agrees with the two values below at 8000 samples per second: 8000 / 320 = 25 blocks of 65 bytes,
// which is 1625 bytes.
constexpr unsigned kGsmAvgBytes = 1625;
constexpr unsigned kGsmBlockAlign = 65;
constexpr unsigned kGsmSamplesPerBlock = 320;

int fail(int code) {
    errno = code;
    return -1;
}

// A short read counts as a failure, so callers never decode a partly filled buffer.
bool read_exact(VC_EXTATTR *attr, VC_IOTT *iotp, unsigned char *buf, int n, long off) {
    return _Vc_read(attr, iotp, buf, n, off) == n;
}

bool write_exact(VC_EXTATTR *attr, VC_IOTT *iotp, unsigned char *buf, int n) {
    return _Vc_write(attr, iotp, buf, n) == n;
}

// The end of the file, without moving the position for good.
long file_end(VC_EXTATTR *attr, VC_IOTT *iotp) {
    long here = _Vc_lseek(attr, iotp, 0, SEEK_CUR);
    long end = _Vc_lseek(attr, iotp, 0, SEEK_END);
    // Without a known starting position there is nothing to go back to; the end is still returned.
    if (here != -1)
        _Vc_lseek(attr, iotp, here, SEEK_SET);
    return end;
}

void put_fourcc(unsigned char *p, FOURCC id) { kvrn::put_u32le(p, 0, id); }

// Overwrites four bytes in place and leaves the position just behind them, so anything that
// depends on the old position has to be read before.
bool patch_u32(VC_EXTATTR *attr, VC_IOTT *iotp, long at, std::uint32_t v) {
    unsigned char b[4];
    kvrn::put_u32le(b, 0, v);
    return _Vc_lseek(attr, iotp, at, SEEK_SET) == at && write_exact(attr, iotp, b, 4);
}

}  // namespace

extern "C" {

int _ReadChunkHeader(VC_EXTATTR *attr, VC_IOTT *iotp, CHUNK_HEADER *ckp, long offset) {
    unsigned char b[kChunkHdr];
    if (!ckp || !read_exact(attr, iotp, b, kChunkHdr, offset))
        return fail(EVC_BADWAVEFILE);
    ckp->ckID = kvrn::get_u32le(b, 0);
    ckp->ckSize = kvrn::get_u32le(b, 4);
    return 0;
}

int _IsWaveFile(VC_EXTATTR *attr, VC_IOTT *iotp) {
    CHUNK_HEADER ck;
    unsigned char form[4];
    if (_ReadChunkHeader(attr, iotp, &ck, 0) != 0 || ck.ckID != CKID_RIFF)
        return fail(EVC_BADWAVEFILE);
    if (!read_exact(attr, iotp, form, 4, kFormType) || kvrn::get_u32le(form, 0) != CKID_WAVE)
        return fail(EVC_BADWAVEFILE);
    return 0;
}

// What datap must point to depends on ckID: a WAVEFORMATEXT for CKID_FMT, a WAVE_DATAPOS for any
// other id. The walk starts afresh behind the file header on every call, so chunks may be searched
// in any order, and the first match wins.
int _SearchChunk(VC_EXTATTR *attr, VC_IOTT *iotp, FOURCC ckID, void *datap) {
    // Offsets are 64-bit so a size near 4 GiB cannot wrap the walk back; it
    // ends when a header cannot be read (the end of the file) or when the
    // offset would pass what a descriptor offset can reach.
    long long off = kFirstChunk;
    for (;;) {
        CHUNK_HEADER ck;
        if (off > 0x7FFFFFFF || _ReadChunkHeader(attr, iotp, &ck, static_cast<long>(off)) != 0)
            return fail(EVC_BADWAVEFILE);
        if (ck.ckID == ckID) {
            if (ckID == CKID_FMT) {
                unsigned char b[WAVE_FMT_SZ];
                if (!read_exact(attr, iotp, b, WAVE_FMT_SZ, static_cast<long>(off + kChunkHdr)))
                    return fail(EVC_BADWAVEFILE);
                WAVEFORMATEXT *w = static_cast<WAVEFORMATEXT *>(datap);
                w->wFormatTag = kvrn::get_u16le(b, 0);
                w->nChannels = kvrn::get_u16le(b, 2);
                w->nSamplesPerSec = kvrn::get_u32le(b, 4);
                w->nAvgBytesPerSec = kvrn::get_u32le(b, 8);
                w->nBlockAlign = kvrn::get_u16le(b, 12);
                w->wBitsPerSample = kvrn::get_u16le(b, 14);
                w->cbSize = kvrn::get_u16le(b, 16);
                return 0;
            }
            WAVE_DATAPOS *d = static_cast<WAVE_DATAPOS *>(datap);
            // The offset handed out is that of the chunk's contents, past its 8-byte header.
            d->offset = static_cast<unsigned>(off + kChunkHdr);
            d->size = ck.ckSize;
            return 0;
        }
        // RIFF pads chunks to an even length without counting the pad byte in the size. A chunk at
        // 12 with size 5 is followed by one at 12 + 8 + 5 + 1 = 26.
        long long next = off + kChunkHdr + ck.ckSize + (ck.ckSize & 1);
        if (next <= off)
            return fail(EVC_BADWAVEFILE);
        off = next;
    }
}

// Returns the position where the samples begin: 12 + 26 + 8 = 46, or 48 for GSM, whose format
// chunk is two bytes longer.
int _CreateRiffWaveHeader(VC_EXTATTR *attr, VC_IOTT *iotp, VC_XPB *xpbp) {
    if (_Vc_lseek(attr, iotp, 0, SEEK_SET) != 0)
        return fail(EVC_BADWAVEFILE);
    unsigned char rw[12];
    put_fourcc(rw, CKID_RIFF);
    kvrn::put_u32le(rw, 4, 0);
    put_fourcc(rw + 8, CKID_WAVE);
    if (!write_exact(attr, iotp, rw, sizeof rw))
        return fail(EVC_BADWAVEFILE);
    int tag = _WaveEncodingXlat(xpbp->wDataFormat, 2);
    if (tag == -1)
        return fail(EVC_XPBPARM);
    bool gsm = static_cast<unsigned>(tag) == kGsmTag;
    std::uint32_t hz = static_cast<std::uint32_t>(_WaveRecordRate(xpbp->nSamplesPerSec));
    unsigned char fmt[28] = {};
    put_fourcc(fmt, CKID_FMT);
    // The size leaves out the chunk's own 8-byte header, so 18 and 20 here go with the 26 and 28
    // bytes written below.
    kvrn::put_u32le(fmt, 4, gsm ? 20 : 18);
    kvrn::put_u16le(fmt, 8, static_cast<std::uint16_t>(tag));
    kvrn::put_u16le(fmt, 10, 1);
    kvrn::put_u32le(fmt, 12, hz);
    if (gsm) {
        kvrn::put_u32le(fmt, 16, kGsmAvgBytes);
        kvrn::put_u16le(fmt, 20, kGsmBlockAlign);
        kvrn::put_u16le(fmt, 22, 0);
        // Two extra bytes follow the common fields: the samples per block.
        kvrn::put_u16le(fmt, 24, 2);
        kvrn::put_u16le(fmt, 26, kGsmSamplesPerBlock);
    } else {
        kvrn::put_u32le(fmt, 16, hz * xpbp->wBitsPerSample / 8);
        // 8-bit samples give an alignment of 1, but 4-bit ones give 4 / 8 = 0, which
        // wave_accept_append reads as unaligned.
        kvrn::put_u16le(fmt, 20, static_cast<std::uint16_t>(xpbp->wBitsPerSample / 8));
        kvrn::put_u16le(fmt, 22, xpbp->wBitsPerSample);
        kvrn::put_u16le(fmt, 24, 0);
    }
    if (!write_exact(attr, iotp, fmt, gsm ? 28 : 26))
        return fail(EVC_BADWAVEFILE);
    unsigned char data[kChunkHdr];
    put_fourcc(data, CKID_DATA);
    kvrn::put_u32le(data, 4, 0);
    if (!write_exact(attr, iotp, data, kChunkHdr))
        return fail(EVC_BADWAVEFILE);
    long pos = _Vc_lseek(attr, iotp, 0, SEEK_CUR);
    if (pos == -1)
        return fail(EVC_BADWAVEFILE);
    return static_cast<int>(pos);
}

int _WriteWaveChunkSizes(VC_EXTATTR *attr, VC_IOTT *iotp, VC_XPB *xpbp) {
    (void)xpbp;
    if (!iotp)
        return fail(EVC_BADWAVEFILE);
    // An appended record may stop short of the file's end, so there the whole file counts;
    // otherwise the position marks the end of the recording. It is taken first because the
    // patching below moves the position.
    long end = (iotp->io_type & IO_WAVEAPPEND) ? file_end(attr, iotp) : _Vc_lseek(attr, iotp, 0, SEEK_CUR);
    // Also catches the -1 of a failed seek.
    if (end < kChunkHdr)
        return fail(EVC_BADWAVEFILE);
    WAVE_DATAPOS d;
    if (_SearchChunk(attr, iotp, CKID_DATA, &d) != 0)
        return -1;
    if (static_cast<long>(d.offset) > end)
        return fail(EVC_BADWAVEFILE);
    // Both sizes follow from the end. With samples from 46 to 8046, the RIFF size is 8038 and the
    // data size 8000, the latter written at 42, four bytes before the samples.
    if (!patch_u32(attr, iotp, kRiffSize, static_cast<std::uint32_t>(end - 8)) ||
        !patch_u32(attr, iotp, static_cast<long>(d.offset) - 4, static_cast<std::uint32_t>(end - d.offset)))
        return fail(EVC_BADWAVEFILE);
    return 0;
}
}

// Record functions of the tone-set file: the header, the download records and
// the tone-set slots. Every position comes from the header of the file being
// accessed, read afresh by each call, so a file whose header gives other slot
// sizes is read at its own positions; the download-record count is that of
// the open file (lf_info), at most ten. Each access holds the file
// semaphore from its first seek to its last field.
#include <cstring>

#include "fileio.h"
#include "format.h"
#include "tonebank.h"

namespace {

using namespace tonebank;

// The releasing end of an access: a failed release fails a call that
// otherwise worked.
int release(int result) {
    if (!unlock() && result == TSF_SUCCESS)
        return TSF_IOERR;
    return result;
}

off_t slot_position(const TSF_HEADER &h, int n) {
    return static_cast<off_t>(h.th_dnld_offset) + static_cast<off_t>(h.th_info.fi_dnld_size) * 10 +
        static_cast<off_t>(n) * h.th_info.fi_tset_size;
}

// The header of the file, or the code of its read.
int header_of(int fd, TSF_HEADER &h) {
    std::memset(&h, 0, sizeof h);
    return tsf_ReadLmHeader(fd, &h);
}

// Reads or writes the download records, one 35-byte record per TN_TMPLT.
int dnld_records(int fd, TN_TMPLT *t, bool write) {
    if (fd == -1 || t == nullptr)
        return TSF_IOERR;
    TSF_HEADER h;
    if (int r = header_of(fd, h); r != TSF_SUCCESS)
        return r;
    const int count = dnld_count(ActiveFileInfo.lf_info);
    lock();
    if (!seek_to(fd, h.th_dnld_offset))
        return release(TSF_IOERR);
    for (int k = 0; k < count; ++k) {
        unsigned char b[dnld::kSize];
        encode_dnld(t[k], b);
        const bool ok = write ? write_all(fd, b, sizeof b) : read_some(fd, b, sizeof b);
        if (!ok)
            return release(TSF_IOERR);
        if (!write)
            decode_dnld(b, t[k]);
    }
    return release(TSF_SUCCESS);
}

}  // namespace

extern "C" {

int tsf_ReadLmHeader(int fd, TSF_HEADER *h) {
    if (fd == -1 || h == nullptr)
        return TSF_IOERR;
    lock();
    if (!seek_to(fd, 0))
        return release(TSF_IOERR);
    unsigned char b[hdr::kSize];
    std::memset(b, 0, hdr::kSignatureSize);
    if (!read_some(fd, b, hdr::kSignatureSize))
        return release(TSF_IOERR);
    char sig[hdr::kSignatureSize + 1] = {};
    std::memcpy(sig, b, hdr::kSignatureSize);
    if (std::strcmp(sig, TSF_SIGNATURE) != 0)
        return release(TSF_BADSIG);
    std::memcpy(h->th_signature, b, hdr::kSignatureSize);
    // What lies beyond the end of a short file keeps the caller's values.
    encode_header(*h, b);
    if (!read_some(fd, b + hdr::kSignatureSize, hdr::kSize - hdr::kSignatureSize))
        return release(TSF_IOERR);
    decode_header_rest(b, *h);
    return release(TSF_SUCCESS);
}

int tsf_WriteLmHeader(int fd, const TSF_HEADER *h) {
    if (fd == -1 || h == nullptr)
        return TSF_IOERR;
    unsigned char b[hdr::kSize];
    encode_header(*h, b);
    lock();
    if (!seek_to(fd, 0) || !write_all(fd, b, sizeof b))
        return release(TSF_IOERR);
    return release(TSF_SUCCESS);
}

int tsf_ReadDnldData(int fd, TN_TMPLT *t) { return dnld_records(fd, t, false); }

int tsf_WriteDnldData(int fd, const TN_TMPLT *t) { return dnld_records(fd, const_cast<TN_TMPLT *>(t), true); }

int tsf_ReadToneSet(int fd, int n, TONESET *ts) {
    if (fd == -1 || ts == nullptr)
        return TSF_IOERR;
    if (n < 0)  // slot -1 would lie inside the header
        return TSF_RANGE;
    TSF_HEADER h;
    if (int r = header_of(fd, h); r != TSF_SUCCESS)
        return r;
    lock();
    if (!seek_to(fd, slot_position(h, n)))
        return release(TSF_IOERR);
    unsigned char b[tset::kWritten];
    encode_toneset(*ts, b);
    if (!read_some(fd, b, tset::kPrefix))
        return release(TSF_IOERR);
    decode_toneset_prefix(b, *ts);
    if (ts->ts_deleted != 0)
        return release(TSF_DELETED);
    if (!read_some(fd, b + tset::kPrefix, tset::kWritten - tset::kPrefix))
        return release(TSF_IOERR);
    decode_toneset_rest(b, *ts);
    return release(TSF_SUCCESS);
}

int tsf_WriteToneSet(int fd, int n, const TONESET *ts) {
    if (fd == -1 || ts == nullptr)
        return TSF_IOERR;
    if (n < 0)
        return TSF_RANGE;
    TSF_HEADER h;
    if (int r = header_of(fd, h); r != TSF_SUCCESS)
        return r;
    unsigned char b[tset::kWritten];
    encode_toneset(*ts, b);
    lock();
    if (!seek_to(fd, slot_position(h, n)) || !write_all(fd, b, sizeof b))
        return release(TSF_IOERR);
    return release(TSF_SUCCESS);
}
}

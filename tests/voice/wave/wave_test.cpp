// The WAVE container on real files: the tables, the chunk search, the
// header of each coding and rate, the end-of-record patch, and the play and
// append acceptance through the set-ups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "kvbytes.h"
#include "dev_record.h"
#include "temp_root.h"
#include "vcxx_internal.h"
#include "wave_bytes.h"

namespace {

using Bytes = std::vector<unsigned char>;
using UL = unsigned long;

using vtest::Fmt;
using vtest::wave;
void u32(Bytes &b, unsigned v) { vtest::wb_u32(b, v); }
void id(Bytes &b, const char *s) { vtest::wb_id(b, s); }

using Dev = vtest::DevRecord;

// Owns the temporary directory and the descriptors of the files made in it; a test uses the
// descriptors and leaves closing them to TearDown.
class Wave : public ::testing::Test {
protected:
    kvrn::test::TempRoot root;
    std::vector<int> fds;
    // The count of open files makes the name unique within a test. The descriptor comes back
    // positioned after the bytes written, which for an empty file is 0, where a header is then
    // written.
    int file(const Bytes &b) {
        std::string p = root.str() + "/w" + std::to_string(fds.size()) + ".wav";
        int fd = open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
        fds.push_back(fd);
        return fd;
    }
    // Leaves the position at the end of the file, since lseek measures the size and pread does not
    // move it. EndOfRecordPatchesBothSizes relies on this for its second write.
    Bytes contents(int fd) {
        Bytes b(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)));
        EXPECT_EQ(pread(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
        return b;
    }
    // The defaults describe a single last entry from offset 0 with length -1, which means as far
    // as the data goes.
    VC_IOTT entry(int fd, unsigned short type = IO_CHAIN_LAST, unsigned off = 0, int len = -1) {
        VC_IOTT e{};
        e.io_type = type;
        e.io_fhandle = fd;
        e.io_offset = off;
        e.io_length = len;
        return e;
    }
    void TearDown() override {
        for (int fd : fds)
            close(fd);
    }
};

// The second argument picks the direction: 2 turns a coding into a tag, 1 a tag into a coding. Two
// tags may lead to one coding, as 7 and 0x0101 do, so the way back gives just one of them.
TEST(WaveTables, Translations) {
    EXPECT_EQ(_WaveEncodingXlat(7, 2), 0x0007);
    EXPECT_EQ(_WaveEncodingXlat(0x0101, 1), 7);
    EXPECT_EQ(_WaveEncodingXlat(0x0102, 1), 3);
    EXPECT_EQ(_WaveEncodingXlat(13, 2), 0x0031);
    EXPECT_EQ(_WaveEncodingXlat(5, 2), -1) << "raw data has no tag";
    EXPECT_EQ(_WavePlayRate(6100), UL(DRT_6KHZ));
    // 5751 lies 249 Hz from 6000 and is accepted, while 6250 lies 250 Hz away and is refused: the
    // tolerance ends before 250.
    EXPECT_EQ(_WavePlayRate(5751), UL(DRT_6KHZ));
    EXPECT_EQ(_WavePlayRate(6250), UL(-1));
    EXPECT_EQ(_WavePlayRate(7000), UL(-1));
    EXPECT_EQ(_WavePlayRate(11025), UL(DRT_11KHZ));
    EXPECT_EQ(_WaveRecordRate(DRT_8KHZ), 8000);
    EXPECT_EQ(_WaveRecordRate(100), -1);
}

// The odd chunk stands before the format chunk, so both searches have to step over it. Chunks
// start on even offsets, and the pad byte is not part of the stored size: a search that added just
// 8 + 3 would land one byte early and read a shifted identifier.
TEST_F(Wave, SearchStepsOverAnOddChunk) {
    int fd = file(wave(Fmt{}, 10, 3));
    VC_IOTT e = entry(fd);
    Dev dev;
    ASSERT_EQ(_IsWaveFile(&dev.attr, &e), 0);
    WAVEFORMATEXT w{};
    ASSERT_EQ(_SearchChunk(&dev.attr, &e, CKID_FMT, &w), 0);
    EXPECT_EQ(w.wFormatTag, 7);
    EXPECT_EQ(w.nSamplesPerSec, 8000u);
    WAVE_DATAPOS d{};
    ASSERT_EQ(_SearchChunk(&dev.attr, &e, CKID_DATA, &d), 0);
    // Traced: the RIFF header ends at 12, the odd chunk at 24, the format chunk at 48, and the
    // data chunk's 8-byte header at 56, where the samples begin.
    EXPECT_EQ(d.offset, 12u + 8 + 4 + 24 + 8) << "8 + 3 + 1 bytes for the odd chunk";
    EXPECT_EQ(d.size, 10u);
}

TEST_F(Wave, SearchEndsOnSizesThatWrap) {
    // 36 bytes: the 12-byte RIFF header and a 24-byte format chunk, with no data chunk to find.
    Bytes b = wave(Fmt{}, 0, 0, false);
    id(b, "junk");
    // The junk body starts at 44, and 44 + 0xFFFFFFF8 is 36 in 32 bits, the offset of the junk
    // header itself. A search that let the sum wrap would visit this chunk for ever.
    u32(b, 0xFFFFFFF8u);  // 12 + ... + 8 + size wraps a 32-bit offset back
    int fd = file(b);
    VC_IOTT e = entry(fd);
    Dev dev;
    WAVE_DATAPOS d{};
    // Cleared first, so that the value checked below can come from this search alone.
    errno = 0;
    EXPECT_EQ(_SearchChunk(&dev.attr, &e, CKID_DATA, &d), -1);
    EXPECT_EQ(errno, EVC_BADWAVEFILE);
    // The RIFF identifier is right but the form type is not WAVE, so the first four bytes must not
    // be enough to accept a file.
    int notwave = file(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
    VC_IOTT n = entry(notwave);
    EXPECT_EQ(_IsWaveFile(&dev.attr, &n), -1);
}

TEST_F(Wave, HeadersOfEachCoding) {
    // The second row of members is what the header must hold. The data offset is 12 + 8 + fmtsize
    // + 8, so 18 gives 46 and 20 gives 48. Average bytes follow from rate and bits, 6000 * 4 / 8 =
    // 3000 for ADPCM; GSM packs 320 samples into 65 bytes, hence 8000 / 320 * 65 = 1625.
    struct Case {
        unsigned coding, rate, bits;
        unsigned tag, hz, avg, align, fmtsize, dataoff;
    } cases[] = {
        {7, DRT_8KHZ, 8, 0x0007, 8000, 8000, 1, 18, 46},    {3, DRT_8KHZ, 8, 0x0006, 8000, 8000, 1, 18, 46},
        {8, DRT_11KHZ, 8, 0x0001, 11025, 11025, 1, 18, 46}, {1, DRT_6KHZ, 4, 0x0017, 6000, 3000, 0, 18, 46},
        {13, DRT_8KHZ, 0, 0x0031, 8000, 1625, 65, 20, 48},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coding);
        int fd = file({});
        VC_IOTT e = entry(fd);
        Dev dev;
        VC_XPB x{FILE_FORMAT_WAVE, static_cast<unsigned short>(c.coding), c.rate, static_cast<unsigned short>(c.bits),
                 0};
        // Success returns the header's length, which is also the offset of the first sample.
        ASSERT_EQ(_CreateRiffWaveHeader(&dev.attr, &e, &x), int(c.dataoff));
        Bytes b = contents(fd);
        ASSERT_EQ(b.size(), c.dataoff);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(kvrn::get_u32le(b.data(), 16), c.fmtsize);
        EXPECT_EQ(kvrn::get_u16le(b.data(), 20), c.tag);
        EXPECT_EQ(kvrn::get_u16le(b.data(), 22), 1);
        EXPECT_EQ(kvrn::get_u32le(b.data(), 24), c.hz);
        EXPECT_EQ(kvrn::get_u32le(b.data(), 28), c.avg);
        EXPECT_EQ(kvrn::get_u16le(b.data(), 32), c.align);
        // GSM's format chunk has two extra bytes: the word at 36 gives their count and the word at
        // 38 the samples per block. The other codings store 0 at 36 and end there.
        if (c.coding == 13) {
            EXPECT_EQ(kvrn::get_u16le(b.data(), 34), 0);
            EXPECT_EQ(kvrn::get_u16le(b.data(), 36), 2);
            EXPECT_EQ(kvrn::get_u16le(b.data(), 38), 320);
        } else {
            EXPECT_EQ(kvrn::get_u16le(b.data(), 34), c.bits);
            EXPECT_EQ(kvrn::get_u16le(b.data(), 36), 0);
        }
        EXPECT_EQ(std::string(b.end() - 8, b.end() - 4), "data");
        // The size of the data chunk stays 0 until the end of the record patches it.
        EXPECT_EQ(kvrn::get_u32le(b.data(), c.dataoff - 4), 0u);
    }
    int fd = file({});
    VC_IOTT e = entry(fd);
    Dev dev;
    // Coding 5 is raw data, for which the translation table has no tag to put in a header.
    VC_XPB raw{FILE_FORMAT_WAVE, 5, DRT_8KHZ, 8, 0};
    errno = 0;
    EXPECT_EQ(_CreateRiffWaveHeader(&dev.attr, &e, &raw), -1);
    EXPECT_EQ(errno, EVC_XPBPARM);
}

TEST_F(Wave, EndOfRecordPatchesBothSizes) {
    // The header leaves the position at 46, so the samples written next follow it directly.
    int fd = file({});
    VC_IOTT e = entry(fd);
    Dev dev;
    VC_XPB x{FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0};
    ASSERT_EQ(_CreateRiffWaveHeader(&dev.attr, &e, &x), 46);
    Bytes samples(1000, 0x55);
    ASSERT_EQ(write(fd, samples.data(), samples.size()), 1000);
    ASSERT_EQ(_WriteWaveChunkSizes(&dev.attr, &e, &x), 0);
    Bytes b = contents(fd);
    // The RIFF size leaves out its own 8-byte start: 46 + 1000 - 8 = 1038. The data size at 42
    // counts the samples alone.
    EXPECT_EQ(kvrn::get_u32le(b.data(), 4), 1038u);
    EXPECT_EQ(kvrn::get_u32le(b.data(), 42), 1000u);
    // An append measures the whole file, wherever the position is.
    VC_IOTT app = entry(fd, IO_CHAIN_LAST | IO_WAVEAPPEND);
    ASSERT_EQ(write(fd, samples.data(), 10), 10);
    // Puts the position far from the end of the 1056-byte file. Sizes taken from the position
    // would be 42 and 4 instead of 1048 and 1010.
    lseek(fd, 50, SEEK_SET);
    ASSERT_EQ(_WriteWaveChunkSizes(&dev.attr, &app, &x), 0);
    b = contents(fd);
    EXPECT_EQ(kvrn::get_u32le(b.data(), 4), 1048u);
    EXPECT_EQ(kvrn::get_u32le(b.data(), 42), 1010u);
}

// Play acceptance through the set-up: the code that refuses each file, the
// driver's format from the first entry, the positioning on the samples.
TEST_F(Wave, PlayAcceptance) {
    // An err of 0 marks an accepted file; coding and rate then state what the driver must be
    // given.
    struct Case {
        const char *what;
        Fmt f;
        int err;
        unsigned coding, rate;
    } cases[] = {
        {"mu-law 8 kHz", {7, 1, 8000, 8, 1}, 0, 7, DRT_8KHZ},
        {"A-law second tag at 6100 Hz", {0x102, 1, 6100, 8, 1}, 0, 3, DRT_6KHZ},
        {"4-bit ADPCM", {0x17, 1, 6000, 4, 0}, 0, 1, DRT_6KHZ},
        {"GSM of any bits", {0x31, 1, 8000, 0, 65}, 0, 13, DRT_8KHZ},
        {"7000 Hz", {7, 1, 7000, 8, 1}, EVC_NOSUPPORT, 0, 0},
        {"stereo", {7, 2, 8000, 8, 2}, EVC_NOSUPPORT, 0, 0},
        {"16-bit PCM", {1, 1, 8000, 16, 2}, EVC_NOSUPPORT, 0, 0},
        {"44.1 kHz", {1, 1, 44100, 8, 1}, EVC_NOSUPPORT, 0, 0},
        {"an unknown tag", {0x55, 1, 8000, 8, 1}, EVC_NOSUPPORT, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = file(wave(c.f, 100));
        VC_IOTT e = entry(fd);
        Dev dev;
        // The caller's format matches none of the accepted files, so a driver format that agrees
        // with the table can only have come from the file's header.
        VC_XPB user{FILE_FORMAT_WAVE, 8, DRT_11KHZ, 8, 0}, drv{};
        int err = 0;
        VC_IOTT *chain = VcPlayIottSetup(&dev.d, &e, &user, &drv, &err);
        // A refusal is a null chain, with the reason in err rather than in errno.
        if (c.err) {
            EXPECT_EQ(chain, nullptr);
            EXPECT_EQ(err, c.err);
            continue;
        }
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain, dev.attr.pIottExp) << "the device's copy";
        EXPECT_EQ(drv.wDataFormat, c.coding);
        EXPECT_EQ(drv.nSamplesPerSec, c.rate);
        // 12 bytes of RIFF header, 24 of format chunk and 8 of data header come before the
        // samples. The length -1 has been replaced by the chunk's real 100 bytes.
        EXPECT_EQ(chain->io_offset, 44u);
        EXPECT_EQ(chain->io_length, 100);
        EXPECT_EQ(e.io_offset, 0u) << "the caller's entry stays";
    }
    int fd = file(wave(Fmt{}, 100, 0, false));
    VC_IOTT e = entry(fd);
    Dev dev;
    VC_XPB user{FILE_FORMAT_WAVE, 8, DRT_11KHZ, 8, 0}, drv{};
    int err = 0;
    EXPECT_EQ(VcPlayIottSetup(&dev.d, &e, &user, &drv, &err), nullptr);
    EXPECT_EQ(err, EVC_BADWAVEFILE) << "no data chunk";
    // Here the file format code is what is refused, so the error names the parameter block and not
    // the file.
    VC_XPB bad{3, 8, DRT_11KHZ, 8, 0};
    EXPECT_EQ(VcPlayIottSetup(&dev.d, &e, &bad, &drv, &err), nullptr);
    EXPECT_EQ(err, EVC_XPBPARM);
}

TEST_F(Wave, PlayChainCopyAndRelativeOffsets) {
    int fd = file(wave(Fmt{}, 100));
    // One chain that uses both ways to continue: entry 0 goes on to its array neighbour, entry 1
    // follows its pointer. With IO_WAVEAPPEND an offset counts from the first sample.
    VC_IOTT t[3] = {entry(fd, IO_CHAIN_NEXT), entry(fd, IO_CHAIN_LINK | IO_WAVEAPPEND, 90, 50),
                    entry(fd, IO_CHAIN_LAST | IO_WAVEAPPEND, 10, -1)};
    // The chain's third entry is this copy, not t[2]; it has to stay alive until the set-up has
    // walked the chain.
    VC_IOTT linked = t[2];
    t[1].io_nextp = &linked;
    Dev dev;
    VC_XPB user{FILE_FORMAT_WAVE, 8, DRT_11KHZ, 8, 0}, drv{};
    int err = 0;
    VC_IOTT *c = VcPlayIottSetup(&dev.d, t, &user, &drv, &err);
    ASSERT_NE(c, nullptr) << err;
    EXPECT_EQ(dev.attr.nPlayIott, 3u);
    EXPECT_EQ(c[0].io_type & IO_CHAIN_MASK, IO_CHAIN_NEXT);
    EXPECT_EQ(c[1].io_type & IO_CHAIN_MASK, IO_CHAIN_NEXT) << "the copy is a plain array";
    EXPECT_EQ(c[2].io_type & IO_CHAIN_MASK, IO_CHAIN_LAST);
    EXPECT_EQ(c[1].io_offset, 44u + 90);
    // 100 samples less the offset 90 leaves 10 of the 50 requested.
    EXPECT_EQ(c[1].io_length, 10) << "bounded by what the data chunk holds after the offset";
    EXPECT_EQ(c[2].io_offset, 44u + 10);
    EXPECT_EQ(c[2].io_length, 90);
    VC_IOTT one = entry(fd);
    // The pointer from the earlier set-up now shows the new chain, so a chain must not be kept
    // across set-ups on one device.
    EXPECT_EQ(VcPlayIottSetup(&dev.d, &one, &user, &drv, &err), c) << "a shorter chain reuses the copy";
    VC_IOTT past = entry(fd, IO_CHAIN_LAST | IO_WAVEAPPEND, 101, -1);
    EXPECT_EQ(VcPlayIottSetup(&dev.d, &past, &user, &drv, &err), nullptr);
    EXPECT_EQ(err, EVC_BADWAVEFILE) << "an offset past the samples";
}

// Append acceptance through the record set-up.
TEST_F(Wave, AppendAcceptance) {
    // Two kinds of refusal: a usable file whose format differs from the one requested gives
    // EVC_XPBPARM, and a file whose own format cannot be used gives EVC_NOSUPPORT.
    struct Case {
        const char *what;
        Fmt f;
        VC_XPB x;
        int err;
    } cases[] = {
        {"coding differs", {7, 1, 8000, 8, 1}, {FILE_FORMAT_WAVE, 3, DRT_8KHZ, 8, 0}, EVC_XPBPARM},
        {"rate code differs", {7, 1, 8000, 8, 1}, {FILE_FORMAT_WAVE, 7, DRT_6KHZ, 8, 0}, EVC_XPBPARM},
        {"bits differ", {1, 1, 8000, 8, 1}, {FILE_FORMAT_WAVE, 8, DRT_8KHZ, 16, 0}, EVC_XPBPARM},
        {"stereo", {7, 2, 8000, 8, 2}, {FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0}, EVC_NOSUPPORT},
        {"rate outside the table", {7, 1, 7000, 8, 1}, {FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0}, EVC_NOSUPPORT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = file(wave(c.f, 100));
        VC_IOTT e = entry(fd, IO_CHAIN_LAST | IO_WAVEAPPEND);
        Dev dev;
        VC_XPB x = c.x;
        errno = 0;
        // Unlike the play set-up, this one reports its reason through errno.
        EXPECT_EQ(VcRecordIottSetup(-1, &dev.d, &e, &x), -1);
        EXPECT_EQ(errno, c.err);
    }
    // Offsets count from the first sample at 44 and are rounded down to a block: with blocks of 2,
    // offset 5 becomes 4 and length 10 becomes 12, which covers the requested bytes 5 to 15.
    // Blocks of 65 turn 70 into 65, and an alignment of 0 rounds nothing. The offset 0xFFFFFFFF
    // lands at the end of the samples, 44 + 100, and a length of -1 is kept.
    struct Pos {
        unsigned align, off;
        int len;
        unsigned want_off;
        int want_len;
    } pos[] = {{1, 0xFFFFFFFFu, -1, 144, -1}, {2, 5, 10, 44 + 4, 12}, {0, 5, 3, 44 + 5, 3}, {65, 70, -1, 44 + 65, -1}};
    for (const Pos &p : pos) {
        SCOPED_TRACE(p.off);
        // A block of 65 goes with the GSM tag and coding 13, the other rows with mu-law, so that
        // file and request agree and just the positioning is tested.
        Fmt f{p.align == 65 ? 0x31u : 7u, 1, 8000, 8, p.align};
        int fd = file(wave(f, 100));
        VC_IOTT e = entry(fd, IO_CHAIN_LAST | IO_WAVEAPPEND, p.off, p.len);
        Dev dev;
        VC_XPB x{FILE_FORMAT_WAVE, static_cast<unsigned short>(p.align == 65 ? 13 : 7), DRT_8KHZ, 8, 0};
        ASSERT_EQ(VcRecordIottSetup(-1, &dev.d, &e, &x), 0);
        // The record set-up changes the caller's entry in place, where play works on a copy.
        EXPECT_EQ(e.io_offset, p.want_off);
        EXPECT_EQ(e.io_length, p.want_len);
        // The descriptor itself must be moved as well, so that recording starts writing at the
        // chosen offset.
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(p.want_off));
    }
}

TEST_F(Wave, NewFileRecordRefusesARateWithoutHz) {
    int fd = file({});
    VC_IOTT e = entry(fd);
    Dev dev;
    // The rate code 100 has no value in Hz, so no header can be filled in.
    VC_XPB x{FILE_FORMAT_WAVE, 7, 100, 8, 0};
    errno = 0;
    EXPECT_EQ(VcRecordIottSetup(-1, &dev.d, &e, &x), -1);
    EXPECT_EQ(errno, EVC_XPBPARM);
    // The refusal has to come before the first write; otherwise a partial header would be left in
    // the file and the retry below would not start from an empty one.
    EXPECT_EQ(lseek(fd, 0, SEEK_END), 0) << "nothing written";
    x.nSamplesPerSec = DRT_8KHZ;
    ASSERT_EQ(VcRecordIottSetup(-1, &dev.d, &e, &x), 0);
    EXPECT_EQ(e.io_offset, 46u);
}

}  // namespace

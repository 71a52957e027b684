// The data pumps on a device record of their own: walking array and linked
// chains, files read to their end or by count, the errors that end a
// transfer, the direct play callbacks and the record side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "dev_record.h"
#include "temp_root.h"
#include "vcxx_internal.h"

namespace {

using Dev = vtest::DevRecord;

// Builds an entry over the caller's buffer, which is borrowed and must outlive the transfer. A
// code of 0 makes the chain go on with the next array element.
VC_IOTT mem(char *buf, int len, unsigned short code, unsigned off = 0) {
    VC_IOTT e{};
    e.io_type = static_cast<unsigned short>(IO_MEM | code);
    e.io_fhandle = -1;
    e.io_bufp = buf;
    e.io_offset = off;
    e.io_length = len;
    return e;
}

// Leaves IO_MEM out of the type, which makes this a file entry. A length of -1 stands for reading
// or writing up to the end of the file, and any other length is a byte count.
VC_IOTT file(int fd, int len, unsigned short code = IO_CHAIN_LAST, unsigned off = 0) {
    VC_IOTT e{};
    e.io_type = code;
    e.io_fhandle = fd;
    e.io_offset = off;
    e.io_length = len;
    return e;
}

class Pumps : public ::testing::Test {
protected:
    kvrn::test::TempRoot root;
    std::vector<int> fds;
    int make_file(const std::string &bytes) {
        // The name comes from the number of files made so far, so it is unique within a test as
        // long as each descriptor is pushed afterwards.
        std::string p = root.str() + "/f" + std::to_string(fds.size());
        int fd = open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // The write leaves the descriptor at the end of the file. A pump that reads from offset 0
        // has to position it itself, or it would find no data.
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        fds.push_back(fd);
        return fd;
    }
    std::string contents(int fd) {
        // Seeking to find the size leaves the descriptor at the end of the file, which matters
        // when a pump goes on using it; pread then reads from 0 without moving it.
        std::string s(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
        EXPECT_EQ(pread(fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
        return s;
    }
    // Runs before the members are destroyed, so the files are closed before the temporary root
    // goes away.
    void TearDown() override {
        for (int fd : fds)
            close(fd);
    }
};

TEST_F(Pumps, ArrayChainFillsBuffersAcrossEntries) {
    std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    VC_IOTT t[3] = {mem(a.data(), 100, 0), mem(b.data(), 100, 0), mem(c.data(), 100, IO_CHAIN_LAST)};
    Dev dev;
    dev.start(t);
    char buf[256];
    // 256 bytes take both full entries and 56 of the third, since 100 + 100 + 56 = 256. The other
    // 44 are left for the second call.
    ASSERT_EQ(dev.get(buf, 256), 256);
    EXPECT_EQ(std::string(buf, 256), a + b + std::string(56, 'c'));
    EXPECT_EQ(dev.d.dv_curr_iotp, &t[2]);
    EXPECT_EQ(dev.d.dv_iott.io_offset, 56u) << "offsets advance in the working copy";
    EXPECT_EQ(t[2].io_offset, 0u) << "never in the application's table";
    // The pump fills in the back links as it moves along, so the table must be writable even
    // though its offsets are left alone.
    EXPECT_EQ(t[1].io_prevp, &t[0]);
    EXPECT_EQ(t[2].io_prevp, &t[1]);
    ASSERT_EQ(dev.get(buf, 256), 44) << "fewer than asked: the last data";
    EXPECT_EQ(std::string(buf, 44), std::string(44, 'c'));
}

TEST_F(Pumps, LinkedChainAndUnknownCodes) {
    std::string a = "0123456789", b = "abcdef";
    VC_IOTT second = mem(b.data(), 6, 3);  // code 3 ends the chain
    // Offset 2 and length 4 pick 2345 out of the ten digits. With the six bytes of the second
    // entry that makes the 10 returned, fewer than the 32 asked for.
    VC_IOTT first = mem(a.data(), 4, IO_CHAIN_LINK, 2);
    first.io_nextp = &second;
    // Of these two flags, only IO_USERIO is part of the type expected after the pump has rewritten
    // the entry.
    second.io_type |= IO_USERIO | IO_DIRECT;
    Dev dev;
    dev.start(&first);
    char buf[32];
    ASSERT_EQ(dev.get(buf, 32), 10);
    EXPECT_EQ(std::string(buf, 10), "2345abcdef");
    EXPECT_EQ(second.io_type, IO_MEM | IO_USERIO | IO_CHAIN_LAST) << "rewritten as the last entry, flags kept";
}

TEST_F(Pumps, FileEntries) {
    int ten = make_file("0123456789");
    int short_file = make_file(std::string(300, 'x'));
    // Coming up short is judged by the kind of length. With -1, 10 bytes out of 256 are the normal
    // end of the file. With a count of 500, a 300-byte file can't fill the 400 asked for, and the
    // call fails with EVC_SYSTEM.
    struct Case {
        const char *what;
        VC_IOTT e;
        int want, result;
        unsigned errorcode;
    } cases[] = {
        {"to the end of a 10-byte file", file(ten, -1), 256, 10, 0},
        {"by count from an offset", file(ten, 4, IO_CHAIN_LAST, 3), 256, 4, 0},
        {"a counted entry longer than its file", file(short_file, 500), 400, -1, EVC_SYSTEM},
        {"a bad descriptor", file(999, 10), 16, -1, EVC_SYSTEM},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dev dev;
        dev.start(&c.e);
        std::vector<char> buf(static_cast<std::size_t>(c.want));
        EXPECT_EQ(dev.get(buf.data(), c.want), c.result);
        EXPECT_EQ(dev.attr.errorcode, c.errorcode);
    }
}

TEST_F(Pumps, MemoryWithoutAnEndIsRefused) {
    char b[8] = {};
    // A file stops a length of -1 at its end, but memory has no such mark, so both directions must
    // refuse the entry.
    VC_IOTT e = mem(b, -1, IO_CHAIN_LAST);
    Dev play;
    play.start(&e);
    char buf[64];
    EXPECT_EQ(play.get(buf, 64), -1);
    EXPECT_EQ(play.attr.errorcode, unsigned(EVC_BADIOTT));
    // A second record, so that the error code checked below can't be the one the play left behind.
    Dev rec;
    rec.start(&e);
    EXPECT_EQ(vc_putiotdata(&rec.d, buf, 64), -1) << "nothing is written past the buffer";
    EXPECT_EQ(rec.attr.errorcode, unsigned(EVC_BADIOTT));
}

TEST_F(Pumps, RecordIntoMemoryWithANegativeLengthIsRefused) {
    // -2 has no end in the buffer either: it must not count as 0x7FFFFFFE bytes.
    char first[4] = {};
    // The first entry takes 4 of the 16 bytes, and the 12 left would fit in here. A write that
    // should have been refused would thus show as changed dots and not as damaged memory.
    std::string second(32, '.');
    VC_IOTT t[2] = {mem(first, 4, 0), mem(second.data(), -2, IO_CHAIN_LAST)};
    Dev rec;
    rec.start(t);
    char in[16] = "ABCDEFGHIJKLMNO";
    EXPECT_EQ(vc_putiotdata(&rec.d, in, 16), -1);
    EXPECT_EQ(rec.attr.errorcode, unsigned(EVC_BADIOTT));
    EXPECT_EQ(second, std::string(32, '.')) << "nothing written into the entry without an end";
}

TEST_F(Pumps, CountedFileEntryWithANegativeLengthIsRefused) {
    // Only -1 means "to the end of the file"; any other negative length gives
    // no count to bound the read by, so nothing may land past the buffer.
    int fd = make_file(std::string(64, 'x'));
    VC_IOTT e = file(fd, -2);
    Dev dev;
    dev.start(&e);
    // Four times the size asked for, and as large as the file, so that an unbounded read would
    // land in the dots and be seen.
    std::string buf(64, '.');
    EXPECT_EQ(dev.get(buf.data(), 16), -1);
    EXPECT_EQ(dev.attr.errorcode, unsigned(EVC_BADIOTT));
    EXPECT_EQ(buf.substr(16), std::string(48, '.')) << "nothing read past the 16 bytes asked for";
}

long g_seek_answer;
// Reports g_seek_answer as the new offset without moving the descriptor, so a test can make the
// answer right or wrong at will.
long wrong_seek(int, long, int) { return g_seek_answer; }
int user_read(int fd, char *b, unsigned n) { return static_cast<int>(read(fd, b, n)); }
int user_write(int fd, char *b, unsigned n) { return static_cast<int>(write(fd, b, n)); }

TEST_F(Pumps, UserSeekToAnotherOffsetFails) {
    int fd = make_file("abcdef");
    VC_IOTT e = file(fd, -1, IO_CHAIN_LAST | IO_USERIO, 2);
    Dev dev;
    dev.attr.devuio = VC_UIO{user_read, user_write, wrong_seek};
    g_seek_answer = 3;
    dev.start(&e);
    char buf[8];
    EXPECT_EQ(dev.get(buf, 8), -1);
    // The entry's offset is 2 and the callback answers 3. Any answer other than the offset asked
    // for counts as a failed seek.
    EXPECT_EQ(dev.attr.errorcode, unsigned(EVC_SYSTEM));
    g_seek_answer = 2;  // the device's set serves the entry once it seeks right
    // The callback moves nothing, so the test must place the descriptor at 2 itself for user_read
    // to deliver cdef.
    lseek(fd, 2, SEEK_SET);
    dev.attr.errorcode = 0;
    dev.start(&e);
    EXPECT_EQ(dev.get(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
}

TEST_F(Pumps, RecordWritesAcrossEntries) {
    int fd = make_file("");
    char m[4] = {};
    // The entry starts at offset 10 of an empty file, so the ten bytes before EFGH are a gap that
    // reads back as zeros.
    VC_IOTT t[2] = {mem(m, 4, 0), file(fd, -1, IO_CHAIN_LAST, 10)};
    Dev dev;
    dev.start(t);
    char in[] = "ABCDEFGH";
    EXPECT_EQ(vc_putiotdata(&dev.d, in, 8), 8);
    EXPECT_EQ(std::string(m, 4), "ABCD");
    EXPECT_EQ(contents(fd), std::string(10, '\0') + "EFGH");
    EXPECT_EQ(vc_putiotdata(&dev.d, in, 2), 2) << "a to-end-of-file entry never fills";
    // Only 3 of the 8 bytes have a place. The caller learns of the full chain from the short
    // count, while -1 is kept for errors such as the bad descriptor below.
    VC_IOTT full = mem(m, 3, IO_CHAIN_LAST);
    dev.start(&full);
    EXPECT_EQ(vc_putiotdata(&dev.d, in, 8), 3) << "the chain ended";
    VC_IOTT bad = file(999, 10);
    dev.start(&bad);
    EXPECT_EQ(vc_putiotdata(&dev.d, in, 8), -1);
    EXPECT_EQ(dev.attr.errorcode, unsigned(EVC_SYSTEM));
}

std::vector<std::pair<int, unsigned>> g_allocs;
char g_direct[64];
// Notes what was asked for and grants at most 10 bytes. It hands out its own array, so the test
// can tell that the pump passed this pointer on and didn't copy the data elsewhere.
int direct_alloc(int fd, char **bufpp, unsigned size) {
    g_allocs.push_back({fd, size});
    *bufpp = g_direct;
    return static_cast<int>(size > 10 ? 10 : size);
}

TEST_F(Pumps, DirectPlayEndsEntriesAndTheChain) {
    // Flag 1 selects the play side, which is accepted here without a free callback. The setting is
    // process-wide and outlasts this test.
    VC_UIO_DIRECT d{1, direct_alloc, nullptr, nullptr, nullptr};
    ASSERT_EQ(vc_setuio_direct(&d), 0);
    // The first entry cuts the request from 32 to its own 4 bytes, and all 4 arrive, so the chain
    // moves on. The second has no count, so the full 32 are requested; 10 arrive, and that
    // shortfall in the last entry sets VC_DIRECT_EOD.
    VC_IOTT t[2] = {file(7, 4, IO_CHAIN_NEXT), file(8, -1, IO_CHAIN_LAST)};
    t[0].io_type |= IO_DIRECT;
    t[1].io_type |= IO_DIRECT;
    Dev dev;
    dev.start(t);
    char *buf = nullptr;
    EXPECT_EQ(vc_getiotdata(&dev.d, &buf, 32), 4) << "the entry is finished";
    EXPECT_EQ(buf, g_direct);
    EXPECT_EQ(dev.d.dv_curr_iotp, &t[1]);
    EXPECT_FALSE(dev.d.dv_flags & VC_DIRECT_EOD);
    EXPECT_EQ(vc_getiotdata(&dev.d, &buf, 32), 10);
    EXPECT_TRUE(dev.d.dv_flags & VC_DIRECT_EOD) << "a short last entry ends the chain";
    EXPECT_EQ(g_allocs, (std::vector<std::pair<int, unsigned>>{{7, 4}, {8, 32}}));
}

TEST(RecCount, SumsTheChain) {
    VC_IOTT third{};
    third.io_length = -1;
    third.io_type = IO_CHAIN_LAST;
    VC_IOTT t[2] = {};
    t[0].io_length = 100;
    t[1].io_length = 200;
    // t[0] has type 0 and so leads to its array neighbour, while t[1] leads to third by pointer. A
    // length of -1 there has no sum, so the whole chain counts as VC_MAXRECLEN.
    t[1].io_type = IO_CHAIN_LINK;
    t[1].io_nextp = &third;
    EXPECT_EQ(vc_get_reccnt(t), VC_MAXRECLEN);
    t[1].io_type = IO_CHAIN_LAST;
    EXPECT_EQ(vc_get_reccnt(t), 300);
    t[1].io_type = 6;
    EXPECT_EQ(vc_get_reccnt(t), 300) << "an unknown code ends the chain";
    VC_IOTT loop{};
    loop.io_length = 1000;
    loop.io_type = IO_CHAIN_LINK;
    // The entry links to itself, so a walk that waited for a last entry would not finish.
    loop.io_nextp = &loop;
    EXPECT_EQ(vc_get_reccnt(&loop), VC_MAXRECLEN) << "a looped chain still ends";
}

}  // namespace

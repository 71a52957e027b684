// The D-channel trace against the scripted driver: the start and stop
// commands, each board report read out of board memory with one request on
// the generic driver node and appended to the file, the end of the trace at
// the last report, and the refusals (a second start, a stop without a
// trace, a file that cannot be made, a missing driver node).
#include <ctime>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "ccbri.h"
#include "isdn_fake.h"
#include "kvos.h"
#include "temp_root.h"

namespace itest {
namespace {

// The board memory: the byte at offset i is i mod 251.
uint8_t sram(size_t i) { return static_cast<uint8_t>(i % 251); }

class Trace : public IsdnFake {
protected:
    kvrn::test::TempRoot root;
    int ld = -1;
    std::mutex rmu;
    std::vector<kvfake::Ioctl> reads;  // the read requests as they came
    void SetUp() override {
        IsdnFake::SetUp();
        drv.on_ioctl(GN_READMEM, [this](const kvfake::Ioctl &io) {
            std::lock_guard<std::mutex> g(rmu);
            reads.push_back(io);
            kvfake::IoctlAnswer a;
            a.bytes = io.bytes;
            uint32_t off = kvsim::get_u32le(io.bytes, SRAM_OFFSET);
            uint32_t n = kvsim::get_u32le(io.bytes, SRAM_COUNT);
            for (uint32_t i = 0; i < n && SRAM_DATA + i < a.bytes.size(); ++i)
                a.bytes[SRAM_DATA + i] = sram(off + i);
            return a;
        });
        ld = open_line("tkiB1T1");
        ASSERT_GT(ld, 0);
        drv.discard();
    }
    void TearDown() override {
        // A trace a test left running ends with a last report.
        if (_is_trace_fh_ != -1) {
            report(0, 0, true);
            events();
        }
        IsdnFake::TearDown();
    }
    std::string file() { return root.path("trace.bin"); }
    void report(uint16_t len, uint16_t off, bool last) {
        event(kSlot1, hdr(238, last ? 1 : 0, 5, 1),
              Bytes{0, static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(off),
                    static_cast<uint8_t>(off >> 8)});
    }
    Bytes contents() {
        std::ifstream in(file(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Trace, ReportsAreReadFromBoardMemoryAndAppendedUntilTheLast) {
    std::string f = file();
    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    auto sent = isdn_sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent_hdr(sent[0]), hdr(239, 1, 0, 0));
    EXPECT_EQ(sent[0].nreplies(), 0);
    EXPECT_FALSE(sent[0].data);
    EXPECT_EQ(_is_trace_devhdl_, ld);

    // The block a read request carries: names, size and the offset and
    // count of the report; after the first read it holds what came back.
    Bytes block(SRAM_READ_BLK_SZ, 0);
    std::memcpy(block.data(), "sram", 4);
    kvsim::put_u32le(block, SRAM_SIZE, SRAM_READ_BLK_SZ);
    std::memcpy(block.data() + SRAM_DEVNAME, "tkiB1T1", 7);
    kvsim::put_u32le(block, SRAM_ONE, 1);
    struct Step {
        uint16_t len, off;
        bool last;
    };
    const Step steps[] = {{100, 0, false}, {200, 100, false}, {50, 300, false}, {20, 350, true}};
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step &s = steps[k];
        if (s.last) {
            ASSERT_EQ(cc_StopTrace(ld), 0);
            auto all = isdn_sent(2);
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(sent_hdr(all[1]), hdr(239, 0, 0, 0));
        }
        report(s.len, s.off, s.last);
        EXPECT_TRUE(events().empty()) << "report " << k;
        std::lock_guard<std::mutex> g(rmu);
        ASSERT_EQ(reads.size(), k + 1);
        kvsim::put_u32le(block, SRAM_OFFSET, s.off);
        kvsim::put_u32le(block, SRAM_COUNT, s.len);
        EXPECT_EQ(reads[k].request, I_STR);
        EXPECT_EQ(reads[k].node, "d_gn_cnfg");
        EXPECT_EQ(reads[k].bytes, block) << "report " << k;
        for (uint16_t i = 0; i < s.len; ++i)
            block[SRAM_DATA + i] = sram(s.off + i);
    }
    Bytes got = contents();
    ASSERT_EQ(got.size(), 380u);
    for (size_t i = 0; i < 370; ++i)
        ASSERT_EQ(got[10 + i], sram(i)) << i;
    EXPECT_EQ(_is_trace_fh_, -1);
    EXPECT_EQ(_is_gdbp_, nullptr);
    EXPECT_EQ(_is_trace_devhdl_, 0);
    // Closed: a new trace starts.
    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    ASSERT_EQ(cc_StopTrace(ld), 0);
}

TEST_F(Trace, HeaderHoldsTheStartTime) {
    std::string f = file();
    // The clock the header is read from: time() reads a coarser one, which
    // can still show the last second when the header already has the next.
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<uint32_t>(ts.tv_sec);
    };
    uint32_t before = now();
    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    Bytes got = contents();
    ASSERT_EQ(got.size(), 10u);
    uint32_t secs = kvsim::get_u32le(got, 0);
    EXPECT_GE(secs, before);
    EXPECT_LE(secs, now());
    EXPECT_LT(kvsim::get_u16le(got, 4), 1000);
    tm local{};
    time_t t = secs;
    localtime_r(&t, &local);
    EXPECT_EQ(static_cast<int16_t>(kvsim::get_u16le(got, 6)), -local.tm_gmtoff / 60);
    ASSERT_EQ(cc_StopTrace(ld), 0);
}

TEST_F(Trace, ALongReportReadsTheBlockItHolds) {
    std::string f = file();
    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    ASSERT_EQ(cc_StopTrace(ld), 0);
    report(9000, 0, true);
    EXPECT_TRUE(events().empty());
    std::lock_guard<std::mutex> g(rmu);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(kvsim::get_u32le(reads[0].bytes, SRAM_COUNT), SRAM_DATA_MAX);
    EXPECT_EQ(contents().size(), 10u + SRAM_DATA_MAX);
}

TEST_F(Trace, WithoutTheDriverNodeEachReportFailsAndTheTraceStillEnds) {
    ASSERT_EQ(::unlink((drv.devroot() + "/d_gn_cnfg").c_str()), 0);
    std::string f = file();
    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    report(100, 0, false);
    ASSERT_EQ(cc_StopTrace(ld), 0);
    report(20, 100, true);
    auto seen = events();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto &e : seen) {
        EXPECT_EQ(e.type, CCEV_TASKFAIL);
        EXPECT_EQ(e.err, E_ISTRACEINFO);
        EXPECT_EQ(e.dev, ld);
    }
    EXPECT_EQ(gn_errno, GN_NODE_MISSING);
    EXPECT_EQ(contents().size(), 10u);
    EXPECT_EQ(_is_trace_fh_, -1);
    EXPECT_EQ(cc_CauseValue(ld), E_ISTRACEINFO);
}

TEST_F(Trace, RefusalsLeaveTheRunningTraceAlone) {
    std::string f = file();
    // A stop without a trace, a file that cannot be made: nothing sent.
    EXPECT_EQ(cc_StopTrace(ld), -1);
    EXPECT_EQ(cc_geterror(), E_ISTRACEON);
    std::string bad = root.path("no/such/dir/trace.bin");
    EXPECT_EQ(cc_StartTrace(ld, bad.data()), -1);
    EXPECT_EQ(cc_geterror(), E_ISOPENFILE);
    EXPECT_EQ(_is_trace_fh_, -1);
    EXPECT_EQ(_is_gdbp_, nullptr);
    EXPECT_EQ(cc_StartTrace(ld, nullptr), -1);
    EXPECT_EQ(cc_geterror(), E_ISNULLPTR);
    EXPECT_EQ(isdn_sent(0).size(), 0u);

    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    EXPECT_EQ(cc_StartTrace(ld, f.data()), -1);
    EXPECT_EQ(cc_geterror(), E_ISTRACEON);
    ASSERT_EQ(cc_StopTrace(ld), 0);
    // Stopped, but the last report has not come: the file is still open.
    EXPECT_EQ(cc_StartTrace(ld, f.data()), -1);
    EXPECT_EQ(cc_geterror(), E_ISTRACEON);
    EXPECT_EQ(isdn_sent(2).size(), 2u);
    report(10, 0, true);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(contents().size(), 20u);
}

TEST_F(Trace, AFailedStartClosesItsFileAndFreesItsBlock) {
    std::string f = file();
    kv_fail_putmsg(1, EIO);
    EXPECT_EQ(cc_StartTrace(ld, f.data()), -1);
    EXPECT_EQ(_is_trace_fh_, -1);
    EXPECT_EQ(_is_gdbp_, nullptr);
    EXPECT_EQ(_is_trace_devhdl_, 0);
    // Nothing runs: a report is ignored, a stop refused, a new start works.
    report(10, 0, true);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(cc_StopTrace(ld), -1);
    EXPECT_EQ(cc_geterror(), E_ISTRACEON);
    ASSERT_EQ(cc_StartTrace(ld, f.data()), 0);
    ASSERT_EQ(cc_StopTrace(ld), 0);
}

TEST_F(Trace, ABoardWithoutInterfaceIdCannotBeTraced) {
    std::string f = file();
    is_get_infop(ld)->lc_board_id = 5;  // a board that is not registered
    EXPECT_EQ(cc_StartTrace(ld, f.data()), -1);
    EXPECT_EQ(cc_geterror(), 969);
    is_get_infop(ld)->lc_board_id = 1;
    EXPECT_NE(::access(f.c_str(), F_OK), 0);
    EXPECT_EQ(isdn_sent(0).size(), 0u);
}

TEST_F(Trace, AReportWithoutATraceIsIgnored) {
    report(100, 0, true);
    EXPECT_TRUE(events().empty());
    std::lock_guard<std::mutex> g(rmu);
    EXPECT_TRUE(reads.empty());
}

TEST_F(Trace, TheMemoryNameIsCutInTheBlockNotInTheCallersString) {
    char name[] = "sramsramsram";
    Bytes block(SRAM_READ_BLK_SZ, 0);
    EXPECT_EQ(is_debug(name, block.data(), SRAM_READ_BLK_SZ), 0);
    EXPECT_STREQ(name, "sramsramsram");
    std::lock_guard<std::mutex> g(rmu);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(reads[0].bytes.data())), "sramsra");
    EXPECT_EQ(gn_errno, 0);
    EXPECT_EQ(is_debug(nullptr, block.data(), SRAM_READ_BLK_SZ), -1);
    EXPECT_EQ(is_debug(name, block.data(), 10), -1);
}

}  // namespace
}  // namespace itest

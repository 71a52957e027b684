// The D-channel trace against kvsim: a trace started on a line of tkiB1,
// frames crossing the board's D channel, the stop, and the file that the
// board's reports built: its stream holds the protocol code, the tick
// resolution and each frame's record in the order the frames crossed, read
// out of board memory in blocks of at most 8192 bytes; framelens decodes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ccbri.h"
#include "cclib.h"
#include "kql.h"
#include "kvsim_control.h"
#include "kvsim_fixture.h"
#include "tracegen.h"

namespace {

using tracegen::Bytes;

std::string hex(const Bytes &b) {
    std::string s;
    char t[3];
    for (uint8_t c : b) {
        std::snprintf(t, sizeof t, "%02X", c);
        s += t;
    }
    return s;
}

Bytes read_file(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Record {
    char type;
    Bytes content;
};

// The records of a primary-rate stream after its two leading values.
std::vector<Record> records(const Bytes &stream) {
    std::vector<Record> out;
    size_t i = 2;
    while (i + 2 <= stream.size()) {
        size_t n = stream[i + 1];
        if (i + 2 + n > stream.size())
            break;
        out.push_back({static_cast<char>(stream[i]), Bytes(stream.begin() + i + 2, stream.begin() + i + 2 + n)});
        i += 2 + n;
    }
    EXPECT_EQ(i, stream.size()) << "the stream ends inside a record";
    return out;
}

class TraceSim : public kvrn::test::SimTest {
protected:
    int ld = -1;
    std::string file;
    TraceSim() : SimTest(SAMPLE_CATALOGUE) {}
    void SetUp() override {
        SimTest::SetUp();
        file = dir + "/trace.bin";
        ASSERT_EQ(cc_Open(&ld, const_cast<char *>("tkiB1T1"), 0), 0);
    }
    void TearDown() override {
        cc_Close(ld);
        while (kq_waitevt(0) != -1)
            _kq_remevt();
        SimTest::TearDown();
    }
    // Lets the library take the board's reports until the trace file is closed.
    std::vector<long> run_until_closed() {
        std::vector<long> events;
        for (int i = 0; i < 100 && _is_trace_fh_ != -1; ++i)
            if (kq_waitevt(50) != -1) {
                events.push_back(kq_getevttype());
                _kq_remevt();
            }
        return events;
    }
};

TEST_F(TraceSim, FramesOfTheBoardReachTheFileInTheirOrder) {
    const Bytes setup =
        tracegen::cat({tracegen::i_frame(0, 0, 0, 0, 0),
                       tracegen::message(0x08, {0x02, 0x00, 0x05}, 0x05,
                                         tracegen::ie(0x70, tracegen::cat({{0x81}, tracegen::text("5551234")})))});
    const Bytes proceeding =
        tracegen::cat({tracegen::i_frame(0, 1, 0, 0, 1), tracegen::message(0x08, {0x02, 0x80, 0x05}, 0x02)});
    const Bytes alerting =
        tracegen::cat({tracegen::i_frame(0, 1, 0, 1, 1), tracegen::message(0x08, {0x02, 0x80, 0x05}, 0x01)});
    std::vector<Record> want = {{'T', setup}, {'R', proceeding}, {'R', alerting}};
    // Enough frames for more than one 8192-byte block.
    Bytes filler = tracegen::cat(
        {tracegen::i_frame(0, 0, 0, 2, 2), tracegen::message(0x08, {0x02, 0x00, 0x05}, 0x7B, Bytes(240, 0x55))});
    for (int k = 0; k < 40; ++k)
        want.push_back({k % 2 ? 'R' : 'T', filler});

    EXPECT_EQ(kvsim::control("dframe tkiB1 T " + hex(setup)), "ok 0");  // no trace yet
    ASSERT_EQ(cc_StartTrace(ld, file.data()), 0);
    for (const Record &r : want)
        ASSERT_EQ(kvsim::control(std::string("dframe tkiB1 ") + r.type + " " + hex(r.content)), "ok 1");
    ASSERT_EQ(cc_StopTrace(ld), 0);
    EXPECT_EQ(kvsim::control("dframe tkiB1 T " + hex(setup)), "ok 0");  // stopped
    std::vector<long> events = run_until_closed();
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(_is_trace_fh_, -1);

    Bytes got = read_file(file);
    ASSERT_GT(got.size(), 10u + 8192u);
    Bytes stream(got.begin() + 10, got.end());
    EXPECT_EQ(stream[0], 2);  // 4ESS/5ESS
    EXPECT_EQ(stream[1], 2);  // 10-millisecond ticks
    std::vector<Record> recs = records(stream);
    std::vector<Record> frames;
    for (const Record &r : recs) {
        if (r.type == 'P')
            EXPECT_EQ(r.content.size(), 4u);
        else
            frames.push_back(r);
    }
    ASSERT_EQ(recs.size(), 1 + 2 * want.size());  // a time stamp before each frame
    ASSERT_EQ(frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(frames[i].type, want[i].type) << i;
        EXPECT_EQ(frames[i].content, want[i].content) << i;
    }

    // framelens writes its work file to the current folder.
    std::string cmd = "cd " + dir + " && " + FRAMELENS_BIN + " trace.bin > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream res(file + ".res");
    std::string listing((std::istreambuf_iterator<char>(res)), {});
    EXPECT_NE(listing.find("SETUP"), std::string::npos);
    EXPECT_LT(listing.find("TRANSMIT"), listing.find("RECEIVE"));

    // The trace is over: a new one starts.
    ASSERT_EQ(cc_StartTrace(ld, file.data()), 0);
    ASSERT_EQ(cc_StopTrace(ld), 0);
    run_until_closed();
    EXPECT_EQ(_is_trace_fh_, -1);
    EXPECT_EQ(read_file(file).size(), 10u + 2 + 6);  // the values and the first time stamp
}

}  // namespace

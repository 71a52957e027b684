// Operations running when the driver dies: kvsim is killed (SIGKILL) once a
// channel's operation is known to run (its command in kvsim's journal, and
// for a record the first samples in its file), and every kind of operation,
// waited for or not, ends: a synchronous call returns -1, an asynchronous one
// gets its error event, the last error EVC_SYSTEM either way. A WAVE record
// ended so keeps what it received, its sizes patched (soxi reads it when sox
// is installed). kvsim runs on a slow clock (its own KVRN_TIMESCALE) so that
// no operation can end by itself first; the waits for the end have a
// generous limit. Each case runs in a process of its own: the library's
// stream stays hung up once the driver is gone.
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "eventually.h"
#include "isolated.h"
#include "sim_media_fixture.h"
#include "wave_bytes.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

constexpr auto kLimit = 30s;  // for an end that comes as soon as the hang-up is read

enum class Op { Play, Record, Tone, Digits, Dial, Wink };

struct Case {
    const char *name;
    Op op;
    const char *journal;  // the operation's command on handle 5 in kvsim's journal
    bool async;
};

const Case kCases[] = {
    {"Play", Op::Play, " msg 5 3 0x1009 2 ", false},     {"PlayAsync", Op::Play, " msg 5 3 0x1009 2 ", true},
    {"Record", Op::Record, " msg 5 3 0x100A 1 ", false}, {"RecordAsync", Op::Record, " msg 5 3 0x100A 1 ", true},
    {"Tone", Op::Tone, " msg 5 2 0x2002 1 ", false},     {"ToneAsync", Op::Tone, " msg 5 2 0x2002 1 ", true},
    {"Digits", Op::Digits, " msg 5 2 0x7 19 ", false},   {"DigitsAsync", Op::Digits, " msg 5 2 0x7 19 ", true},
    {"Dial", Op::Dial, " msg 5 2 0x7 6 ", false},        {"DialAsync", Op::Dial, " msg 5 2 0x7 6 ", true},
    {"Wink", Op::Wink, " msg 5 2 0x7 26 ", false},       {"WinkAsync", Op::Wink, " msg 5 2 0x7 26 ", true},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Waits for cond, checking often; false only after a bound far beyond any
// run, so that a fault fails the test instead of hanging it.
bool eventually(const std::function<bool()> &cond) { return kvrn::test::eventually(cond, 120s, 5ms); }

bool contains(const std::string &file, const char *needle) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos)
            return true;
    return false;
}

long file_size(const std::string &p) {
    std::error_code ec;
    auto n = std::filesystem::file_size(p, ec);
    return ec ? -1 : static_cast<long>(n);
}

class SimHangup : public SimMedia, public ::testing::WithParamInterface<Case> {
protected:
    std::string wav() const { return path("rec.wav"); }

    // The whole-file calls are synchronous only: an asynchronous play or
    // record goes through a transfer table of a file opened here.
    int fd = -1;
    VC_IOTT io{};
    void TearDown() override {
        if (fd >= 0)
            ::close(fd);
        SimMedia::TearDown();
    }

    int start_op(Op op, int ch, unsigned short mode) {
        static TN_GEN tone;
        static DV_DIGIT digits;
        static char dialstr[] = "123456789";
        static VC_XPB xpb{FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0};
        const bool async = mode & EV_ASYNC;
        std::string p;
        switch (op) {
        case Op::Play:
            p = path("play.wav");
            if (!async)
                return vc_playwav(ch, p.data(), nullptr, mode);
            fd = ::open(p.c_str(), O_RDONLY);
            io = VC_IOTT{IO_CHAIN_LAST, 0, fd, nullptr, 0, -1, nullptr, nullptr};
            return vc_playiottdata(ch, &io, nullptr, &xpb, mode);
        case Op::Record:
            p = wav();
            if (!async)
                return vc_recwav(ch, p.data(), nullptr, &xpb, mode);
            fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
            io = VC_IOTT{IO_CHAIN_LAST, 0, fd, nullptr, 0, -1, nullptr, nullptr};
            return vc_reciottdata(ch, &io, nullptr, &xpb, mode);
        case Op::Tone:
            vc_bldtngen(&tone, 1000, 0, -10, 0, -1);  // no end of its own
            return vc_playtone(ch, &tone, nullptr, mode);
        case Op::Digits:
            return vc_getdig(ch, nullptr, &digits, mode);
        case Op::Dial:
            return vc_dial(ch, dialstr, nullptr, mode);
        case Op::Wink:
            return vc_wink(ch, mode);
        }
        return -2;
    }

    // The data chunk's offset and size as the header gives them.
    static bool data_chunk(const Bytes &f, size_t &off, uint32_t &size) {
        for (off = 12; off + 8 <= f.size(); off += 8 + size + (size & 1)) {
            size = kvrn::get_u32le(f.data(), off + 4);
            if (std::memcmp(f.data() + off, "data", 4) == 0)
                return true;
        }
        return false;
    }
};

TEST_P(SimHangup, TheOperationEndsWithItsErrorEvent) {
    KVRN_REEXEC_WITH_ENV({});
    const Case &c = GetParam();
    const bool record = c.op == Op::Record;
    // A record must be fed; everything else waits for a clock that has all
    // but stopped (a dial digit, the wink, a play buffer last for minutes).
    sim_env = {record ? "KVRN_TIMESCALE=1" : "KVRN_TIMESCALE=1000"};
    extra = "journal=journal.txt wink_ms=600000 rectone=1000";
    spill(path("play.wav"), wave(Fmt{}, 64000));
    start();
    ASSERT_NE(control("pacing on vcxxB1C1").find("ok"), std::string::npos);
    int ch = open_channel("vcxxB1C1");
    ASSERT_GT(ch, 0);
    sync_tmout = 6000000;  // a synchronous wink ends by the hang-up, not by its time-out

    const std::string journal = path("journal.txt");
    auto running = [&] {
        return contains(journal, c.journal) && (!record || file_size(wav()) > 46 + 800);
    };
    if (c.async) {
        ASSERT_EQ(start_op(c.op, ch, EV_ASYNC), 0) << ATDV_LASTERR(ch);
        ASSERT_TRUE(eventually(running));
        kill_driver();
        long evt = 0, err = -1;
        auto end = std::chrono::steady_clock::now() + kLimit;
        while (evt == 0 && std::chrono::steady_clock::now() < end) {
            if (kq_waitevt(1000) < 0 || kq_getevtdev() != ch)
                continue;
            long t = kq_getevttype();
            if (t != VCEV_CST) {
                evt = t;
                err = kq_getevterr();
            }
        }
        EXPECT_EQ(evt, VCEV_ERROR);
        EXPECT_EQ(err, EVC_SYSTEM);
    } else {
        auto fut = std::async(std::launch::async, [&] { return start_op(c.op, ch, 0); });
        ASSERT_TRUE(eventually([&] {
            return running() || fut.wait_for(0s) == std::future_status::ready;
        }));
        ASSERT_NE(fut.wait_for(0s), std::future_status::ready) << "ended before the driver was killed";
        kill_driver();
        ASSERT_EQ(fut.wait_for(kLimit), std::future_status::ready) << "still waiting after the driver died";
        EXPECT_EQ(fut.get(), -1);
    }
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM);
    EXPECT_EQ(ATVC_TERMMSK(ch), TM_ERROR);
    if (!record)
        return;
    Bytes f = slurp(wav());
    size_t off = 0;
    uint32_t size = 0;
    ASSERT_TRUE(data_chunk(f, off, size));
    EXPECT_GT(size, 800u) << "the samples received are kept";
    EXPECT_EQ(size, f.size() - off - 8) << "data size patched to the samples written";
    EXPECT_EQ(kvrn::get_u32le(f.data(), 4), f.size() - 8) << "RIFF size patched";
    if (std::system("command -v soxi > /dev/null 2>&1") == 0) {
        EXPECT_EQ(run_command("soxi -s " + wav()), std::to_string(size)) << "one byte per sample";
    }
}

INSTANTIATE_TEST_SUITE_P(KilledDriver, SimHangup, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vtest

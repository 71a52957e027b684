// libhushline against kvsim with the simulated driver's voice catalogue: an
// echo-cancelled recording runs on the channel's csp device ("cspB1C1") and
// completes as event 224 on the channel, and a stream hands what the csp
// device records to the caller's write function.
// The driver's control header first: its names come before the voice
// library's macros.
#include "kvsim_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hushline.h"
#include "kql.h"
#include "sim_fixture.h"
#include "vcxx_internal.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr long kEvtEcRecorded = 224;
constexpr unsigned char kSilence = 0xFF;  // what an idle simulated line records

class EchoSim : public vtest::Sim {
protected:
    int ch = -1;
    void SetUp() override {
        vtest::Sim::SetUp();
        ch = vc_open("vcxxB1C1", 0);
        ASSERT_GT(ch, 0);
    }
    void TearDown() override {
        if (ch > 0) {
            EXPECT_EQ(vc_close(ch), 0);
        }
        vtest::Sim::TearDown();
    }
    int csp() const { return static_cast<int>(reinterpret_cast<intptr_t>(_kq_claim(ch, VC_KEY_ECPAIR))); }
    // One count of the driver's "media" answer for a device.
    static long count(const char *dev, const std::string &key) {
        std::string a = kvsim::control(std::string("media ") + dev);
        size_t at = a.find(" " + key + "=");
        if (at == std::string::npos)
            return -1;
        return std::atol(a.c_str() + at + key.size() + 2);
    }
};

TEST_F(EchoSim, RecordingRunsOnTheCspAndCompletesOnTheChannel) {
    Bytes buf(4000, 0);
    VC_IOTT io{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(buf.data()), 0, 4000, nullptr, nullptr};
    VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
    ASSERT_EQ(ec_reciottdata(ch, &io, nullptr, &x, 0), 0) << ATDV_LASTERR(ch);
    ASSERT_GT(csp(), 0);
    EXPECT_EQ(buf, Bytes(4000, kSilence));
    EXPECT_EQ(ATVC_TRCOUNT(csp()), 4000);
    EXPECT_EQ(count("cspB1C1", "records"), 1);
    EXPECT_EQ(count("cspB1C1", "recorded"), 4000);
    EXPECT_EQ(count("vcxxB1C1", "records"), 0) << "the channel itself records nothing";

    // Asynchronously the call returns at once; the completion is 224 on the
    // channel, not the csp device's own record event.
    std::fill(buf.begin(), buf.end(), 0);
    ASSERT_EQ(ec_reciottdata(ch, &io, nullptr, &x, EV_ASYNC), 0);
    bool done = false;
    while (!done && kq_waitevt(5000) != -1) {
        long dev = kq_getevtdev(), type = kq_getevttype();
        _kq_remevt();
        EXPECT_NE(dev, csp()) << "event " << type << " on the csp device";
        done = dev == ch && type == kEvtEcRecorded;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(buf, Bytes(4000, kSilence));
    EXPECT_EQ(count("cspB1C1", "records"), 2);
}

std::mutex g_mu;
std::vector<int> g_fds;
Bytes g_streamed;

int collect(int fd, char *b, unsigned n) {
    std::lock_guard<std::mutex> g(g_mu);
    g_fds.push_back(fd);
    g_streamed.insert(g_streamed.end(), b, b + n);
    return static_cast<int>(n);
}

TEST_F(EchoSim, StreamHandsTheCspRecordToTheCallback) {
    DV_TPT t{IO_EOT, 6, 30, 0, 0, 0, nullptr};  // 0.3 s in units of 10 ms
    VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
    ASSERT_EQ(ec_stream(ch, &t, &x, collect, 0), 0) << ATDV_LASTERR(ch);
    EXPECT_EQ(ATVC_TERMMSK(csp()), 0x20) << "ended by its maximum time";
    std::lock_guard<std::mutex> g(g_mu);
    ASSERT_FALSE(g_streamed.empty());
    EXPECT_EQ(g_streamed, Bytes(g_streamed.size(), kSilence));
    EXPECT_EQ(static_cast<long>(g_streamed.size()), ATVC_TRCOUNT(csp()));
    for (int fd : g_fds)
        EXPECT_EQ(fd, ch) << "the callback gets the channel";
}

}  // namespace

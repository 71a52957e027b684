// The D-channel trace of a kvsim ISDN call, decoded by the framelens
// program: a call from tkiB1T1 to tkiB2T1 offered, alerted, answered,
// dropped by the caller and released on both sides under a trace of the
// calling line; the listing holds the calling board's messages in the order
// they crossed, and apart from its time lines equals the listing of the same
// frames built here with the trace writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ccbri.h"
#include "sim_fixture.h"
#include "tracegen.h"

namespace {

using tracegen::Bytes;
using tracegen::cat;
using tracegen::ie;

constexpr unsigned kAsync = 0x8000;

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// framelens on a trace file of folder dir (it writes its work file to the
// current folder): its exit status and the listing it wrote.
int framelens(const std::string &dir, const std::string &trace, std::string &listing) {
    std::string cmd = "cd " + dir + " && " + FRAMELENS_BIN + " " + trace + " " + trace + ".res > /dev/null";
    int status = std::system(cmd.c_str());
    listing = read_file(dir + "/" + trace + ".res");
    return status;
}

// The listing without its time lines.
std::vector<std::string> untimed(const std::string &listing) {
    std::vector<std::string> out;
    std::istringstream is(listing);
    for (std::string line; std::getline(is, line);)
        if (line.find("TIME (MM/DD/YYYY)") == std::string::npos && line.find("Time Stamp") == std::string::npos)
            out.push_back(line);
    return out;
}

class IsdnTrace : public isdntest::IsdnSimOn {
protected:
    IsdnTrace() : IsdnSimOn(SAMPLE_CATALOGUE) {}
};

TEST_F(IsdnTrace, CallerTraceListsTheCallsMessagesInOrder) {
    int a = open("tkiB1T1"), b = open("tkiB2T1");
    std::string file = dir + "/call.trace";
    ASSERT_EQ(cc_StartTrace(a, file.data()), 0) << cc_geterror();
    CRN in = 0, out = 0;
    ASSERT_EQ(cc_WaitCall(b, &in, nullptr, -1, kAsync), 0) << cc_geterror();
    ASSERT_EQ(cc_MakeCall(a, &out, const_cast<char *>("5551234"), nullptr, 0, kAsync), 0) << cc_geterror();
    ASSERT_TRUE(event_of(b, CCEV_OFFERED));
    ASSERT_EQ(cc_AcceptCall(in, 0, 0), 0) << cc_geterror();
    ASSERT_EQ(cc_AnswerCall(in, 0, 0), 0) << cc_geterror();
    ASSERT_TRUE(event_of(a, CCEV_CONNECTED));
    ASSERT_EQ(cc_DropCall(out, 16, 0), 0) << cc_geterror();
    ASSERT_TRUE(event_of(b, CCEV_DISCONNECTED));
    ASSERT_EQ(cc_DropCall(in, 16, 0), 0) << cc_geterror();
    ASSERT_EQ(cc_ReleaseCall(out), 0) << cc_geterror();
    ASSERT_EQ(cc_ReleaseCall(in), 0) << cc_geterror();
    ASSERT_EQ(cc_StopTrace(a), 0) << cc_geterror();
    // The board's last report after the stop closes the file.
    for (int i = 0; i < 100 && _is_trace_fh_ != -1; ++i)
        if (kq_waitevt(50) != -1)
            _kq_remevt();
    ASSERT_EQ(_is_trace_fh_, -1);

    std::string got = read_file(file);
    ASSERT_GE(got.size(), 12u);
    std::string listing;
    ASSERT_EQ(framelens(dir, "call.trace", listing), 0);

    // The same frames, each after a time stamp as the board writes them: the
    // calling board sends with C/R 0 and call reference flag 0, gets the
    // network's with C/R 1 and flag 1; its send and receive sequence numbers
    // count from 0.
    auto u8 = [&](size_t i) { return static_cast<uint8_t>(got[i]); };
    tracegen::Trace want(u8(10), u8(11), static_cast<uint32_t>(u8(0) | u8(1) << 8 | u8(2) << 16 | u8(3) << 24),
                         static_cast<uint16_t>(u8(4) | u8(5) << 8));
    int vs = 0, vr = 0;
    want.stamp(0, "");
    auto sent = [&](uint8_t type, const Bytes &els) {
        want.stamp(0, "");
        want.transmitted(
            cat({tracegen::i_frame(0, 0, 0, vs++, vr), tracegen::message(0x08, {0x02, 0x00, 0x01}, type, els)}));
    };
    auto got_ = [&](uint8_t type, const Bytes &els) {
        want.stamp(0, "");
        want.received(
            cat({tracegen::i_frame(0, 1, 0, vr++, vs), tracegen::message(0x08, {0x02, 0x80, 0x01}, type, els)}));
    };
    const Bytes channel = ie(0x18, {0xA9, 0x83, 0x81});
    sent(0x05, cat({ie(0x04, {0x80, 0x90, 0xA2}), channel, ie(0x70, cat({{0x80}, tracegen::text("5551234")}))}));
    got_(0x02, channel);
    got_(0x01, {});
    got_(0x07, {});
    sent(0x0F, {});
    sent(0x45, ie(0x08, {0x80, 0x90}));
    got_(0x4D, {});
    sent(0x5A, {});
    std::string want_file = dir + "/want.trace";
    Bytes wb = want.binary();
    std::ofstream(want_file, std::ios::binary)
        .write(reinterpret_cast<const char *>(wb.data()), static_cast<std::streamsize>(wb.size()));
    std::string want_listing;
    ASSERT_EQ(framelens(dir, "want.trace", want_listing), 0);
    EXPECT_EQ(untimed(listing), untimed(want_listing));

    // In the order they crossed, each under the direction it took.
    const char *order[] = {"SETUP(0x05)",           "CALL PROCEEDING(0x02)", "ALERTING(0x01)",
                           "CALL CONNECT(0x07)",    "CALL DISCONNECT(0x45)", "RELEASE(0x4d)",
                           "RELEASE COMPLETE(0x5a)"};
    size_t at = 0;
    for (const char *m : order) {
        size_t next = listing.find(m, at);
        ASSERT_NE(next, std::string::npos) << m << " not after position " << at;
        at = next;
    }
    size_t setup = listing.find("SETUP(0x05)");
    EXPECT_LT(listing.rfind("TRANSMIT", setup), setup);
    EXPECT_NE(listing.find("CALLED PARTY NUM(0x70)"), std::string::npos);
    EXPECT_NE(listing.find("5551234  Number Digit(s)"), std::string::npos);
}

}  // namespace

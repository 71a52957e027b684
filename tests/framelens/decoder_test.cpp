// Protocol table, time zones, hex-text reading and robustness on damaged input.
#include <cstdlib>
#include <ctime>
#include <random>

#include <gtest/gtest.h>

#include "decode_util.h"
#include "tracegen.h"

using namespace tracegen;

namespace {

// Feeds generated traces, in binary or hexadecimal form, to the in-memory decoder and checks the
// status and listing it returns. Trace builds the input, this helper turns its binary form into a
// string, and decode() gathers the listing without touching the disk. The table-driven tests fix
// the protocol names and the behaviour at the end of input, the time tests switch the process's
// zone and restore it, and the last test damages a valid trace at random to look for runaway
// output.
std::string bin(const Trace &t) {
    Bytes b = t.binary();
    return std::string(b.begin(), b.end());
}

// Without a line end, find returns npos and adding 1 wraps to 0, so the result is an empty string
// and not the whole text.
std::string first_line(const std::string &s) { return s.substr(0, s.find('\n') + 1); }

struct ProtocolCase {
    int code;
    const char *first_line;
};
// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the namespace of the type.
void PrintTo(const ProtocolCase &c, std::ostream *os) { *os << "code " << c.code; }

class ProtocolTable : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolTable, ListsTheProtocolLine) {
    const auto &c = GetParam();
    Trace t(c.code, 2);
    // Codes from 128 up are basic rate, whose records carry one more byte; it shows up as the
    // "(0)" after RECEIVE.
    const bool bri = c.code >= 128;
    t.received({0x02, 0x01, 0x01, 0x03});
    const Decoded d = decode(bin(t), false);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(first_line(d.listing), c.first_line);
    // A basic-rate trace has a DSL byte in every record.
    EXPECT_NE(d.listing.find(bri ? "RECEIVE (0)\n" : "RECEIVE\n"), std::string::npos) << d.listing;
}

// 127 and 128 pin the border between the two families, whose protocol lines also differ in form.
// Several codes share a name, such as 2 and 3, and codes without one of their own fall back to an
// unspecified or unknown protocol.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProtocolTable,
    ::testing::Values(ProtocolCase{0, "PROTOCOL TYPE                 : PRI UNSPECIFIED PROTOCOL\n"},
                      ProtocolCase{1, "PROTOCOL TYPE                 : PRI UNKNOWN PROTOCOL\n"},
                      ProtocolCase{2, "PROTOCOL TYPE                 : PRI 4ESS/5ESS\n"},
                      ProtocolCase{3, "PROTOCOL TYPE                 : PRI 4ESS/5ESS\n"},
                      ProtocolCase{7, "PROTOCOL TYPE                 : PRI DMS100\n"},
                      ProtocolCase{9, "PROTOCOL TYPE                 : PRI VN3\n"},
                      ProtocolCase{11, "PROTOCOL TYPE                 : PRI NTT\n"},
                      ProtocolCase{12, "PROTOCOL TYPE                 : PRI 1TR6\n"},
                      ProtocolCase{14, "PROTOCOL TYPE                 : PRI UNSPECIFIED PROTOCOL\n"},
                      ProtocolCase{16, "PROTOCOL TYPE                 : PRI TPH1856\n"},
                      ProtocolCase{17, "PROTOCOL TYPE                 : PRI NET5\n"},
                      ProtocolCase{25, "PROTOCOL TYPE                 : PRI NI2\n"},
                      ProtocolCase{127, "PROTOCOL TYPE                 : PRI UNKNOWN PROTOCOL\n"},
                      ProtocolCase{128, "BRI INVALID PROTOCOL\n"}, ProtocolCase{129, "BRI 5ESS\n"},
                      ProtocolCase{130, "BRI DMS100 \n"}, ProtocolCase{131, "BRI NTT\n"},
                      ProtocolCase{132, "BRI NET3 \n"}, ProtocolCase{133, "BRI NI1\n"}, ProtocolCase{134, "BRI NI2\n"},
                      ProtocolCase{135, "BRI UNKNOWN PROTOCOL\n"}, ProtocolCase{255, "BRI UNKNOWN PROTOCOL\n"}));

TEST(ProtocolCode, IsKeptWholeInHexText) {
    // 0x102 is not 2: the whole number is the code, and it is basic rate.
    Trace t(0x102, 2);
    t.received({0x02, 0x01, 0x01, 0x03});
    EXPECT_EQ(first_line(decode(t.hex_text(), true).listing), "BRI UNKNOWN PROTOCOL\n");
    // A negative number is below 128: primary rate.
    Trace n(-1, 2);
    n.received({0x02, 0x01, 0x01, 0x03});
    EXPECT_EQ(first_line(decode(n.hex_text(), true).listing), "PROTOCOL TYPE                 : PRI UNKNOWN PROTOCOL\n");
}

TEST(ProtocolCode, DassAndDpnssCodesSelectTheirDecoder) {
    for (int code : {20, 23, 24}) {
        Trace t(code, 2);
        // 0x0A without its lowest bit is 5, hence "Timeslot 05". Codes 20, 23 and 24 have to reach
        // a decoder that reads the byte this way.
        t.received({0x02, 0x0A, 0x03});
        const Decoded d = decode(bin(t), false);
        EXPECT_NE(d.listing.find("Timeslot 05\n"), std::string::npos) << code;
    }
}

// The start time is broken down in the zone of the machine that decodes.
class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because a later setenv may invalidate the pointer that getenv
        // returned. Whether the variable existed is kept separately, as an empty TZ and an unset
        // one are different settings.
        const char *tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        had_ = tz != nullptr;
    }
    void TearDown() override {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library has to read the restored variable again, or later tests would go on with
        // the last zone set here.
        tzset();
    }
    static std::string start_line(const char *zone) {
        // The zone has to be in force before decoding, because local time is worked out there and
        // not when the trace is built.
        setenv("TZ", zone, 1);
        tzset();
        // 43200 seconds is noon UTC on 1 January 1970, and 900 is the milliseconds part, printed
        // as 12:0:0.900.
        Trace t(2, 2, 43200, 900);
        t.stamp(1000, "");
        t.stamp(1100, "");
        t.received({0x02, 0x01, 0x01, 0x03});
        return decode(bin(t), false).listing;
    }
    std::string saved_;
    bool had_ = false;
};

TEST_F(TimeZone, TimesFollowTheLocalZone) {
    const std::string utc = start_line("UTC0");
    EXPECT_NE(utc.find("TRACE START TIME (MM/DD/YYYY) : 1/1/1970, 12:0:0.900\n"), std::string::npos) << utc;
    // The stamp listed directly above the frame lies one second after the start, and the 900
    // milliseconds carry through.
    EXPECT_NE(utc.find("Time Stamp : 1/1/1970, 12:0:1.900\nRECEIVE\n"), std::string::npos) << utc;
    // Five and a half hours east of UTC.
    const std::string east = start_line("XYZ-5:30");
    EXPECT_NE(east.find("TRACE START TIME (MM/DD/YYYY) : 1/1/1970, 17:30:0.900\n"), std::string::npos) << east;
    // Thirteen hours west: the day before.
    const std::string west = start_line("ABC13");
    EXPECT_NE(west.find("TRACE START TIME (MM/DD/YYYY) : 12/31/1969, 23:0:0.900\n"), std::string::npos) << west;
}

// One way for the input to end, with the status and the last part of the listing it must give. The
// name also becomes part of the test name, so it must be unique and made of letters and digits
// only.
struct EndCase {
    const char *name;
    std::string stream;  // hex text after the header
    int status;
    const char *listing_tail;
};
void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

class EndOfInput : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfInput, EndsCleanlyOrAborts) {
    const auto &c = GetParam();
    // Even in the hexadecimal form the ten header bytes are raw, so the zero bytes are added by
    // count; the text tokens start after them.
    const std::string file = std::string(10, '\0') + c.stream;
    const Decoded d = decode(file, true);
    EXPECT_EQ(d.status, c.status) << d.listing;
    const std::string tail = c.listing_tail;
    // The subtraction below is unsigned: if the listing were shorter than the tail it would wrap,
    // and substr would throw.
    ASSERT_GE(d.listing.size(), tail.size()) << d.listing;
    EXPECT_EQ(d.listing.substr(d.listing.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, EndOfInput,
    ::testing::Values(EndCase{"Empty", "", 1, "\n    ERROR ABORT "},
                      EndCase{"NoTicks", "02", 1, "PRI 4ESS/5ESS\n\n    ERROR ABORT "},
                      EndCase{"NoRecords", "02 02", 1, "PRI 4ESS/5ESS\n\n    ERROR ABORT "},
                      EndCase{"LastRecordWhole", "02 02 52 04 02 01 01 03", 0, "Receive Ready\n\n"},
                      EndCase{"LastRecordOneShortOfContent", "02 02 52 04 02 01 01", 1, "\n    ERROR ABORT "},
                      EndCase{"TrailingTypeByte", "02 02 52 04 02 01 01 03 52", 1,
                              "Receive Ready\n\n\n    ERROR ABORT "},
                      EndCase{"ZeroLengthLastFrame", "02 02 52 04 02 01 01 03 52 00", 0,
                              "Receive Ready\n\nRECEIVE\nERROR: Invalid value(s)\n\n"},
                      EndCase{"TrailingGarbage", "02 02 52 04 02 01 01 03 52 00 00", 1,
                              "Receive Ready\n\n\nCORRUPT DATA ENCOUNTERED: 52\n\nCORRUPT DATA ENCOUNTERED:\n00 00 \n"
                              "\n    ERROR ABORT "},
                      EndCase{"BadTokenEndsInput", "02 02 52 04 02 01 01 03 garbage 52 04", 0, "Receive Ready\n\n"},
                      EndCase{"BadTokenFirst", "xyz", 1, "\n    ERROR ABORT "},
                      EndCase{"LoneSign", "02 02 52 04 02 01 01 03 -", 0, "Receive Ready\n\n"},
                      EndCase{"PrefixedNumbers", "0x02 0X2 0x52 4 2 1 1 3", 0, "Receive Ready\n\n"}),
    [](const ::testing::TestParamInfo<EndCase> &i) { return i.param.name; });

TEST(Robustness, RandomAndMutatedTracesEndAndStayBounded) {
    // A fixed seed makes every run produce the same damaged traces, so a failing round can be
    // repeated.
    std::mt19937 rng(12345);
    const Bytes base = [] {
        Trace t(2, 2);
        t.received({0x00, 0x01, 0x00, 0x00, 0x08, 0x01, 0x81, 0x05, 0x04, 0x03, 0x80, 0x90, 0xA2, 0x6C, 0x03, 0x21,
                    0x80, 0x31});
        t.stamp(3, "x");
        t.debug(1, 2, "yz");
        t.transmitted({0x02, 0x01, 0x01, 0x03});
        return t.binary();
    }();
    for (int round = 0; round < 3000; ++round) {
        // Each round starts again from the intact trace, so damage does not pile up beyond the one
        // to six edits made here.
        Bytes b = base;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Positions start at 10, which leaves the header whole and puts the edits in the
            // protocol byte and what follows it.
            const size_t at = 10 + rng() % (b.size() - 10);
            switch (rng() % 3) {
            case 0: b[at] = static_cast<uint8_t>(rng()); break;
            case 1: b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            default:
                // Erasing stops at 12 bytes. That keeps the divisor used for the position above
                // zero and the protocol byte at index 10 present.
                if (b.size() > 12)
                    b.erase(b.begin() + static_cast<long>(at));
                break;
            }
        }
        // Every third round gets a random protocol code, so that the damaged records also reach
        // decoders other than the one for code 2.
        if (round % 3 == 0)
            b[10] = static_cast<uint8_t>(rng());  // any protocol
        const std::string file(b.begin(), b.end());
        const Decoded d = decode(file, false);
        EXPECT_TRUE(d.status == 0 || d.status == 1);
        // The listing cannot grow without bound: a few hundred bytes per input byte at most.
        EXPECT_LT(d.listing.size(), 400 * file.size() + 200);
    }
}

}  // namespace

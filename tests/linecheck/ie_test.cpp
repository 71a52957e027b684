// The readers of what the network sends: the element search, the dumps on
// the status rows and the fields of the board events' data, each kept
// within the bytes given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lc_calls.h"
#include "lc_ie.h"

namespace {

// Builds a block whose length field can disagree with the bytes it holds. A length of -1 stands
// for the real count, so a test of a negative length has to pass another value, such as -3. The
// bytes must fit in IE_BLK's data, since the copy doesn't check.
IE_BLK block(const std::vector<unsigned char> &bytes, int length = -1) {
    IE_BLK b{};
    if (!bytes.empty())
        std::memcpy(b.data, bytes.data(), bytes.size());
    b.length = static_cast<short>(length == -1 ? static_cast<int>(bytes.size()) : length);
    return b;
}

struct Search {
    const char *what;
    std::vector<unsigned char> bytes;
    int length;  // -1: the bytes' count
    unsigned char id;
    int result;
    std::vector<unsigned char> content;
};

TEST(RetrieveIe, FindsTheFirstElementAndStopsAtTheBlocksEnd) {
    // Identifiers with the top bit set, such as 0xA1, stand alone; the others are followed by a
    // length byte and that much content. In "content is not searched", 1C 02 makes the search step
    // over 5D 00, so the match is the later 5D 01 07 with result 1. In "content past the length",
    // 70 05 needs 7 bytes where the block has 4, so nothing is found.
    const std::vector<Search> cases = {
        {"first element", {0x70, 0x03, 0x80, 0x31, 0x32}, -1, 0x70, 3, {0x80, 0x31, 0x32}},
        {"after single-octet ones", {0xA1, 0x90, 0x5D, 0x02, 0x01, 0x02}, -1, 0x5D, 2, {0x01, 0x02}},
        {"content is not searched", {0x1C, 0x02, 0x5D, 0x00, 0x5D, 0x01, 0x07}, -1, 0x5D, 1, {0x07}},
        {"a single-octet one", {0x04, 0x01, 0x00, 0xA1}, -1, 0xA1, 0, {0xA1}},
        {"empty content", {0x6C, 0x00, 0x70, 0x01, 0x31}, -1, 0x6C, 0, {}},
        {"absent", {0x04, 0x01, 0x00, 0xA1}, -1, 0x70, -1, {}},
        {"empty block", {}, 0, 0x70, -1, {}},
        {"negative length", {0x70, 0x01, 0x31}, -3, 0x70, -1, {}},
        {"content past the length", {0x70, 0x05, 0x31, 0x32}, 4, 0x70, -1, {}},
        {"length byte past the length", {0x04, 0x01, 0x00, 0x70, 0x01, 0x31}, 4, 0x70, -1, {}},
        {"element past the length after a good one", {0x04, 0x01, 0x00, 0x70, 0x09, 0x31}, 6, 0x70, -1, {}},
        {"identifier past the length", {0x04, 0x01, 0x00, 0xA1}, 3, 0xA1, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const IE_BLK b = block(c.bytes, c.length);
        unsigned char dest[kIeBytesMax + 1];
        // The filler is not zero, so the zero byte checked after the content must have been
        // written by the call.
        std::memset(dest, 0xEE, sizeof dest);
        ASSERT_EQ(retrieve_ie(&b, c.id, dest), c.result);
        if (c.result < 0)
            continue;
        EXPECT_EQ(std::vector<unsigned char>(dest, dest + c.content.size()), c.content);
        // Result 0 covers two cases: a single-octet element, which puts its own identifier in
        // dest, and an element with empty content. The closing zero is checked only for positive
        // results.
        if (c.result > 0) {
            EXPECT_EQ(dest[c.result], 0) << "content ends with a zero byte";
        }
    }
}

TEST(RetrieveIe, NeverReadsPast260BytesWhateverTheLengthSays) {
    // Filler elements up to byte 258, then one element whose content would
    // end past byte 260: the length field claims the whole block.
    std::vector<unsigned char> bytes;
    // Twenty-one elements of 12 bytes make 252, and six single 0xA0 octets fill up to 258. The
    // wanted element then has its identifier at byte 258, its length at 259 and 16 bytes of
    // content from 260 to 275, inside the array but past the limit.
    while (bytes.size() + 12 <= 258) {
        bytes.insert(bytes.end(), {0x1C, 0x0A});
        bytes.insert(bytes.end(), 10, 0x00);
    }
    while (bytes.size() < 258)
        bytes.push_back(0xA0);
    bytes.insert(bytes.end(), {0x5D, 0x10});
    bytes.resize(sizeof(IE_BLK::data), 0x11);
    const IE_BLK b = block(bytes, static_cast<int>(sizeof(IE_BLK::data)));
    unsigned char dest[kIeBytesMax + 1];
    EXPECT_EQ(retrieve_ie(&b, 0x5D, dest), -1);
    // The same element within 260 bytes is found.
    IE_BLK fits = b;
    // With a length of 0 the element ends exactly at 260 bytes, which shows that the limit itself
    // is still allowed.
    fits.data[259] = 0x00;
    EXPECT_EQ(retrieve_ie(&fits, 0x5D, dest), 0);
}

TEST(RetrieveIe, MissingBlockOrDestination) {
    const IE_BLK b = block({0x70, 0x01, 0x31});
    unsigned char dest[4];
    EXPECT_EQ(retrieve_ie(nullptr, 0x70, dest), -1);
    EXPECT_EQ(retrieve_ie(&b, 0x70, nullptr), -1);
}

TEST(IeBlock, LengthsThatMayBeReadOrRelayed) {
    const struct {
        int length;
        int readable;
        bool relayable;
    } cases[] = {{0, 0, true}, {5, 5, true}, {260, 260, true}, {261, 261, false}, {-1, 0, false}, {32767, 280, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        IE_BLK b{};
        b.length = static_cast<short>(c.length);
        EXPECT_EQ(ie_length(b), c.readable);
        EXPECT_EQ(ie_relayable(b), c.relayable);
    }
}

TEST(IeDump, ShowsAtMost83BytesWithinTheText) {
    unsigned char bytes[280];
    for (int i = 0; i < 280; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    const struct {
        const char *head, *fmt;
        int n;
        std::string expect_start;
        size_t length;
    } cases[] = {
        {" IE: ", "%02X ", 3, " IE: 00 01 02 ", 14},
        {" IE:", " %02X", 3, " IE: 00 01 02", 13},
        {" IE: ", "%02X ", 0, " IE: ", 5},
        {" IE: ", "%02X ", -4, " IE: ", 5},
        {" IE: ", "%02X ", 83, " IE: 00 01", 5 + 83 * 3},
        {" IE: ", "%02X ", 280, " IE: 00 01", 5 + 83 * 3},
        {" IE:", " %02X", 280, " IE: 00 01", 4 + 83 * 3},
    };
    // The expected size is the head plus three characters per byte, with at most 83 bytes: 5 + 83
    // * 3 = 254 for the head " IE: ". Zero and negative counts leave the head alone. The 8 extra
    // bytes of 'Z' behind the text show a write past kDumpTextSize.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        char text[kDumpTextSize + 8];
        std::memset(text, 'Z', sizeof text);
        ie_dump(text, c.head, c.fmt, bytes, c.n);
        const std::string got(text);
        EXPECT_EQ(got.rfind(c.expect_start, 0), 0u) << got;
        EXPECT_EQ(got.size(), std::min(c.length, kDumpTextSize - 1));
        for (size_t i = kDumpTextSize; i < sizeof text; ++i)
            EXPECT_EQ(text[i], 'Z') << "written past the text at " << i;
    }
    char text[kDumpTextSize];
    // These bytes have the top bit set; read as signed char they would be extended and print as
    // FFFFFFF0 instead of F0.
    ie_dump(text, " IE: ", "%02X ", bytes + 0xF0, 2);
    EXPECT_STREQ(text, " IE: F0 F1 ") << "bytes show as unsigned";
}

TEST(UuiDump, CountsTheLengthByteWithinTheLimitAndTheBlock) {
    UUI_BLK u{};
    const struct {
        unsigned char length;
        int limit, count;
    } cases[] = {{0, 22, 0}, {5, 22, 5}, {40, 22, 22}, {255, 83, 83}, {255, 300, 255}};
    // The count is the smaller of the length byte and the limit: 40 with limit 22 gives 22, while
    // 255 with limit 300 stays 255.
    for (const auto &c : cases) {
        u.length = c.length;
        EXPECT_EQ(uui_info_count(u, c.limit), c.count) << int(c.length) << "/" << c.limit;
    }
}

TEST(BoardEventData, FieldsAreReadOnlyWithinTheData) {
    const unsigned char alarm[] = {11};
    EXPECT_EQ(alarm_code(alarm, 1), 11);
    EXPECT_EQ(alarm_code(alarm, 0), -1) << "an empty alarm changes nothing";
    EXPECT_EQ(alarm_code(nullptr, 1), -1);

    // The three identifier bytes are read from offsets 2 to 4, so 4 bytes of data are too few. The
    // same array serves the negative acknowledge, whose cause is at offset 2 and needs 3 bytes.
    const unsigned char ack[] = {0, 1, 10, 6, 1, 0};
    unsigned char id[3] = {};
    EXPECT_TRUE(read_term_ack(ack, 6, id));
    EXPECT_EQ(id[0], 10);
    EXPECT_EQ(id[1], 6);
    EXPECT_EQ(id[2], 1);
    EXPECT_FALSE(read_term_ack(ack, 4, id)) << "short acknowledge";
    unsigned char cause = 0;
    EXPECT_TRUE(read_term_nack(ack, 3, &cause));
    EXPECT_EQ(cause, 10);
    EXPECT_FALSE(read_term_nack(ack, 2, &cause));

    // The call reference takes bytes 1 to 4, lowest byte first, so 78 56 34 12 reads as
    // 0x12345678. Four bytes of data would cut off its last byte, and the result is then 0.
    unsigned char rec[CC_EVTDATA_SZ] = {0, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(event_crn_of(rec, CC_EVTDATA_SZ), 0x12345678u);
    EXPECT_EQ(event_crn_of(rec, 4), 0u) << "too short for a call reference";
    std::memset(rec + 1, 0xFF, 4);
    EXPECT_EQ(event_crn_of(rec, CC_EVTDATA_SZ), 0u) << "a line event carries none";
}

TEST(BoardEventData, TheSpidIsReadWithinTheData) {
    struct Case {
        const char *what;
        std::vector<unsigned char> data;
        bool ok;
        std::string spid;
    };
    // Bytes 0 and 1 give sapi and ces, and the SPID starts at byte 3. It ends at the first zero
    // byte or at the end of the data: 24 bytes without a zero leave 24 - 3 = 21 characters. Two
    // bytes are enough for success with an empty SPID.
    std::vector<unsigned char> registration = {0, 1, 0};
    for (char c : std::string("0123456789"))
        registration.push_back(static_cast<unsigned char>(c));
    registration.resize(24, 0);
    std::vector<unsigned char> unended = {0, 1, 0};
    unended.resize(24, '7');  // no zero byte anywhere
    const std::vector<Case> cases = {
        {"registration", registration, true, "0123456789"},
        {"no zero byte", unended, true, std::string(21, '7')},
        {"cut by the length", {0, 1, 0, '4', '5', '6'}, true, "456"},
        {"data link only", {0, 1}, true, ""},
        {"too short", {0}, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TermRequest r;
        // The data sits at the end of its allocation, so a read past it is seen.
        std::vector<unsigned char> copy(c.data);
        ASSERT_EQ(read_term_request(copy.data(), static_cast<long>(copy.size()), &r), c.ok);
        // After a refusal the request's fields are not looked at.
        if (!c.ok)
            continue;
        EXPECT_EQ(r.sapi, 0);
        EXPECT_EQ(r.ces, 1);
        EXPECT_EQ(std::string(r.spid), c.spid);
    }
}

}  // namespace

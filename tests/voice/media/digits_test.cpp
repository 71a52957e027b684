// Digit collection against the scripted driver: the claim, the collect
// command, the count of each buffer kind, the refusals before the claim and
// the digit buffer withdrawn after a synchronous collection.
#include <future>
#include <string>

#include "channel_op.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// The collect command carries no data, and its number 19 at offset 164 is the one given_back_after
// expects when the board refuses it.
const Shape kCollect{MT_FWCMD, MC_CHCMD, 2, 1, {{0xA0, 0x10, 1}}, {{164, 19}}, std::nullopt};

// The reply data of n digits: value, type pairs.
Bytes digit_pairs(int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
        // Values run from 0 to 9 and start over, so 31 digits end in 0 and fill 62 bytes.
        b.push_back(static_cast<uint8_t>('0' + i % 10));
        b.push_back(0x30);
    }
    return b;
}

class Digits : public ChannelOp {
protected:
    // Runs call, checks the collect command and answers it with n digits.
    int collect(std::function<int()> call, int n) {
        // The call blocks while it waits for the driver, so it runs on its own thread. The steps
        // below must follow the order in which it sends: the claim, the terms() exchange, then the
        // collect command.
        auto fut = std::async(std::launch::async, call);
        claim(CS_GETDIGITS);
        terms();
        auto m = drv.expect_message();
        if (!m)
            return fut.get();
        expect_shape(*m, kCollect, "collect");
        std::optional<Bytes> data;
        // With no digits the reply has no data part at all, which is not the same as an empty one.
        if (n > 0)
            data = digit_pairs(n);
        drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(KV_DIGITS), data));
        return fut.get();
    }
};

TEST_F(Digits, DigitBufferCountsTheDigitsPlusOne) {
    // The result counts the terminator as well: 3 digits give 4, and an empty collection gives 1
    // and not 0.
    struct Case {
        int digits, result;
    } cases[] = {{3, 4}, {0, 1}, {31, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        DV_DIGIT d;
        // Filled with a nonzero byte so that the string comparison below can succeed only if the
        // collection writes the terminator itself.
        std::memset(&d, 0x55, sizeof d);
        EXPECT_EQ(collect([&] { return vc_getdig(ch, nullptr, &d, 0); }, c.digits), c.result);
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
        EXPECT_EQ(attr()->digbufp, nullptr) << "a synchronous collection withdraws the buffer";
        std::string want;
        for (int i = 0; i < c.digits; ++i)
            want += static_cast<char>('0' + i % 10);
        EXPECT_EQ(std::string(d.dg_value), want);
        drv.discard();
    }
}

TEST_F(Digits, SizedBufferCountsWhatWasStored) {
    // Here the result is the number of digits stored, without the extra one: 3 digits in 8 places
    // give 3, and 3 digits in 1 place give 1. An empty collection still gives 1, so 1 doesn't
    // prove that a digit came in.
    struct Case {
        short capacity;
        int digits, result;
    } cases[] = {{8, 3, 3}, {8, 0, 1}, {1, 3, 1}};
    for (const Case &c : cases) {
        // Joins both numbers in one trace value: capacity 8 with 3 digits shows as 803.
        SCOPED_TRACE(c.capacity * 100 + c.digits);
        char values[16] = {}, types[16] = {};
        DV_DIGITEX x{c.capacity, values, types};
        EXPECT_EQ(collect([&] { return vc_getdigEx(ch, nullptr, &x, 0); }, c.digits), c.result);
        EXPECT_EQ(x.dg_typep, types) << "the caller's type pointer stays";
        EXPECT_EQ(x.dg_valuep, values);
        EXPECT_EQ(attr()->digbufp, nullptr);
        drv.discard();
    }
}

TEST_F(Digits, BadBuffersAreRefusedBeforeTheClaim) {
    char values[4], types[4];
    // Each of the three has one thing wrong with it, so each check is tested by itself.
    DV_DIGITEX no_values{3, nullptr, types}, no_types{3, values, nullptr}, negative{-1, values, types};
    struct Case {
        const char *what;
        std::function<int()> call;
    } cases[] = {
        {"no DV_DIGIT", [&] { return vc_getdig(ch, nullptr, nullptr, 0); }},
        {"no DV_DIGITEX", [&] { return vc_getdigEx(ch, nullptr, nullptr, 0); }},
        {"no value array", [&] { return vc_getdigEx(ch, nullptr, &no_values, 0); }},
        {"no type array", [&] { return vc_getdigEx(ch, nullptr, &no_types, 0); }},
        {"negative capacity", [&] { return vc_getdigEx(ch, nullptr, &negative, EV_ASYNC); }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
        EXPECT_FALSE(drv.next_message(50ms)) << "nothing is sent";
        EXPECT_EQ(attr()->digbufp, nullptr);
    }
    DV_DIGIT d;
    // Kept out of the table because the loop reads the error and the attributes of ch, which say
    // nothing about a device that isn't open.
    EXPECT_EQ(vc_getdig(999, nullptr, &d, 0), -1);
}

TEST_F(Digits, BusyChannelIsLeftAlone) {
    DV_DIGIT d;
    auto fut = std::async(std::launch::async, [&] { return vc_getdig(ch, nullptr, &d, 0); });
    // The channel is found playing, so the claim fails. The buffer must still be withdrawn, as it
    // is a local variable of the caller and would otherwise be left registered.
    claim(CS_GETDIGITS, CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_EQ(attr()->digbufp, nullptr);
    EXPECT_FALSE(drv.next_message(50ms)) << "nothing more is sent, the channel is not given back";
}

TEST_F(Digits, BoardRefusalGivesBackAndWithdrawsTheBuffer) {
    DV_DIGIT d;
    auto fut = std::async(std::launch::async, [&] { return vc_getdig(ch, nullptr, &d, 0); });
    claim(CS_GETDIGITS);
    terms();
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    drv.send(m->conn, kvfake::error_reply(*m, 3));
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(attr()->digbufp, nullptr);
    // The claim had succeeded before the board refused, so in contrast to the busy channel this
    // one is given back.
    EXPECT_TRUE(given_back_after(19));
}

TEST_F(Digits, AsynchronousCollectionKeepsTheBufferUntilItsEvent) {
    DV_DIGIT d;
    auto fut = std::async(std::launch::async, [&] { return vc_getdig(ch, nullptr, &d, EV_ASYNC); });
    claim(CS_GETDIGITS);
    terms();
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    expect_shape(*m, kCollect, "collect");
    // The call returns before any digit has been sent, so 0 says only that the collection was
    // started. From here on the library holds a pointer to d, which must stay alive until the
    // event arrives.
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(attr()->digbufp, &d);
    EXPECT_EQ(attr()->digbuftype, unsigned(TYPE_DV_DIGIT));
    // Two value and type pairs; the values alone make up the string 7# in the caller's buffer.
    drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(KV_DIGITS), Bytes{'7', 0x30, '#', 0x30}));
    // The digits are read only after the event, since they are stored while the caller is free to
    // do other work.
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, VCEV_GETDIG);
    EXPECT_EQ(std::string(d.dg_value), "7#");
}

}  // namespace
}  // namespace vtest

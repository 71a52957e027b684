// Posting and waiting: data copies, time-outs and time left, the per-thread
// current event and its error, saving and restoring the current event.
#include "kql_fixture.h"

#include <atomic>
#include <cstring>

using namespace kqltest;

namespace {

// Drives the event queue from both ends: a case posts with _kq_putevt, takes the event with a scan
// or wait, and reads it through the kq_getevt calls. Those calls answer for the calling thread's
// current event, so they must come before the next wait or _kq_remevt, which replaces or drops it.
// A scan returns the time left when it finds an event, -1 when time runs out and -2 for a bad
// list. No case enables a handler, so posted events stay queued for the waits.
constexpr long kLong = 200000;  // a wait that must not run out (scaled)

class Events : public KqlTest {};

// Scans for a single pair. The list starts with the number of pairs, followed by device and type
// for each, so one pair takes three longs.
long scan1(long dev, long type, long timeout) {
    long pairs[] = {1, dev, type};
    return _kq_oredscanevt(pairs, timeout);
}

TEST_F(Events, DataIsCopiedWhenPostedAndReadBackWhole) {
    struct Case {
        long len;
    };
    // Lengths 8 and 9 sit on either side of the limit up to which kq_waitsync hands data back
    // inline, and 0 covers an event without data.
    const Case cases[] = {{0}, {1}, {8}, {9}, {64}, {65}, {5000}};
    int d = newdev();
    for (const Case &c : cases) {
        std::vector<unsigned char> src(static_cast<size_t>(c.len));
        for (long i = 0; i < c.len; ++i)
            src[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + 1);
        ASSERT_EQ(_kq_putevt(d, 300, c.len, c.len ? src.data() : nullptr, 0), 0);
        // Must be taken before src is overwritten, or the comparison below would run against the
        // filler.
        std::vector<unsigned char> expect = src;
        std::fill(src.begin(), src.end(), 0xEE);  // the caller's buffer is reused at once
        ASSERT_GE(scan1(d, 300, kLong), 0) << c.len;
        EXPECT_EQ(kq_getevtdev(), d);
        EXPECT_EQ(kq_getevttype(), 300);
        ASSERT_EQ(kq_getevtlen(), c.len);
        // An event without data has length 0 and a null pointer, while no event at all gives
        // length -1. The length tells the two apart, the pointer does not.
        if (c.len == 0) {
            EXPECT_EQ(kq_getevtdatap(), nullptr);
        } else {
            ASSERT_NE(kq_getevtdatap(), nullptr);
            EXPECT_EQ(std::memcmp(kq_getevtdatap(), expect.data(), expect.size()), 0) << c.len;
        }
        EXPECT_EQ(_kq_remevt(), 0);
    }
}

TEST_F(Events, BadPostsAreRefusedAndQueueNothing) {
    int d = newdev();
    char byte = 1;
    EXPECT_EQ(_kq_putevt(d, 301, -1, &byte, 0), -1);
    EXPECT_EQ(_kq_putevt(d, 301, 4, nullptr, 0), -1);
    // With a zero time-out the scan returns at once, and -1 shows that neither refused post left
    // an event behind.
    EXPECT_EQ(scan1(d, 301, 0), -1);
}

TEST_F(Events, TimeOutLeavesNoCurrentEventAfterTheScaledTime) {
    int d = newdev();
    // An event is made current first, so that the empty values checked after each time-out show it
    // being cleared.
    ASSERT_EQ(_kq_putevt(d, 302, 0, nullptr, 0), 0);
    ASSERT_GE(scan1(d, 302, kLong), 0);
    ASSERT_EQ(kq_getevttype(), 302);

    const long asked = 1000;
    // Time-outs are given in unscaled units, but the clock measures real time, so the limits below
    // use the scaled value.
    const long real = kvrn_scale_ms(asked);
    using Wait = long (*)(long, long);
    struct Case {
        const char *name;
        Wait wait;
    };
    // Type 999 is not posted here and the queue is otherwise empty, so both waits have to run
    // their full time.
    const Case cases[] = {
        {"ored scan", [](long dev, long t) { return scan1(dev, 999, t); }},
        {"plain wait", [](long, long t) { return kq_waitevt(t); }},
    };
    for (const Case &c : cases) {
        auto t0 = Clock::now();
        EXPECT_EQ(c.wait(d, asked), -1) << c.name;
        long took = elapsed_ms(t0);
        // elapsed_ms cuts off fractions, so 99.9 ms reads as 99; the one millisecond of slack
        // allows for that. The upper limit leaves room for a late wake-up on a busy machine.
        EXPECT_GE(took, real - 1) << c.name;
        EXPECT_LT(took, real + 500) << c.name;
        EXPECT_EQ(kq_getevttype(), 0) << c.name;
        EXPECT_EQ(kq_getevtlen(), -1) << c.name;
        EXPECT_EQ(kq_getevtdatap(), nullptr) << c.name;
    }
    EXPECT_EQ(_kq_remevt(), -1) << "nothing left to drop";
}

TEST_F(Events, ZeroTimeOutOnlyLooksAndTimeLeftIsInTheCallersUnits) {
    int d = newdev();
    auto t0 = Clock::now();
    EXPECT_EQ(scan1(d, 303, 0), -1);
    EXPECT_LT(elapsed_ms(t0), 50);
    ASSERT_EQ(_kq_putevt(d, 303, 0, nullptr, 0), 0);
    // The event is already queued, so nearly all of the 1000 must be left. Time left in real
    // milliseconds could fall below 500 when waits are scaled down.
    long left = scan1(d, 303, 1000);
    EXPECT_GE(left, 500);
    EXPECT_LE(left, 1000);
}

// Counting a time down over several waits: an event never gives 0 left for
// a positive time-out (0 left would read as "ran out"), however late it came.
TEST_F(Events, EventAtTheVeryEndStillLeavesTimeAboveZero) {
    int d = newdev();
    std::thread poster([d] {
        // Wakes one real millisecond before the scan's deadline, so the post may land on either
        // side of it; both outcomes are accepted below.
        sleep_ms(static_cast<int>(kvrn_scale_ms(1000)) - 1);
        _kq_putevt(d, 311, 0, nullptr, 0);
    });
    long left = scan1(d, 311, 1000);
    // Joined before the result is examined, so that the post is complete when the late branch
    // looks with a zero time-out.
    poster.join();
    if (left == -1) {  // it came after the deadline: the next look finds it
        EXPECT_EQ(kq_getevttype(), 0);
        EXPECT_GE(scan1(d, 311, 0), 0);
    } else {
        EXPECT_GE(left, 1);
        EXPECT_EQ(kq_getevttype(), 311);
    }
}

TEST_F(Events, NegativeTimeOutWaitsUntilTheEventComes) {
    int d = newdev();
    // Timed from before the poster starts, so that its sleep lies within.
    auto t0 = Clock::now();
    // Set before the post, so a scan that really received the event must find it true.
    std::atomic<bool> posting{false};
    std::thread poster([d, &posting] {
        sleep_ms(30);
        posting = true;
        _kq_putevt(d, 304, 0, nullptr, 0);
    });
    EXPECT_GE(scan1(d, 304, -1), 0);
    EXPECT_TRUE(posting) << "the scan ended before the event was posted";
    EXPECT_GE(elapsed_ms(t0), 30);
    EXPECT_EQ(kq_getevttype(), 304);
    poster.join();
}

TEST_F(Events, OredScanTakesAnyOfItsPairsAndLeavesTheRest) {
    int a = newdev(), b = newdev();
    // The two events posted first are near misses: (b, 11) shares only its type with the list and
    // (a, 12) only its device. The scan has to pass over both to reach (a, 10).
    ASSERT_EQ(_kq_putevt(b, 11, 0, nullptr, 0), 0);
    ASSERT_EQ(_kq_putevt(a, 12, 0, nullptr, 0), 0);
    ASSERT_EQ(_kq_putevt(a, 10, 0, nullptr, 0), 0);
    long pairs[] = {2, a, 10, a, 11};
    ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_EQ(kq_getevtdev(), a);
    EXPECT_EQ(kq_getevttype(), 10);
    EXPECT_EQ(_kq_oredscanevt(pairs, 0), -1) << "(b, 11) and (a, 12) are not in the list";
    EXPECT_GE(scan1(b, 11, 0), 0);
    EXPECT_GE(scan1(a, 12, 0), 0);
}

TEST_F(Events, SameEventsComeInPostOrder) {
    int d = newdev();
    // Device and type are the same for all 20 events, so only the data shows the order. Each post
    // passes the address of the loop counter, which relies on the data being copied during the
    // call.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(_kq_putevt(d, 305, sizeof i, &i, 0), 0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_GE(scan1(d, 305, kLong), 0);
        int got;
        // Copied out with memcpy, so the read does not depend on how the event data is aligned.
        std::memcpy(&got, kq_getevtdatap(), sizeof got);
        EXPECT_EQ(got, i);
    }
}

TEST_F(Events, BadScanListFails) {
    // The count is what makes these lists bad: 0 and -3 are refused although values follow. The
    // result -2 keeps a bad list distinct from a time-out.
    long none[] = {0, 1, 2};
    long negative[] = {-3, 1, 2};
    EXPECT_EQ(_kq_oredscanevt(nullptr, 0), -2);
    EXPECT_EQ(_kq_oredscanevt(none, 0), -2);
    EXPECT_EQ(_kq_oredscanevt(negative, 0), -2);
}

TEST_F(Events, PostingOnAnUnregisteredDescriptorIsHarmless) {
    // Posting and scanning use the number only to match, unlike deposits and attributes, which
    // need a registered device.
    const int stream_like = 0x7ffffff1;
    ASSERT_EQ(_kq_putevt(stream_like, 137, 0, nullptr, 7), 0);
    ASSERT_GE(scan1(stream_like, 137, kLong), 0);
    EXPECT_EQ(kq_getevtdev(), stream_like);
    EXPECT_EQ(kq_getevterr(), 7);
}

TEST_F(Events, CurrentEventAndItsErrorArePerThread) {
    int d = newdev();
    ASSERT_EQ(_kq_putevt(d, 306, 0, nullptr, 55), 0);
    ASSERT_GE(scan1(d, 306, kLong), 0);
    EXPECT_EQ(kq_getevterr(), 55);

    // Start values that match none of the expected results, so a variable the thread failed to set
    // would show.
    long other_type = -5, other_len = -5, other_err = -5, other_dev = -5;
    std::thread([&] {
        other_type = kq_getevttype();
        other_len = kq_getevtlen();
        other_err = kq_getevterr();
        other_dev = kq_getevtdev();
    }).join();
    EXPECT_EQ(other_type, 0);
    EXPECT_EQ(other_len, -1);
    EXPECT_EQ(other_err, 0);
    EXPECT_EQ(other_dev, 0);

    // The error of the event outlives the event; a time-out keeps it too.
    EXPECT_EQ(_kq_remevt(), 0);
    EXPECT_EQ(kq_getevttype(), 0);
    EXPECT_EQ(kq_getevterr(), 55);
    EXPECT_EQ(scan1(d, 306, 0), -1);
    EXPECT_EQ(kq_getevterr(), 55);
    // Only taking another event replaces the kept error: this one carries 0 and overwrites the 55.
    ASSERT_EQ(_kq_putevt(d, 306, 0, nullptr, 0), 0);
    ASSERT_GE(scan1(d, 306, kLong), 0);
    EXPECT_EQ(kq_getevterr(), 0);
}

TEST_F(Events, DetachedCurrentEventComesBackWhole) {
    int d = newdev();
    const char text[] = "saved across a wait";
    // sizeof counts the terminating null, which lets the restored data be compared as a C string.
    ASSERT_EQ(_kq_putevt(d, 307, sizeof text, const_cast<char *>(text), 0), 0);
    ASSERT_GE(scan1(d, 307, kLong), 0);

    // Takes the event out of the thread's current slot and hands it over as a token. It has to go
    // back through _kq_setcurrent before it can be read or dropped again.
    void *token = _kq_current();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(kq_getevttype(), 0) << "detached: nothing current";

    // A wait in between makes its own event current and drops it.
    ASSERT_EQ(_kq_putevt(d, 308, 0, nullptr, 0), 0);
    ASSERT_GE(scan1(d, 308, kLong), 0);
    EXPECT_EQ(kq_getevttype(), 308);
    ASSERT_EQ(_kq_remevt(), 0);

    ASSERT_EQ(_kq_setcurrent(token), 0);
    EXPECT_EQ(kq_getevttype(), 307);
    ASSERT_EQ(kq_getevtlen(), static_cast<long>(sizeof text));
    EXPECT_STREQ(static_cast<char *>(kq_getevtdatap()), text);
    EXPECT_EQ(_kq_remevt(), 0);

    // No current event detaches to a null token, which restores "none".
    EXPECT_EQ(_kq_current(), nullptr);
    EXPECT_EQ(_kq_setcurrent(nullptr), 0);
    EXPECT_EQ(kq_getevttype(), 0);
}

TEST_F(Events, PushAndPopKeepTheCurrentEventAroundNestedWork) {
    int d = newdev();
    ASSERT_EQ(_kq_putevt(d, 309, 0, nullptr, 0), 0);
    ASSERT_GE(scan1(d, 309, kLong), 0);
    // A push saves the event but leaves it current, which is why _kq_remevt still succeeds after
    // the second push. Pops return the saved events last first: 310, then 309.
    ASSERT_EQ(_kq_pushcurr(), 0);
    ASSERT_EQ(_kq_putevt(d, 310, 0, nullptr, 0), 0);
    ASSERT_GE(scan1(d, 310, kLong), 0);
    ASSERT_EQ(_kq_pushcurr(), 0);
    ASSERT_EQ(_kq_remevt(), 0);
    EXPECT_EQ(_kq_popcurr(), 0);
    EXPECT_EQ(kq_getevttype(), 310);
    EXPECT_EQ(_kq_popcurr(), 0);
    EXPECT_EQ(kq_getevttype(), 309);
    EXPECT_EQ(_kq_popcurr(), -1) << "pop with an empty stack";
    EXPECT_EQ(kq_getevttype(), 309) << "a failed pop changes nothing";
    _kq_remevt();
}

TEST_F(Events, WaitSyncFillsTheBlockInlineOrAllocated) {
    int d = newdev();
    // Declared before done, which links to it; the list therefore runs from type 900 to type 901.
    KQ_MATCH err{d, 901, nullptr, {0, 0}, nullptr};
    KQ_MATCH done{d, 900, &err, {0, 0}, nullptr};
    KQ_MATCH *list = &done;
    // Registration stores the address of the list head in each block. Head and blocks are locals,
    // so they must be taken off again before the case returns.
    ASSERT_EQ(_kq_addatomicmatch(&list), 0);
    EXPECT_EQ(done.mt_list, &list);
    EXPECT_EQ(err.mt_list, &list);
    for (long len : {0L, 3L, 8L, 9L, 300L}) {
        std::vector<unsigned char> data(static_cast<size_t>(len));
        for (long i = 0; i < len; ++i)
            data[static_cast<size_t>(i)] = static_cast<unsigned char>(0x30 + i);
        // Odd lengths go to the second block: 3 and 9 are posted as 901, while 0, 8 and 300 are
        // posted as 900. The length also serves as the event's error, so each round expects a
        // different one.
        long type = len % 2 ? 901 : 900;
        ASSERT_EQ(_kq_putevt(d, type, len, data.data(), len), 0);
        EV_EBLK b;
        // Filled with a nonzero pattern, so a field that kq_waitsync leaves unwritten does not
        // pass for zero or null.
        std::memset(&b, 0x5A, sizeof b);
        ASSERT_GE(kq_waitsync(&list, &b, 0, kLong), 0) << len;
        EXPECT_EQ(b.ev_dev, static_cast<unsigned>(d));
        EXPECT_EQ(b.ev_event, static_cast<unsigned>(type));
        ASSERT_EQ(b.ev_len, static_cast<unsigned>(len));
        EXPECT_EQ(kq_getevterr(), len);
        // Longer data, here 9 and 300 bytes, arrives in an allocated block that the caller must
        // free. Up to 8 bytes sit in ev_data and ev_datap is null.
        if (len > 8) {
            ASSERT_NE(b.ev_datap, nullptr);
            EXPECT_EQ(std::memcmp(b.ev_datap, data.data(), data.size()), 0);
            free(b.ev_datap);
        } else {
            EXPECT_EQ(b.ev_datap, nullptr);
            if (len > 0) {
                EXPECT_EQ(std::memcmp(b.ev_data, data.data(), data.size()), 0);
            }
        }
    }
    EV_EBLK b;
    // The queue is empty by now, so this is a plain time-out; a null list or null block gives the
    // same -1.
    EXPECT_EQ(kq_waitsync(&list, &b, 0, 0), -1);
    EXPECT_EQ(kq_waitsync(nullptr, &b, 0, 0), -1);
    EXPECT_EQ(kq_waitsync(&list, nullptr, 0, 0), -1);
    EXPECT_EQ(_kq_delatomicmatch(&list), 0);
    EXPECT_EQ(done.mt_list, nullptr);
}

}  // namespace

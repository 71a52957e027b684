// Atomic matches and set-error functions: what a match catches goes to its
// waiter and never to a handler or a plain wait, even when it is posted
// before the wait starts; a device's set-error function has stored the code
// before anyone sees the event.
#include "kql_fixture.h"

#include <cstring>

using namespace kqltest;

namespace {

// Upper bound for waits that are expected to succeed: such a wait ends as soon as its event is
// there, so the size costs a passing run nothing.
constexpr long kLong = 200000;

class Matches : public KqlTest {};

TEST_F(Matches, PairCatchesAnEventPostedBeforeTheWaitAndNoHandlerSeesIt) {
    int d = newdev();
    enable(d, 129, logging_handler<1>);
    enable(d, -1, logging_handler<2>);
    enable(-1, 129, logging_handler<3>);
    // Four registrations from narrow to wide, with -1 standing for any device or any type, so a
    // caught event that leaked to handlers would be logged whichever way it was looked up.
    enable(-1, -1, logging_handler<4>);
    int id = _kq_addatomicmatchpair(d, 129, 137);
    ASSERT_GT(id, 0);
    ASSERT_EQ(_kq_putevt(d, 129, 4, const_cast<char *>("done"), 0), 0);
    sleep_ms(30);  // the runtime thread had every chance to hand it out
    EXPECT_EQ(recorder().size(), 0u);
    // The first element counts the pairs that follow: 2, then (d, 129) and (d, 137). It must be
    // kept in step when pairs are added.
    long pairs[] = {2, d, 129, d, 137};
    ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_EQ(kq_getevttype(), 129);
    EXPECT_EQ(std::string(static_cast<char *>(kq_getevtdatap()), 4), "done");
    // The match has to go before the next post, or that second 129 would be caught as well and no
    // handler would run.
    EXPECT_EQ(_kq_delatomicmatchpair(id), 0);

    // Without a match the same event goes to the handlers.
    ASSERT_EQ(_kq_putevt(d, 129, 0, nullptr, 0), 0);
    ASSERT_TRUE(recorder().wait_count(3));
    // Handler 4, registered for any device and any type, is not expected when narrower ones exist.
    EXPECT_EQ(tags(recorder().calls()), (std::vector<int>{1, 2, 3}));
}

TEST_F(Matches, ListCatchesEveryEntryAndOnlyThose) {
    int d = newdev();
    enable(d, -1, logging_handler<1>);
    // Built from the tail because each entry points to the next one: the list reads 129, 140, 137.
    KQ_MATCH e3{d, 137, nullptr, {0, 0}, nullptr};
    KQ_MATCH e2{d, 140, &e3, {0, 0}, nullptr};
    KQ_MATCH e1{d, 129, &e2, {0, 0}, nullptr};
    KQ_MATCH *list = &e1;
    ASSERT_EQ(_kq_addatomicmatch(&list), 0);
    EXPECT_EQ(_kq_addatomicmatch(&list), -1) << "the same list twice";
    // Posted in an order that differs from the list's, with 555 as the one type no entry names.
    for (long t : {140L, 555L, 137L, 129L})
        ASSERT_EQ(_kq_putevt(d, t, 0, nullptr, 0), 0);
    ASSERT_TRUE(recorder().wait_count(1));
    // The count is already reached with 555; the pause gives a wrongly delivered second event time
    // to show up in the log.
    sleep_ms(20);
    auto calls = recorder().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, 555) << "an event outside the list is not caught";
    // The waits return the caught events as posted, 140, 137, 129, not in list order.
    for (long want : {140L, 137L, 129L}) {
        EV_EBLK b;
        ASSERT_GE(kq_waitsync(&list, &b, 0, kLong), 0);
        EXPECT_EQ(b.ev_event, static_cast<unsigned>(want));
    }
    EXPECT_EQ(_kq_delatomicmatch(&list), 0);
    EXPECT_EQ(_kq_delatomicmatch(&list), -1);
}

TEST_F(Matches, PlainWaitNeverTakesACaughtEvent) {
    int d = newdev();
    int id = _kq_addatomicmatchpair(d, 12, 9);
    ASSERT_GT(id, 0);
    ASSERT_EQ(_kq_putevt(d, 12, 0, nullptr, 0), 0);
    EXPECT_EQ(kq_waitevt(2000), -1);
    long pairs[] = {2, d, 12, d, 9};
    // A zero time-out is enough, since the event has been held for the match since the post; this
    // also shows the failed plain wait did not consume it.
    EXPECT_GE(_kq_oredscanevt(pairs, 0), 0);
    EXPECT_EQ(_kq_delatomicmatchpair(id), 0);
}

TEST_F(Matches, RemovedMatchGivesBackWhatNoWaitTook) {
    int d = newdev();
    enable(d, -1, logging_handler<1>);
    int id = _kq_addatomicmatchpair(d, 129, 137);
    ASSERT_GT(id, 0);
    ASSERT_EQ(_kq_putevt(d, 129, 0, nullptr, 0), 0);
    ASSERT_EQ(_kq_putevt(d, 137, 0, nullptr, 9), 0);
    long pairs[] = {2, d, 129, d, 137};
    // One scan takes one event, the earlier 129, so 137 is still held by the match when it is
    // deleted.
    ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_EQ(kq_getevttype(), 129);
    EXPECT_EQ(recorder().size(), 0u);
    // The late error event is not lost with its match: it reaches the handler.
    ASSERT_EQ(_kq_delatomicmatchpair(id), 0);
    ASSERT_TRUE(recorder().wait_count(1));
    EXPECT_EQ(recorder().calls()[0].type, 137);
    EXPECT_EQ(recorder().calls()[0].err, 9);
    EXPECT_EQ(_kq_delatomicmatchpair(id), -1);
}

TEST_F(Matches, ScanTakesCaughtAndUncaughtEventsInPostOrder) {
    int d = newdev();
    ASSERT_EQ(_kq_putevt(d, 5, 0, nullptr, 0), 0);  // before the match: not caught
    int id = _kq_addatomicmatchpair(d, 6, 7);
    ASSERT_EQ(_kq_putevt(d, 7, 0, nullptr, 0), 0);
    // The error code 1 tells this event from the first one of type 5.
    ASSERT_EQ(_kq_putevt(d, 5, 0, nullptr, 1), 0);
    ASSERT_EQ(_kq_putevt(d, 6, 0, nullptr, 0), 0);
    long pairs[] = {3, d, 5, d, 6, d, 7};
    std::vector<std::pair<long, long>> got;
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
        got.emplace_back(kq_getevttype(), kq_getevterr());
    }
    // Types 5 are uncaught, 7 and 6 caught; the result follows the posts 5, 7, 5, 6 and not the
    // pair order 5, 6, 7.
    EXPECT_EQ(got, (std::vector<std::pair<long, long>>{{5, 0}, {7, 0}, {5, 1}, {6, 0}}));
    EXPECT_EQ(_kq_delatomicmatchpair(id), 0);
}

TEST_F(Matches, BadMatchArgumentsFail) {
    KQ_MATCH *empty = nullptr;
    EXPECT_EQ(_kq_addatomicmatch(nullptr), -1);
    // A valid pointer to an empty list is refused just like a null pointer.
    EXPECT_EQ(_kq_addatomicmatch(&empty), -1);
    EXPECT_EQ(_kq_delatomicmatch(&empty), -1);
    EXPECT_EQ(_kq_delatomicmatchpair(0x7ffffff0), -1);
}

// Set-error functions: they sleep before storing, so a waiter or handler that
// could see the event before the store would read the old value.
std::atomic<int> g_stored{0};
std::atomic<int> g_seterr_calls{0};
int slow_seterr(int, int code) {
    // Counted on entry, before the sleep, whereas the code is stored only after it.
    g_seterr_calls++;
    sleep_ms(30);
    g_stored = code;
    return 0;
}

long handler_reads_stored(void) {
    Call c = current_call(1);
    // Copies the value as the handler sees it; reading g_stored later in the test body could not
    // tell whether the store came first.
    c.data = std::to_string(g_stored.load());
    recorder().add(c);
    return 0;
}

TEST_F(Matches, SetErrorStoresTheCodeBeforeTheWaiterWakes) {
    int d = newdev();
    ASSERT_EQ(_kq_regseterr(d, slow_seterr), 0);
    // These globals outlive a single test, so each test resets the ones it checks.
    g_stored = 0;
    g_seterr_calls = 0;
    int id = _kq_addatomicmatchpair(d, 129, 137);
    std::atomic<int> seen{-1};
    // The waiter samples g_stored right after its scan returns; -1 remains if the scan fails. The
    // join below makes the result complete before it is checked.
    std::thread waiter([&] {
        long pairs[] = {2, d, 129, d, 137};
        if (_kq_oredscanevt(pairs, kLong) >= 0)
            seen = g_stored.load();
    });
    sleep_ms(10);
    ASSERT_EQ(_kq_putevt(d, 137, 0, nullptr, 3), 0);
    waiter.join();
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(g_seterr_calls, 1);
    _kq_delatomicmatchpair(id);
}

TEST_F(Matches, SetErrorStoresTheCodeBeforeAHandlerRuns) {
    int d = newdev();
    ASSERT_EQ(_kq_regseterr(d, slow_seterr), 0);
    g_stored = 0;
    enable(d, 238, handler_reads_stored);
    ASSERT_EQ(_kq_putevt(d, 238, 0, nullptr, 44), 0);
    ASSERT_TRUE(recorder().wait_count(1));
    // An early handler would have logged "0", the value set above.
    EXPECT_EQ(recorder().calls()[0].data, "44");
    EXPECT_EQ(recorder().calls()[0].err, 44);
}

TEST_F(Matches, SetErrorIsNotCalledForCodeZeroNorForOtherDevices) {
    int d = newdev(), other = newdev();
    ASSERT_EQ(_kq_regseterr(d, slow_seterr), 0);
    g_seterr_calls = 0;
    ASSERT_EQ(_kq_putevt(d, 129, 0, nullptr, 0), 0);
    ASSERT_EQ(_kq_putevt(other, 129, 0, nullptr, 5), 0);
    EXPECT_EQ(g_seterr_calls, 0);
    long pairs[] = {2, d, 129, other, 129};
    // Two scans, one event each, show that both posts arrived even though no set-error call was
    // made.
    EXPECT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_GE(_kq_oredscanevt(pairs, kLong), 0);
}

}  // namespace

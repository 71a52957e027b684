// Events through the hook: deliveries to the core, events posted to the
// runtime, the terminal-registration blocks and the mode check of the
// completions a synchronous request waits for.
#include "adapter_fixture.h"
#include "kql.h"

using namespace ucistest;

namespace {

// Events are fired at the adapter's hook, and the tests look at where they come out: events()
// lists what was delivered to the core, runtime_event() takes what was posted to the runtime. Some
// deliveries carry a pointer to extension data inside their data bytes, either a parameter block
// or a small id buffer. The tests copy that pointer out and later pass it to word 28 with the
// generic event code. Lists are cleared between cases so the counts belong to one event.
UCParmBlk *ext_block(const CcgenEvent &e) {
    void *p = nullptr;
    std::memcpy(&p, e.data + UC_EVTDATA_EXTP, sizeof p);
    return static_cast<UCParmBlk *>(p);
}

// The next event the runtime holds for dev, its type (0 when none).
long runtime_event(int timeout = 0) {
    // Waiting makes the next event the current one, and the kq_getevt calls then describe that
    // event. A second call therefore moves on, so length and device must be read before it.
    kq_waitevt(timeout);
    return kq_getevttype();
}

// The call reference comes from bytes 1 to 4, little-endian: 0x41 to 0x44 give 0x44434241. The
// detected event ahead of it has no call yet, so its reference and data are zero. The reported
// size is 28 although 21 bytes came in.
TEST(UcisEvents, OfferedGivesDetectedThenOfferedWithTheData) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char data[21];
        for (int i = 0; i < 21; ++i)
            data[i] = static_cast<unsigned char>(0x40 + i);
        t.fire(1001, 0x824, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x857);
        EXPECT_EQ(ev[0].info.crn, 0);
        EXPECT_EQ(ev[0].info.datasize, 28);
        EXPECT_EQ(ev[0].info.libid, 7);
        unsigned char zeros[UC_EVTDATA_ALLOC] = {};
        EXPECT_EQ(std::memcmp(ev[0].data, zeros, sizeof zeros), 0);
        EXPECT_EQ(ev[1].info.uc_evt, 0x824);
        EXPECT_EQ(ev[1].info.linedev, 1001);
        EXPECT_EQ(static_cast<unsigned>(ev[1].info.crn), 0x44434241u);
        EXPECT_EQ(std::memcmp(ev[1].data, data, 21), 0);
        EXPECT_EQ(std::memcmp(ev[1].data + 21, zeros, UC_EVTDATA_ALLOC - 21), 0);
    });
}

// An event has three ways out: dropped, passed straight to the runtime, or offered to the core
// first. In the last case the core's count is 1 even though it refuses, and the runtime then gets
// the event with its device.
TEST(UcisEvents, EventsThatAreNotTheCoresGoToTheRuntime) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char data[21] = {1};
        t.fire(1001, 0x833, 21, data);  // unblocked: nowhere
        EXPECT_EQ(ccgen_event_count(), 0);
        EXPECT_EQ(runtime_event(), 0);

        t.fire(1001, 245, 3, data);  // not a call-control event
        EXPECT_EQ(ccgen_event_count(), 0);
        EXPECT_EQ(runtime_event(), 245);
        EXPECT_EQ(kq_getevtlen(), 3);

        ccgen_set_result("deliver_event", UCCORE_E_NOTCORE);
        t.fire(1001, 0x822, 21, data);  // refused by the core
        EXPECT_EQ(ccgen_event_count(), 1);
        EXPECT_EQ(runtime_event(), 0x822);
        EXPECT_EQ(kq_getevtdev(), 1001);
    });
}

// A refused event leaves nobody in the core to release its block, so the adapter has to. The
// runtime receives both events under their generic codes, in the order they were fired.
TEST(UcisEvents, RefusedExtensionDataIsFreed) {
    KVRN_IN_CHILD({
        Tki t = load();
        ccgen_set_result("deliver_event", UCCORE_E_NOTCORE);
        unsigned char reg[9] = {0, 1, 9, 'S', 'P', 'I', 'D', '1', 0};
        t.fire(1001, 0x84C, sizeof reg, reg);
        EXPECT_EQ(core_of("free_extdata"), (std::vector<std::string>{"free_extdata(block)"}));
        unsigned char data[21] = {};
        t.fire(1001, 0x850, 21, data);  // an extension event: the id buffer is the adapter's
        EXPECT_EQ(runtime_event(), 0x86E);
        EXPECT_EQ(runtime_event(), 0x868);
    });
}

TEST(UcisEvents, TerminalRegistrationBlocksUseOnlyTheBytesPresent) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char reg[9] = {0, 1, 9, 'S', 'P', 'I', 'D', '1', 0};
        struct {
            unsigned evt;
            // Only this many bytes of reg are passed, which cuts the same data short at different
            // fields.
            int len;
            unsigned uc;
            // Byte 1 comes before byte 0 in the block, then byte 2, then the text from byte 3.
            // With 5 bytes only S and P are present, and the added terminator makes the size 3.
            std::vector<Entry> want;
        } cases[] = {
            {0x84C,
             9,
             0x86E,
             {{0x4231, 1, 1, {1}},
              {0x4231, 2, 1, {0}},
              {0x4233, 1, 4, le(9, 4)},
              {0x4233, 7, 6, {'S', 'P', 'I', 'D', '1', 0}}}},
            {0x84C, 2, 0x86E, {{0x4231, 1, 1, {1}}, {0x4231, 2, 1, {0}}}},
            // SPID without its terminator: the bytes present, then one.
            {0x84C,
             5,
             0x86E,
             {{0x4231, 1, 1, {1}}, {0x4231, 2, 1, {0}}, {0x4233, 1, 4, le(9, 4)}, {0x4233, 7, 3, {'S', 'P', 0}}}},
            {0x84C, 0, 0x86E, {}},
            {0x84E,
             5,
             0x870,
             {{UCSET_SERVREQ, 3, 1, {1}},
              {0x4231, 1, 1, {1}},
              {0x4231, 2, 1, {0}},
              {UCIS_SET_SERVREQ, 2, 1, {'P'}},
              {UCIS_SET_SERVREQ, 3, 1, {'S'}},
              {UCIS_SET_SERVREQ, 4, 1, {9}}}},
            {0x84F,
             3,
             0x870,
             {{UCSET_SERVREQ, 3, 1, {0}}, {0x4231, 1, 1, {1}}, {0x4231, 2, 1, {0}}, {UCIS_SET_SERVREQ, 1, 1, {9}}}},
        };
        for (auto &c : cases) {
            ccgen_events_clear();
            // The empty case also passes a null pointer, and the block must then come out without
            // entries.
            t.fire(1001, c.evt, c.len, c.len ? reg : nullptr);
            auto ev = events();
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(static_cast<unsigned>(ev[0].info.uc_evt), c.uc);
            UCParmBlk *blk = ext_block(ev[0]);
            EXPECT_EQ(entries(blk), c.want) << std::hex << c.evt << " len " << c.len;
            void *got = nullptr;
            // Word 27 must find the same pointer in the event data as ext_block does.
            word<int (*)(void **, void *)>(cclib(), 27)(&got, ev[0].data);
            EXPECT_EQ(got, static_cast<void *>(blk));
            // Comes last, because the block is handed over here and the comparisons above still
            // need it.
            word<int (*)(void *, int)>(cclib(), 28)(blk, static_cast<int>(c.uc));
        }
    });
}

TEST(UcisEvents, ExtensionEventsCarryTheirIdAndUnmappedOnesFailTheTask) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char data[21] = {};
        struct {
            unsigned evt;
            int uc;
            // The id expected in the buffer's first byte, 0x850 giving 18 and 0x857 giving 25.
            // Zero or less means that no buffer is expected.
            int id;
        } cases[] = {{0x850, 0x868, 18}, {0x857, 0x868, 25}, {0x858, 0x801, 0}, {0x85A, 0x801, -1}};
        for (auto &c : cases) {
            ccgen_events_clear();
            t.fire(1001, c.evt, 21, data);
            auto ev = events();
            ASSERT_EQ(ev.size(), 1u) << std::hex << c.evt;
            EXPECT_EQ(ev[0].info.uc_evt, c.uc) << std::hex << c.evt;
            void *ext = nullptr;
            std::memcpy(&ext, ev[0].data + UC_EVTDATA_EXTP, sizeof ext);
            if (c.id > 0) {
                ASSERT_NE(ext, nullptr);
                EXPECT_EQ(static_cast<unsigned char *>(ext)[0], c.id);
                // The id buffer goes through the same word as the parameter blocks, and the event
                // code passed with it is what differs.
                word<int (*)(void *, int)>(cclib(), 28)(ext, 0x868);
            } else {
                EXPECT_EQ(ext, nullptr);
            }
        }
        // Dialing: an empty event first.
        ccgen_events_clear();
        t.fire(1001, 0x871, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].info.uc_evt, 0);
        EXPECT_EQ(ev[0].info.datasize, 0);
        EXPECT_EQ(ev[0].has_data, 0);
        EXPECT_EQ(ev[1].info.uc_evt, 0x861);
        EXPECT_EQ(ev[1].info.datasize, 28);
    });
}

// With three bytes the reference has just its two low ones, 0x22 and 0x33, and the missing ones
// count as zero: 0x3322.
TEST(UcisEvents, ShortDataIsCopiedNoFurtherThanItsLength) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char data[3] = {1, 0x22, 0x33};
        t.fire(1001, 0x822, 3, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.crn, 0x3322);
        EXPECT_EQ(ev[0].data[3], 0);
    });
}

}  // namespace

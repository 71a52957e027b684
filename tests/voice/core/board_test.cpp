// Device information, daughterboards, the transfer-buffer change of a
// channel, the open-path commands (stop, flush, digit buffer, idle state) and
// the retriever's companion hooks, against the scripted driver.
#include <cerrno>
#include <cstring>
#include <chrono>
#include <future>

#include "voice_fake.h"

#include "kql.h"

namespace vtest {
namespace {

using kvfake::Out;

// Builds the 8-byte answer to a state query. The state sits little-endian at offset 4, so state 3
// travels as 0 0 0 0 3 0 0 0, and the other bytes stay zero.
Out state_answer(const kvfake::Message &m, uint16_t state) {
    Bytes found(8, 0);
    kvsim::put_u16le(found, 4, state);
    return kvfake::reply(m, MC_STATE, {}, found);
}

// Board tests that script the daughterboard query separately from the other board messages, so
// each test picks its own entries and count.
class Board : public BoardFake {
protected:
    // The next FLN_ID query is answered with these entries and this count word.
    void fln_answer(Bytes entries, uint16_t count) {
        // The lambda copies entries and count because it runs later, when the query arrives and
        // the arguments of this call are gone.
        drv.on_message(
            Mt().h(kBoard).id(MC_BDMSG).cmd(FLN_ID),
            [entries, count](const kvfake::Message &m) {
                // The count travels in the data word of the reply area, apart from the entries
                // themselves. That lets a test make the two disagree.
                return std::vector<Out>{kvfake::reply(m, 0, area(FLN_ID, 0, count, 0, FLN_QUERY), entries)};
            },
            true);
    }
};

// Entries are 8 bytes apart with the code in the first byte. Code 99 is not in the library's list
// and adds no bit, but it is no error either. Code 20 gives 0x8, so the whole mask is 0x8 and the
// last error stays 0.
TEST_F(Board, DaughterboardMaskHasBitsOnlyForListedCodes) {
    Bytes e(16, 0);
    e[0] = 99;
    e[8] = 20;
    fln_answer(e, 2);
    EXPECT_EQ(_vc_dbrab(bd), 0x8);
    EXPECT_EQ(ATDV_LASTERR(bd), 0);
}

// Code 16 gives bit 0x1. With 8 bytes received there is one entry to look at, whatever the count
// says; trusting the count of 40 would read far past the data.
TEST_F(Board, DaughterboardCountIsBoundedByTheEntriesReceived) {
    Bytes e(8, 0);
    e[0] = 16;
    fln_answer(e, 40);  // the count claims 40 entries; one arrived
    EXPECT_EQ(_vc_dbrab(bd), 0x1);
}

TEST_F(Board, DaughterboardQueryOnAChannelSendsNothing) {
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    // The messages of the open must be in the history before the size is taken, or a late one
    // would look like a query sent by the refused call.
    history(14 + 4);
    drv.discard();
    size_t before = drv.history().size();
    EXPECT_EQ(_vc_dbrab(ch), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_EQ(drv.history().size(), before);
}

// The first word is masked with 0xFF00: 0x1234 becomes 0x1200, 0x00AB becomes 0, and the high half
// of 0xFFFFFFFF is dropped as well, leaving 0xFF00.
TEST_F(Board, InformationBlockKeepsOnlyBits8To15OfItsFirstWord) {
    struct Row {
        uint32_t word, kept;
    } rows[] = {{0x1234, 0x1200}, {0x00AB, 0}, {0xFFFFFFFF, 0xFF00}};
    for (const Row &r : rows) {
        drv.on_message(
            Mt().h(kBoard).id(MC_DEVINFO),
            [r](const kvfake::Message &m) {
                Bytes b = info_block(kBoard);
                kvsim::put_u32le(b, 0, r.word);
                return std::vector<Out>{kvfake::reply(m, MC_DEVINFO, {}, b)};
            },
            true);
        unsigned char block[VC_DEVINFO_SZ];
        // This call takes the device structure itself, not the handle that most calls here use.
        ASSERT_EQ(vc_gtinf(vc_handle[kBoard].vc_devp, block), 0);
        EXPECT_EQ(kvsim::get_u32le(Bytes(block, block + 4), 0), r.kept);
        EXPECT_EQ(block[961], 0x90);
    }
}

// The signature comes from 16 bytes at offset 306 of the record in memory, so the test plants them
// there and scripts no driver answer.
TEST_F(Board, RomSignatureIsCopiedFromTheBoardsRecord) {
    VC_EXTATTR *a = vc_handle[kBoard].vc_devp->dv_extattr;
    for (int i = 0; i < 16; ++i)
        a->kx8sram[306 + i] = static_cast<unsigned char>(0xA0 + i);
    unsigned char sig[20];
    // The buffer is 4 bytes longer than the signature, so the fill value at index 16 shows any
    // write past the end.
    std::memset(sig, 0xEE, sizeof sig);
    EXPECT_EQ(vc_gtromsig(bd, sig), 0);
    EXPECT_EQ(sig[0], 0xA0);
    EXPECT_EQ(sig[15], 0xAF);
    EXPECT_EQ(sig[16], 0xEE) << "exactly 16 bytes";
    EXPECT_EQ(vc_gtromsig(999, sig), -1);
}

// One answer carries both strings: the 9 characters of the serial number at offset 0, and the
// identifier at offset 10, after a zero byte. The index argument picks between them, and the count
// word tells whether the second one exists.
TEST_F(Board, SerialNumberAndSecondIdentifier) {
    // The state query goes out before the index is even looked at, so this answer has to stay in
    // place for every call of the test.
    drv.on_message(Mt().h(kBoard).id(MC_STATE),
                   [](const kvfake::Message &m) { return std::vector<Out>{state_answer(m, CS_IDLE)}; });
    auto answer = [this](uint16_t count) {
        drv.on_message(
            Mt().h(kBoard).id(MC_BDMSG).cmd(VCXX_BD_ID),
            [count](const kvfake::Message &m) {
                Bytes d = {'S', 'N', '0', '0', '0', '0', '0', '0', '7', 0, 'I', 'D', 'E', 'N', 'T', '1'};
                return std::vector<Out>{kvfake::reply(m, 0, area(VCXX_BD_ID, 0, 0, count, 8), d, 0x4008)};
            },
            true);
    };
    char buf[9];
    answer(1);
    EXPECT_EQ(vc_gtsernum(bd, 0, buf), 0);
    // The serial number fills all 9 bytes and leaves no room for a NUL, so the comparison gives
    // its length explicitly.
    EXPECT_EQ(std::string(buf, 9), "SN0000007");
    answer(1);
    EXPECT_EQ(vc_gtsernum(bd, 1, buf), 0);
    EXPECT_EQ(std::string(buf, 6), "IDENT1");
    // The earlier result is overwritten first. Otherwise a failing call that wrote nothing could
    // not be told from one that wrote the same text again.
    std::memset(buf, 0x11, sizeof buf);
    answer(0);
    EXPECT_EQ(vc_gtsernum(bd, 1, buf), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPROD);
    EXPECT_EQ(buf[0], 0x11) << "left untouched";
    size_t before = drv.history().size();
    EXPECT_EQ(vc_gtsernum(bd, 2, buf), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    auto h = history(before + 1);
    EXPECT_EQ(h.size(), before + 1) << "only the state query went out";
    drv.discard();
}

// The call stops at the state answer: with the board in CS_PLAY it fails with EVC_BUSY, and no
// answer to an identification query is scripted.
TEST_F(Board, SerialNumberOfABusyBoardIsRefused) {
    drv.on_message(Mt().h(kBoard).id(MC_STATE),
                   [](const kvfake::Message &m) { return std::vector<Out>{state_answer(m, CS_PLAY)}; });
    char buf[9];
    EXPECT_EQ(vc_gtsernum(bd, 0, buf), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BUSY);
}

// Sets 5, 3 and 2 are accepted on a channel, while 7 is refused with EVC_BADPARM. Set 5 makes the
// play buffer 1024 bytes and leaves the user-data size at 16384.
TEST_F(Board, TransferSetChangeIsForChannelsOnly) {
    size_t before = drv.history().size();
    EXPECT_EQ(vc_setchxfercnt(bd, 5), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    EXPECT_EQ(vc_setchxfercnt(ch, 7), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_EQ(vc_setchxfercnt(ch, 5), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    EXPECT_EQ(_vc_playbuf_sz, 1024u);
    EXPECT_EQ(_vc_max_udata_sz, 16384u) << "the buffers stay as chosen";
    const kvfake::Message *set = nullptr;
    auto h = drv.history();
    // The search keeps the last match, so a message of the same kind sent while the channel was
    // being opened would not be taken for the one under test.
    for (size_t i = before; i < h.size(); ++i)
        if (h[i].handle() == kChan && h[i].ident() == MC_SETBULKPRM)
            set = &h[i];
    ASSERT_TRUE(set && set->data);
    // Both halves of the word hold 0x0400, which is 1024, the new play buffer size.
    EXPECT_EQ(kvsim::get_u32le(*set->data, 4), 0x04000400u);
    // A set larger than the user-data buffers is capped by them.
    EXPECT_EQ(vc_setchxfercnt(ch, 3), 0);
    EXPECT_EQ(_vc_playbuf_sz, 16384u);
    // The play buffer size is a global of the library and outlives this test, so the test does not
    // end with set 3 in force.
    EXPECT_EQ(vc_setchxfercnt(ch, 2), 0);
}

class Chan : public ChannelFake {
protected:
    // Finds the newest message of this identifier at or after index from, or null. Asking for from
    // + 1 messages makes the history include at least one new one. The result points into a static
    // copy that the next call replaces, so use it before calling again.
    const kvfake::Message *last(uint16_t ident, size_t from) {
        static std::vector<kvfake::Message> h;
        h = history(from + 1);
        // The index is compared before it is lowered, so the loop ends at from without the
        // unsigned value wrapping below zero.
        for (size_t i = h.size(); i-- > from;)
            if (h[i].ident() == ident)
                return &h[i];
        return nullptr;
    }
};

// Both stops succeed on an idle channel, and MC_STATE is the only identifier sent. Bit 0x200 asks
// for an event, which comes with the 4-byte little-endian value 1 although nothing was running.
TEST_F(Chan, StopOnAnIdleChannelSendsNothingAndMayPost141) {
    drv.on_message(Mt().id(MC_STATE),
                   [](const kvfake::Message &m) { return std::vector<Out>{state_answer(m, CS_IDLE)}; });
    size_t before = drv.history().size();
    EXPECT_EQ(vc_stopch(ch, 0), 0);
    EXPECT_EQ(vc_stopch(ch, 0x200), 0);
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, VCEV_STOPPED);
    EXPECT_EQ(e->data, (Bytes{1, 0, 0, 0}));
    auto h = drv.history();
    for (size_t i = before; i < h.size(); ++i)
        EXPECT_EQ(h[i].ident(), MC_STATE);
}

TEST_F(Chan, StopWithBit0x100IsSentAnyway) {
    drv.on_message(Mt().id(MC_STATE),
                   [](const kvfake::Message &m) { return std::vector<Out>{state_answer(m, CS_IDLE)}; });
    // The stop is left unanswered on purpose: the call has to return 0 without waiting for a
    // reply.
    drv.on_message(Mt().id(MC_STOP), [](const kvfake::Message &) { return std::vector<Out>{}; });
    size_t before = drv.history().size();
    EXPECT_EQ(vc_stopch(ch, 0x100), 0);
    const kvfake::Message *stop = last(MC_STOP, before);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->msg_type(), MT_FWCMD);
    EXPECT_EQ(stop->kv_cmd(), 0);
    EXPECT_EQ(kvsim::get_u16le(*stop->ctl, 18), 0);
    EXPECT_FALSE(stop->data);
    auto h = history(before + 2);
    EXPECT_EQ(h.size(), before + 2) << "the stop and one state read";
}

TEST_F(Chan, StopEndsAWaitingGetEventInstead) {
    // The waiting state is forced by hand, so no second thread has to sit in the get-event call.
    // The stop then ends it with an event and sends nothing to the driver.
    vc_handle[kChan].vc_devp->dv_evtstate = CS_GETEVENT;
    size_t before = drv.history().size();
    EXPECT_EQ(vc_stopch(ch, EV_STOPGETEVT), 0);
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, VCEV_CST);
    EXPECT_EQ(e->data, (Bytes{DE_STOPGETEVT, 0, 0, 0}));
    EXPECT_EQ(drv.history().size(), before);
    // The test set this state itself, so it takes it back before the channel is used further.
    vc_handle[kChan].vc_devp->dv_evtstate = 0;
}

TEST_F(Chan, SmallCommandsAreWrittenWithoutWaiting) {
    drv.on_message(Mt().id(MC_CHCMD).cmd(16), [](const kvfake::Message &) { return std::vector<Out>{}; });
    size_t before = drv.history().size();
    EXPECT_EQ(vc_initdigbuf(ch, 2), 0);
    // A successful call leaves the old error code in place, so callers must go by the return value
    // and not by ATDV_LASTERR.
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM) << "not cleared on success";
    const kvfake::Message *dig = last(MC_CHCMD, before);
    ASSERT_TRUE(dig);
    // The command byte is at offset 164 of the control part and the argument of this command at
    // 167.
    EXPECT_EQ((*dig->ctl)[164], 16);
    EXPECT_EQ((*dig->ctl)[167], 2);

    before = drv.history().size();
    EXPECT_EQ(vc_flush(ch), 0);
    const kvfake::Message *fl = last(MC_FLUSH, before);
    ASSERT_TRUE(fl && fl->data);
    EXPECT_EQ(*fl->data, (Bytes{3, 0, 0, 0}));

    before = drv.history().size();
    EXPECT_EQ(_vc_setidlestate(ch, CS_IDLE), 0);
    const kvfake::Message *idle = last(MC_IDLESTATE, before);
    ASSERT_TRUE(idle && idle->data);
    EXPECT_EQ(*idle->data, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    before = drv.history().size();
    EXPECT_EQ(vc_setien(ch, 0x1234), 0);
    const kvfake::Message *ien = last(MC_CHCMD, before);
    ASSERT_TRUE(ien);
    // Here the argument is a 16-bit word right after the command byte, so 0x1234 is stored as
    // 0x34, 0x12 at offsets 165 and 166.
    EXPECT_EQ(kvsim::get_u16le(*ien->ctl, 165), 0x1234);
    EXPECT_EQ(vc_handle[kChan].vc_devp->dv_ienable, 0x1234);

    // Cleared first, so that EINVAL can only come from the next call.
    errno = 0;
    EXPECT_EQ(_vc_setidlestate(999, CS_IDLE), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(vc_flush(999), -1);
}

// Companion hooks: a message consumed by the fax hook goes no further; one the
// fax hook declines goes to the PBX-integration hook, then to dispatch.
int g_fax_calls, g_pbx_calls, g_fax_answer, g_pbx_answer;
// The hooks look only at the message under test (an event-mask reply), so
// the sentinel always goes through.
bool under_test(const struct strbuf *ctl) {
    // The identifier takes bytes 120 and 121, hence the minimum of 122. The length is tested
    // before the copy, since a shorter control part would be read past its end.
    return ctl && ctl->len >= 122 && kvsim::get_u16le(Bytes(ctl->buf, ctl->buf + 122), 120) == MC_EVTMASK;
}
int fax_hook(struct strbuf *ctl, struct strbuf *) {
    if (!under_test(ctl))
        return 0;
    ++g_fax_calls;
    return g_fax_answer;
}
int pbx_hook(struct strbuf *ctl, struct strbuf *) {
    if (!under_test(ctl))
        return 0;
    ++g_pbx_calls;
    return g_pbx_answer;
}

// A nonzero answer consumes the message. If the fax hook answers 1, the other hook is not called
// and no event follows; with 0 and 1 both are called and still no event follows; with 0 and 0
// dispatch posts one event.
TEST_F(Chan, CompanionHooksConsumeInOrder) {
    struct Row {
        int fax, pbx;
        int fax_calls, pbx_calls;
        bool dispatched;
    } rows[] = {{1, 1, 1, 0, false}, {0, 1, 1, 1, false}, {0, 0, 1, 1, true}};
    for (const Row &r : rows) {
        g_fax_calls = g_pbx_calls = 0;
        g_fax_answer = r.fax;
        g_pbx_answer = r.pbx;
        _vc_chainret(fax_hook);
        _vc_chainzp7ret(pbx_hook);
        inject(reply_ctl(kChan, MC_EVTMASK));
        auto evs = events_before_sentinel();
        EXPECT_EQ(g_fax_calls, r.fax_calls);
        EXPECT_EQ(g_pbx_calls, r.pbx_calls);
        EXPECT_EQ(evs.size(), r.dispatched ? 1u : 0u);
    }
    // The hooks are registered globally, so both must be removed or they would see the messages of
    // later tests.
    _vc_dechainret(fax_hook);
    _vc_chainzp7ret(nullptr);
    EXPECT_EQ(_fx_evtretrieverp, nullptr);
}

// A message larger than the retriever's buffers is read whole, dropped and
// reported; the messages after it are read as usual.
TEST_F(Chan, OversizedMessagesAreDroppedAndReported) {
    // Each row breaks one limit only: 16385 data bytes are one more than 16384, and the 300-byte
    // control part comes with just 8 data bytes.
    struct Row {
        const char *what;
        size_t ctl, data;
    } rows[] = {{"data part over the largest inbound size", 204, 16385}, {"control part of 300 bytes", 300, 8}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Bytes ctl = reply_ctl(kChan, MC_EVTMASK);
        ctl.resize(r.ctl, 0);
        inject(ctl, Bytes(r.data, 0x42));
        auto evs = events_before_sentinel();
        ASSERT_EQ(evs.size(), 1u);
        EXPECT_EQ(evs[0].type, VCEV_ERROR);
        EXPECT_EQ(evs[0].err, EVC_SYSTEM);
        // The event carries the stream's id and not the channel's, although the control part was
        // built for the channel.
        EXPECT_EQ(evs[0].dev, vc_gblctl.vc_strid);
    }
}

// The retriever is called directly with a stream id 77 above the real one. It returns null and
// queues an error event for the id it was given. The counter is global, so the test compares the
// increase and not the value.
TEST_F(Chan, MessageForAnotherStreamIsCountedAndReported) {
    int misrouted = vc_gblctl.vc_misrouted;
    int other = vc_gblctl.vc_strid + 77;
    EXPECT_EQ(_vc_evtretriever(other), nullptr);
    EXPECT_EQ(vc_gblctl.vc_misrouted, misrouted + 1);
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->dev, other);
    EXPECT_EQ(e->type, VCEV_ERROR);
    EXPECT_EQ(e->err, EVC_BADDEV);
}

}  // namespace
}  // namespace vtest

/*
 * Scripts the driver side of the voice library's tests. Setting up a fixture first binds device
 * names to handles and then installs the reply rules, because opening a device already sends
 * messages that need them. The channel and board fixtures next open their device, wait for the
 * expected number of messages and discard them, so a test starts with an empty history. From there
 * a test injects control parts built by the helpers here and reads the events that result.
 * Descriptors that opened successfully are remembered in one list, which teardown closes while the
 * rules still answer.
 */
#include "voice_fake.h"

#include <thread>

#include "kql.h"
#include "tlg.h"

namespace vtest {

namespace {
// Writes no terminator; the zero fill of the block supplies it.
void put_name(Bytes &b, size_t off, const char *s) {
    for (size_t i = 0; s[i]; ++i)
        b[off + i] = static_cast<uint8_t>(s[i]);
}
}  // namespace

// Any handle other than the board's or the first channel's gets the second channel's name.
Bytes info_block(uint32_t handle) {
    Bytes b(VC_DEVINFO_SZ, 0);
    if (handle == kBoard) {
        put_name(b, 4, "vcxxB1");
        // Equals the number of channel names that follow, placed 32 bytes apart at 124 and 156.
        kvsim::put_u16le(b, 88, 2);
        put_name(b, 124, "vcxxB1C1");
        put_name(b, 156, "vcxxB1C2");
        b[961] = 0x90;
    } else {
        put_name(b, 4, handle == kChan ? "vcxxB1C1" : "vcxxB1C2");
        put_name(b, 36, "vcxxB1");
        // One-based place on the board: handle 5 gives 1, handle 6 gives 2.
        kvsim::put_u32le(b, 68, handle - kBoard);
        kvsim::put_u32le(b, 80, 0x100);
        b[961] = 0x90;  // the board's product, tone identification included
    }
    return b;
}

void ChannelFake::SetUp() {
    VoiceFake::SetUp();
    ch = open_channel();
    ASSERT_GT(ch, 0);
    // Waiting before the discard matters: a message of the open that arrived later would be taken
    // for the test's own traffic.
    history(kChannelOpenMessages);
    drv.discard();
}

void BoardFake::SetUp() {
    VoiceFake::SetUp();
    // No channel is open in this fixture, so the sentinel has to travel on the board's handle.
    sentinel_handle = kBoard;
    bd = open("vcxxB1");
    ASSERT_GT(bd, 0);
    history(4);
    drv.discard();
}

// A failed assertion leaves just this helper; the calling test runs on with its failure recorded.
void answer_state(kvfake::FakeDriver &drv, uint16_t prev) {
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->ident(), MC_STATE);
    Bytes found(8, 0);
    kvsim::put_u16le(found, 4, prev);
    drv.send(m->conn, kvfake::reply(*m, MC_STATE, {}, found));
}

void answer_states(kvfake::FakeDriver &drv, uint16_t prev) {
    // The rule outlives this call, so prev is captured by value.
    drv.on_message(Mt().id(MC_STATE), [prev](const kvfake::Message &m) {
        Bytes found(8, 0);
        kvsim::put_u16le(found, 4, prev);
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_STATE, {}, found)};
    });
}

kvfake::Ctl reply_ctl(uint32_t handle, uint16_t ident, uint16_t proto) {
    kvfake::Ctl c = kvfake::command(handle, MT_REPLY, ident, 0, proto);
    return c;
}

Bytes area(uint8_t cmd, uint8_t lstat, uint16_t data, uint16_t bcnt, uint16_t word6) {
    Bytes a(8, 0);
    a[0] = cmd;
    a[1] = lstat;
    kvsim::put_u16le(a, 2, data);
    kvsim::put_u16le(a, 4, bcnt);
    kvsim::put_u16le(a, 6, word6);
    return a;
}

void VoiceFake::SetUp() {
    drv.bind_names({{"vcxxB1", kBoard}, {"vcxxB1C1", kChan}, {"vcxxB1C2", kChan2}, {"vcxxB9C9", 2048}});
    install_open_rules();
}

void VoiceFake::TearDown() {
    // Closing comes first because it may send messages too, which the discard then drops.
    kvrn::test::close_all(opened, vc_close);
    drv.discard();
}

void VoiceFake::install_open_rules() {
    using kvfake::Match;
    using kvfake::Message;
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_DEVINFO), [](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, info_block(m.handle()))};
    });
    drv.on_message(Mt().type(MT_FWCMD).id(MC_BDMSG).cmd(FLN_ID), [](const Message &m) {
        Bytes entries(16, 0);
        entries[0] = 16;
        kvsim::put_u16le(entries, 2, 3);
        entries[8] = 49;
        kvsim::put_u16le(entries, 10, 4);
        // The data word 2 matches the two eight-byte entries built above.
        return std::vector<kvfake::Out>{kvfake::reply(m, 0, area(FLN_ID, 0, 2, 0, FLN_QUERY), entries, 0x1101)};
    });
    // Captures the fixture, not the number: a test that changes opencount later gets the new value
    // in the next reply.
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_OPENCNT), [this](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_OPENCNT, {}, kvfake::u32le(opencount))};
    });
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_GETBULKPRM), [](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_GETBULKPRM, {}, Bytes(32, 0))};
    });
    for (uint16_t id : {MC_SETBULKPRM, MC_EVTMASK, MC_UNBIND})
        drv.answer(Mt().type(MT_DRVCMD).id(id));
    // An empty list means the message matches a rule but gets no reply; the open does not wait for
    // one.
    auto silent = [](const Message &) { return std::vector<kvfake::Out>{}; };
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_IDLESTATE), silent);
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_FLUSH), silent);
    drv.on_message(Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(7), silent);
    drv.on_message(Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(16), silent);
}

int VoiceFake::open(const char *name) {
    int d = vc_open(name, 0);
    // A failed open is returned to the test but not remembered, so teardown has no invalid
    // descriptor to close.
    if (d > 0)
        opened.push_back(d);
    return d;
}

std::vector<kvfake::Message> VoiceFake::history(size_t n) { return kvrn::test::history_of(drv, n); }

void VoiceFake::inject(const Bytes &ctl, std::optional<Bytes> data) { kvrn::test::inject(drv, ctl, std::move(data)); }

std::optional<Seen> VoiceFake::next_event(long timeout_ms) { return kvrn::test::next_event(timeout_ms); }

std::vector<Seen> VoiceFake::events_before_sentinel() {
    // Replies are handled in order, so once the sentinel's event shows up, what was injected
    // earlier has been processed.
    inject(reply_ctl(sentinel_handle, kSentinel));
    return kvrn::test::events_until(kSentinel);
}

}  // namespace vtest

/*
 * Plays the driver's side of opening a board and its two time slots, so the trunk library can be
 * opened against canned answers. SetUp binds the device names to handles and installs the answers
 * first, because an open draws on both. Descriptors obtained through the fixture are remembered
 * and closed in TearDown while those answers still stand. Replies injected later pass through the
 * library and come back to the test as posted events.
 */
#include "trunk_fake.h"

#include <thread>

#include "kql.h"

namespace ttest {

namespace {
void put_name(Bytes &b, size_t off, const char *s) {
    // The terminating zero is not copied; the zero-filled block supplies it.
    for (size_t i = 0; s[i]; ++i)
        b[off + i] = static_cast<uint8_t>(s[i]);
}
}  // namespace

Bytes info_block(uint32_t handle) {
    Bytes b(968, 0);
    if (handle == kBoard) {
        put_name(b, 4, "tkiB1");
        kvsim::put_u32le(b, 72, 0xD0000);
        kvsim::put_u16le(b, 88, 2);
        kvsim::put_u16le(b, 90, 5);
        put_name(b, 124, "tkiB1T1");
        put_name(b, 156, "tkiB1T2");
    } else {
        put_name(b, 4, handle == kSlot1 ? "tkiB1T1" : "tkiB1T2");
        kvsim::put_u32le(b, 80, 0x200);
    }
    return b;
}

kvfake::Ctl reply_ctl(uint32_t handle, uint16_t ident, uint16_t proto) {
    return kvfake::command(handle, MT_REPLY, ident, 0, proto);
}

void TrunkFake::SetUp() {
    drv.bind_names({{"tkiB1", kBoard}, {"tkiB1T1", kSlot1}, {"tkiB1T2", kSlot2}, {"tkiB9", 2048}});
    install_open_rules();
}

void TrunkFake::TearDown() {
    kvrn::test::close_all(opened, tk_close);
    drv.discard();
}

void TrunkFake::install_open_rules() {
    using kvfake::Message;
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_DEVINFO), [](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, info_block(m.handle()))};
    });
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_OPENCNT), [this](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_OPENCNT, {}, kvfake::u32le(opencount))};
    });
    for (uint16_t id : {MC_EVTMASK, MC_UNBIND, MC_SENDEVT})
        drv.answer(Mt().type(MT_DRVCMD).id(id));
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_IDLESTATE), [](const Message &) { return std::vector<kvfake::Out>{}; });
}

int TrunkFake::open(const char *name) {
    int d = tk_open(const_cast<char *>(name), 0);
    // A failed open is returned but not kept, so TearDown closes only real descriptors.
    if (d > 0)
        opened.push_back(d);
    return d;
}

std::vector<kvfake::Message> TrunkFake::history(size_t n) { return kvrn::test::history_of(drv, n); }

void TrunkFake::inject(const Bytes &ctl, std::optional<Bytes> data) { kvrn::test::inject(drv, ctl, std::move(data)); }

std::optional<Seen> TrunkFake::next_event(long timeout_ms) { return kvrn::test::next_event(timeout_ms); }

std::vector<Seen> TrunkFake::events_before_sentinel(uint32_t handle, uint16_t ident) {
    // The read stops at the first event with this identifier, so a test must not pick one it also
    // expects among the earlier events.
    if (ident == kSentinel)
        inject(reply_ctl(handle, kSentinel, 1), kvfake::u32le(0));
    else
        inject(reply_ctl(handle, ident));
    return kvrn::test::events_until(ident);
}

void BoardFake::SetUp() {
    TrunkFake::SetUp();
    bd = open_board();
    ASSERT_GT(bd, 0);
    // Waits for the open's own messages, so that a late one does not turn up after the discard.
    history(4);
    drv.discard();
}

}  // namespace ttest

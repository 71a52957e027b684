/*
 * Plays the driver's side of the ISDN tests, so that the real library runs against scripted
 * answers. SetUp binds the device names and installs the rules before isdn_init; a request with
 * command 5 is then routed by its message code to the responder stored for it. Traffic the library
 * did not ask for goes the other way: event and reply build a control block and to_stream injects
 * it on the library's own connection. Responders and the interface id answer are read under mu
 * while messages are being handled. TearDown closes the lines while the rules still answer.
 */
#include "isdn_fake.h"

#include "kql.h"

namespace itest {

namespace {

// Writes no terminator: the name ends properly because info_block starts from a zeroed buffer.
void put_name(Bytes &b, size_t off, const char *s) {
    for (size_t i = 0; s[i]; ++i)
        b[off + i] = static_cast<uint8_t>(s[i]);
}

// The devices the fake serves: boards with their time slots, and time slots.
struct FakeDev {
    uint32_t handle;
    const char *name;
    std::vector<const char *> slots;  // a board's time slots; empty for a time slot
};
const FakeDev kDevices[] = {
    {kBoard, "tkiB1", {"tkiB1T1", "tkiB1T2"}},
    {kSlot1, "tkiB1T1", {}},
    {kSlot2, "tkiB1T2", {}},
    {12, "tkiB2T1", {}},
    {kBriBoard, "briS1", {"briS1T1", "briS1T2"}},
    {kBriSlot1, "briS1T1", {}},
    {kBriSlot2, "briS1T2", {}},
};

// A time slot is marked by 0x200 at offset 80, a board by its slot count at 88 and 32-byte name
// fields from 124, so the second slot's name starts at 156. An unknown handle yields a block of
// zeros.
Bytes info_block(uint32_t handle) {
    Bytes b(968, 0);
    for (const FakeDev &d : kDevices) {
        if (d.handle != handle)
            continue;
        put_name(b, 4, d.name);
        if (d.slots.empty()) {
            kvsim::put_u32le(b, 80, 0x200);
            break;
        }
        kvsim::put_u16le(b, 88, static_cast<uint16_t>(d.slots.size()));
        for (size_t i = 0; i < d.slots.size(); ++i)
            put_name(b, 124 + 32 * i, d.slots[i]);
    }
    return b;
}

constexpr uint16_t kSentinel = 251;  // ISDN_SETMM: a reply posting its own code

}  // namespace

// Words go low byte first: hdr(254, 0x6C07, 7, 1) gives 05 07 07 6C 07 00 FE 01.
Bytes hdr(uint8_t code, uint16_t word, uint16_t len, uint8_t ts, uint8_t ifc) {
    return {5,
            ifc,
            static_cast<uint8_t>(word),
            static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(len),
            static_cast<uint8_t>(len >> 8),
            code,
            ts};
}

Bytes sent_hdr(const kvfake::Message &m) { return Bytes(m.ctl->begin() + 164, m.ctl->begin() + 172); }

kvfake::Out answer(const kvfake::Message &m, uint8_t code, uint8_t b2, uint8_t b3, std::optional<Bytes> data) {
    uint16_t len = data ? static_cast<uint16_t>(data->size()) : 0;
    // The time slot byte is copied from the request, so the answer is addressed to the slot that
    // asked.
    Bytes h = hdr(code, static_cast<uint16_t>(b2 | b3 << 8), len, (*m.ctl)[171]);
    kvfake::Out o = kvfake::reply(m, 0x2002, h, data, -1);
    return o;
}

void IsdnFake::SetUp() {
    std::map<std::string, uint32_t> names;
    for (const FakeDev &d : kDevices)
        names[d.name] = d.handle;
    drv.bind_names(names);
    using kvfake::Message;
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_DEVINFO), [](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, info_block(m.handle()))};
    });
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_OPENCNT), [](const Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_OPENCNT, {}, kvfake::u32le(1))};
    });
    for (uint16_t id : {MC_EVTMASK, MC_UNBIND, MC_SENDEVT})
        drv.answer(Mt().type(MT_DRVCMD).id(id));
    // Matched but left without a reply.
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_IDLESTATE), [](const Message &) { return std::vector<kvfake::Out>{}; });
    // The reply bytes are read when the query arrives, so a test can change ifc_reply after SetUp.
    drv.on_message(Mt().type(MT_DRVCMD).id(0x200A), [this](const Message &m) {
        std::lock_guard<std::mutex> g(mu);
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x200A, {}, ifc_reply)};
    });
    drv.on_message(Mt().type(MT_FWCMD).id(0x2002).cmd(5), [this](const Message &m) {
        std::function<std::vector<kvfake::Out>(const Message &)> r;
        {
            // The responder is copied under the lock and called after its release; one that calls
            // respond itself would otherwise deadlock on mu.
            std::lock_guard<std::mutex> g(mu);
            auto it = responders.find((*m.ctl)[170]);
            if (it != responders.end())
                r = it->second;
        }
        return r ? r(m) : std::vector<kvfake::Out>{};
    });
    // Closing a line sends 244 and waits for its answer, so TearDown needs this rule even in tests
    // that never block a channel.
    respond_with(244, 244);
    respond_with(245, 245);
    isdn_init();
}

void IsdnFake::TearDown() {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        cc_Close(*it);
    lines.clear();
    cc_WorkingUnderUC(nullptr);
    // Drains what is still queued, so the next test does not read this one's events.
    while (kq_waitevt(0) != -1)
        _kq_remevt();
    drv.discard();
}

int IsdnFake::open_line(const char *name) {
    int ld = -1;
    // Only a successful open is recorded for TearDown; a test that closes its line itself calls
    // cc_Open directly instead.
    if (cc_Open(&ld, const_cast<char *>(name), 0) == 0)
        lines.push_back(ld);
    return ld;
}

void IsdnFake::respond(uint8_t code, std::function<std::vector<kvfake::Out>(const kvfake::Message &)> r) {
    std::lock_guard<std::mutex> g(mu);
    responders[code] = std::move(r);
}

void IsdnFake::respond_with(uint8_t code, uint8_t rcode, uint8_t b2, uint8_t b3, std::optional<Bytes> data) {
    // Captures by value because the rule outlives this call.
    respond(code, [=](const kvfake::Message &m) { return std::vector<kvfake::Out>{answer(m, rcode, b2, b3, data)}; });
}

std::vector<kvfake::Message> IsdnFake::isdn_sent(size_t n) {
    std::vector<kvfake::Message> out;
    // Polls for about 2 s at most and then returns what it has, possibly fewer than n, so callers
    // check the size. With n = 0 it is an immediate snapshot.
    for (int i = 0; i < 400; ++i) {
        out.clear();
        for (const auto &m : drv.history())
            if (m.ctl && m.ctl->size() > 171 && (*m.ctl)[164] == 5 && m.msg_type() == MT_FWCMD)
                out.push_back(m);
        if (out.size() >= n)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out;
}

void IsdnFake::to_stream(const Bytes &ctl, std::optional<Bytes> data) {
    // The library's stream on kvln: other nodes (the generic driver's) open
    // connections of their own.
    int conn = 0;
    // Runs to the end on purpose: the latest kvln message decides the connection.
    for (const auto &m : drv.history())
        if (m.node == "kvln")
            conn = m.conn;
    ASSERT_TRUE(drv.send(conn, kvfake::Out{ctl, std::move(data), 0}));
}

void IsdnFake::event(uint32_t handle, const Bytes &h, std::optional<Bytes> data, uint16_t errcode) {
    kvfake::Ctl c = kvfake::command(handle, MT_EVENT, 0x2002, 0, 1);
    c.reply_area(h);
    if (errcode)
        c.errcode(errcode);
    to_stream(c, std::move(data));
}

void IsdnFake::reply(uint32_t handle, const Bytes &h, std::optional<Bytes> data, uint16_t ident, uint16_t proto) {
    kvfake::Ctl c = kvfake::command(handle, MT_REPLY, ident, 0, proto);
    c.reply_area(h);
    to_stream(c, std::move(data));
}

std::vector<Seen> IsdnFake::events(uint32_t handle) {
    // Goes in behind the messages already injected, so reading up to its event collects theirs.
    reply(handle, hdr(kSentinel, 0, 0, 0));
    return kvrn::test::events_until(kSentinel);
}

}  // namespace itest

/*
 * Gives the call-command tests their two open lines and a view of what one command alone put on
 * the wire. SetUp() ends by setting mark_ to the length of the driver's history; isdn_since()
 * filters what came later, and sent() polls that by message code. A test sets the mark, scripts
 * the reply, runs the command and then reads the messages; a mark set after the command hides its
 * message.
 */
#include "calls.h"

#include "kql.h"

namespace itest {

void Calls::SetUp() {
    IsdnFake::SetUp();
    ld = open_line("tkiB1T1");
    ASSERT_GT(ld, 0);
    // The rotators outlive the table: start each test from the first CRN and id.
    is_get_infop(ld)->lc_callid_rotator = 0;
    is_get_infop(ld)->lc_crn_rotator = 0;
    bl = open_line("tkiB1");
    ASSERT_GT(bl, 0);
    drv.discard();
    mark();
}

void Calls::mark() { mark_ = drv.history().size(); }

std::vector<kvfake::Message> Calls::isdn_since() {
    std::vector<kvfake::Message> out;
    auto h = drv.history();
    for (size_t i = mark_; i < h.size(); ++i) {
        const auto &m = h[i];
        // More than 171 bytes means the 8-byte header at 164 to 171 is whole, so sent() can read
        // the code at 170 unchecked.
        if (m.ctl && m.ctl->size() > 171 && (*m.ctl)[164] == 5 && m.msg_type() == MT_FWCMD)
            out.push_back(m);
    }
    return out;
}

CRN Calls::placed() {
    // Counting first makes sent() wait for this call's own message when others already lie behind
    // the mark.
    size_t before = sent(4).size();
    CRN crn = 0;
    EXPECT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("1"), nullptr, 0, EV_ASYNC), 0);
    EXPECT_EQ(sent(4, before + 1).size(), before + 1);
    mark();
    return crn;
}

void Calls::echo(uint8_t code, uint8_t reply, std::optional<Bytes> data) {
    // Captured by value, as the responder runs after echo() has returned.
    respond(code, [=](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{answer(m, reply, (*m.ctl)[166], (*m.ctl)[167], data)};
    });
}

Bytes Calls::data_of(const kvfake::Message &m) { return m.data ? *m.data : Bytes{}; }

std::vector<uint16_t> Calls::entries(const kvfake::Message &m) {
    std::vector<uint16_t> out;
    for (int i = 0; i < m.nreplies(); ++i)
        out.push_back(m.reply_ident(i));
    return out;
}

std::vector<uint16_t> Calls::kinds(const kvfake::Message &m) {
    std::vector<uint16_t> out;
    for (int i = 0; i < m.nreplies(); ++i)
        out.push_back(m.reply_kind(i));
    return out;
}

std::vector<kvfake::Message> Calls::sent(uint8_t code, size_t at_least) {
    std::vector<kvfake::Message> out;
    // 400 tries 5 ms apart give the 2 s. With at_least 0 the first pass returns at once; a
    // shortfall is left for the caller to check.
    for (int i = 0; i < 400; ++i) {
        out.clear();
        for (const auto &m : isdn_since())
            if ((*m.ctl)[170] == code)
                out.push_back(m);
        if (out.size() >= at_least)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out;
}

kvfake::Out Calls::unsolicited(uint32_t h, const Bytes &hdr, std::optional<Bytes> data) {
    kvfake::Ctl c = kvfake::command(h, MT_EVENT, 0x2002, 0, 1);
    c.reply_area(hdr);
    return kvfake::Out{Bytes(c), std::move(data), 0};
}

}  // namespace itest

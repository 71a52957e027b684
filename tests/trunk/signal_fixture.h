// A time slot and its board opened against the scripted driver, which
// answers every device sub-command and parameter record; the tests state
// the messages a call sends as sub-command and parameter bytes.
#pragma once

#include <functional>
#include <cstring>
#include <ostream>

#include "trunk_fake.h"

#include "kql.h"

namespace ttest {

// One message as the tests state it.
struct Sent {
    uint8_t sub;  // 0: a parameter-information message
    Bytes params;  // bytes 165..169 (5 bytes), or the 8-byte record
    std::optional<Bytes> data = std::nullopt;
    bool operator==(const Sent &o) const { return sub == o.sub && params == o.params && data == o.data; }
};

inline std::ostream &operator<<(std::ostream &os, const Sent &s) {
    os << "{" << int(s.sub) << ": " << kvfake::to_hex(s.params);
    if (s.data)
        os << " data " << kvfake::to_hex(*s.data);
    return os << "}";
}

inline Sent parm(uint8_t id, uint8_t cmd, uint8_t flag, uint32_t value) {
    Bytes r = {id, cmd, flag, 0, 0, 0, 0, 0};
    kvsim::put_u32le(r, 4, value);
    return Sent{0, r};
}

inline Sent sub(uint8_t s, uint16_t word = 0) {
    return Sent{s, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), 0, 0, 0}};
}

struct CallRow {
    const char *what;
    std::function<int(int bd, int ts)> call;
    int rc;
    std::vector<Sent> sent;
    long lasterr = -1;  // -1: not checked
    bool board = false;  // the last error is the board's
};

// The board and its first time slot opened, the open's messages dropped
// from the history.
class OpenSlot : public TrunkFake {
protected:
    int bd = -1;
    int ts = -1;

    void SetUp() override {
        TrunkFake::SetUp();
        bd = open_board();
        opencount = 2;
        ts = open_slot();
        ASSERT_GT(bd, 0);
        ASSERT_GT(ts, 0);
        history(7);
    }
};

// The same, with every device sub-command and parameter record answered.
class Signal : public OpenSlot {
protected:
    Bytes answer_area = {};  // reply bytes r2..r5 of the next answers
    Bytes echo;  // a data part a test's rule answers with

    void SetUp() override {
        OpenSlot::SetUp();
        if (HasFatalFailure())
            return;
        drv.on_message(Mt().id(0x2002), [this](const kvfake::Message &m) {
            uint8_t s = (*m.ctl)[170];
            Bytes a = {2, 0, 0, 0, 0, 0, s, 0};
            for (size_t i = 0; i < answer_area.size(); ++i)
                a[2 + i] = answer_area[i];
            return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, a, std::nullopt, 0x200 + s)};
        });
        drv.on_message(Mt().id(0x2008), [](const kvfake::Message &m) {
            return std::vector<kvfake::Out>{kvfake::reply(m, 0x2008, {}, *m.data)};
        });
    }

    // Each row's call returns its result, sends exactly its messages and
    // leaves its last error.
    void check_rows(const std::vector<CallRow> &rows) {
        for (const CallRow &r : rows) {
            SCOPED_TRACE(r.what);
            int rc = 0;
            auto sent = sent_by([&] { return r.call(bd, ts); }, &rc);
            EXPECT_EQ(rc, r.rc);
            EXPECT_EQ(sent, r.sent);
            if (r.lasterr >= 0) {
                EXPECT_EQ(ATDV_LASTERR(r.board ? bd : ts), r.lasterr);
            }
        }
    }

    // The messages call sends; an asynchronous call's are awaited up to n.
    std::vector<Sent> sent_by(const std::function<int()> &call, int *rc, size_t n = 0) {
        size_t before = drv.history().size();
        *rc = call();
        std::vector<Sent> out;
        auto h = history(before + n);
        for (size_t i = before; i < h.size(); ++i) {
            const auto &m = h[i];
            if (m.ident() == 0x2008) {
                out.push_back(Sent{0, *m.data});
            } else if (m.ident() == 0x2002) {
                Sent s{(*m.ctl)[170], Bytes(m.ctl->begin() + 165, m.ctl->begin() + 170), m.data};
                out.push_back(s);
            }
        }
        return out;
    }
};

}  // namespace ttest

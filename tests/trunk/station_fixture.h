// A station board and one of its stations opened against the scripted
// driver: every station sub-command is answered with its completion unless
// a test installs its own answer; the driver's state of the station and the
// station's hook state are what the test sets.
#pragma once

#include "signal_fixture.h"

#include "lqi.h"

namespace ttest {

class Station : public Signal {
protected:
    uint16_t state = 1;  // the driver's state of the station: 1 idle
    uint8_t hook = 2;  // NTT_RETTSSG answer: 1 off-hook, 2 on-hook

    void SetUp() override {
        Signal::SetUp();
        drv.on_message(Mt().type(MT_DRVCMD).id(MC_CURSTATE), [this](const kvfake::Message &m) {
            Bytes data(8, 0);
            kvsim::put_u16le(data, 4, state);
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_CURSTATE, {}, data)};
        });
        answer_sub(25, [this](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 25, {hook})}; });
    }

    // Answers sub-command s with r (newest rule first).
    int answer_sub(uint8_t s, kvfake::Responder r, bool once = false) {
        kvfake::Match mm;
        mm.ident = 0x2002;
        mm.pred = [s](const kvfake::Message &m) { return m.ctl && m.ctl->size() > 170 && (*m.ctl)[170] == s; };
        return drv.on_message(mm, std::move(r), once);
    }

    // The completion of sub-command s: reply bytes r2.. and a data part.
    static kvfake::Out done(const kvfake::Message &m, uint8_t s, const Bytes &r = {},
                            std::optional<Bytes> data = std::nullopt, uint8_t lstat = 0, int match = -1) {
        Bytes a = {2, lstat, 0, 0, 0, 0, s, 0};
        for (size_t i = 0; i < r.size(); ++i)
            a[2 + i] = r[i];
        return kvfake::reply(m, 0x2002, a, std::move(data), match == -1 ? 0x200 + s : match);
    }

    // The idle-state messages the driver has seen since index from.
    size_t idle_messages(size_t from) {
        auto h = drv.history();
        size_t n = 0;
        for (size_t i = from; i < h.size(); ++i)
            if (h[i].ident() == MC_IDLESTATE)
                ++n;
        return n;
    }
};

}  // namespace ttest

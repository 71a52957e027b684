// The scripted channel of the tone-learning tests.
#include "study_fixture.h"

#include <thread>

namespace lmtest {

using kvfake::Message;
using kvfake::Out;

namespace {

// Must run on the thread that made the request, directly after it returns, because it reads
// whatever event is current at that moment.
Outcome outcome(int dev, int result) {
    return Outcome{result, ATDV_LASTERR(dev), kq_getevttype(), kq_getevtdev(), kq_getevtlen(), kq_getevterr()};
}

}  // namespace

void Study::SetUp() {
    ChannelFake::SetUp();
    // Template commands of the channel and the board: success, unless the
    // creation of the chosen template id is refused.
    auto answer = [this](const Message &m) {
        // The size test comes before the read at offset 14, where a creation carries its template
        // id as a two-byte word. refuse_create is loaded for each message, so a test can change it
        // after SetUp.
        bool refuse = m.cmd_byte(6) == 16 && m.data && m.data->size() >= 16 &&
            kvsim::get_u16le(*m.data, 14) == refuse_create.load();
        // A refusal is still a reply, with 1 instead of 0 in the area's second value, so the
        // library sees a failed command and not a silent board.
        return std::vector<Out>{kvfake::reply(m, 0, vtest::area(1, refuse ? 1 : 0, 0, 0, m.cmd_byte(6)))};
    };
    // Both handles are needed, since classification also sends a template to the board device.
    for (uint32_t h : {vtest::kChan, vtest::kBoard})
        drv.on_message(vtest::Mt().h(h).id(MC_BDMSG).cmd(1), answer);
}

void Study::TearDown() { ChannelFake::TearDown(); }

// The id travels in the reply area, the measurements in a 12-byte block of little-endian words
// whose last four bytes stay zero. A first frequency of 440, for example, is stored as B8 01.
void Study::report(uint16_t id, uint16_t f1, uint16_t f2, uint16_t on, uint16_t off, int times, uint32_t handle) {
    for (int i = 0; i < times; ++i) {
        kvfake::Ctl ctl = kvfake::command(handle, MT_EVENT, MC_CHCMD);
        ctl.reply_area(vtest::area(1, 0, id, 0, 21));
        Bytes info(12, 0);
        kvsim::put_u16le(info, 0, f1);
        kvsim::put_u16le(info, 2, f2);
        kvsim::put_u16le(info, 4, on);
        kvsim::put_u16le(info, 6, off);
        inject(ctl, info);
    }
}

// Reading continues at `seen`, so each call returns only newer commands. A test that sets `seen`
// to 0 gets the whole history again.
std::vector<ToneCmd> Study::tone_commands() {
    std::vector<ToneCmd> out;
    auto h = drv.history();
    for (; seen < h.size(); ++seen) {
        const Message &m = h[seen];
        if (m.ident() != MC_BDMSG || m.cmd_byte(6) < 16 || m.cmd_byte(6) > 18)
            continue;
        int sub = m.cmd_byte(6);
        // The id's place depends on the command: in the data block for a creation, in the control
        // block at offset 165 for an event setting. A deletion is recorded with id 0.
        int id = sub == 16 && m.data ? kvsim::get_u16le(*m.data, 14) : sub == 18 ? kvsim::get_u16le(*m.ctl, 165) : 0;
        int flags = sub == 18 ? m.ctl->at(167) : 0;
        out.push_back({sub, id, flags, m.data ? *m.data : Bytes{}});
    }
    return out;
}

// parm and cls are copied into the lambda, which is mutable because the library takes their
// addresses. desc, known and work are passed on as pointers and must outlive the returned future.
std::future<Outcome> Study::learn(LM_PARM parm, LM_DESC *desc, LM_DESC *known, unsigned short cls, TN_INFO *work) {
    int dev = ch;
    return std::async(std::launch::async, [=]() mutable {
        LM_AMP amp;
        lm_clramp(&amp);
        int r = lm_learntone(dev, &parm, &amp, &cls, known, desc, work, 0);
        return outcome(dev, r);
    });
}

// The class is written through the caller's pointer from the worker thread, so read it only after
// get() has returned.
std::future<Outcome> Study::classify(LM_PARM parm, unsigned short *cls) {
    int dev = ch;
    return std::async(std::launch::async, [=]() mutable {
        LM_AMP amp;
        lm_clramp(&amp);
        int r = lm_classify(dev, &parm, &amp, cls, 0);
        return outcome(dev, r);
    });
}

// The clear comes first because it would otherwise overwrite the tolerance type.
LM_PARM parm_with(unsigned short tolerance_type) {
    LM_PARM p;
    lm_clrparm(&p);
    p.lm_toltype = tolerance_type;
    return p;
}

}  // namespace lmtest

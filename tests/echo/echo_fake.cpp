// Pairing helper and trace reading of the echo-canceller tests.
#include "echo_fake.h"

#include <string>

namespace ectest {

// Brings a channel into the paired state and turns captured trace lines into bare texts. The
// pairing scripts one answer for each of the two re-arms, since the call commands the channel and
// then the csp, and takes in the messages of the open before discarding them, so that a later
// next_message sees only what the test itself causes.
int EchoFake::pair() {
    // Both re-arms answered once each.
    drv.on_message(
        vtest::Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(33),
        [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, 0, vtest::area(33))}; }, true);
    drv.on_message(
        vtest::Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(33),
        [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, 0, vtest::area(33))}; }, true);
    EXPECT_EQ(ec_rearm(ch), 0);
    history(vtest::kChannelOpenMessages + 2);
    drv.discard();
    return paired();
}

std::vector<std::string> EchoFake::trace_texts() const {
    std::vector<std::string> out;
    for (int i = 0; const char *l = TlgTestLine(i); ++i) {
        std::string s(l);
        // "module|dev|label|text"
        std::size_t p = s.find('|');
        // The first find stops at the first bar and these two steps reach the third, so
        // "m|1|x|a|b" yields "a|b". A line with fewer than three bars is returned whole.
        for (int k = 0; k < 2 && p != std::string::npos; ++k)
            p = s.find('|', p + 1);
        out.push_back(p == std::string::npos ? s : s.substr(p + 1));
    }
    return out;
}

}  // namespace ectest

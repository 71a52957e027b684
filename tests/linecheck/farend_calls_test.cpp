// linecheck answering and placing calls against the far end on tkiB2,
// through tmux: an incoming call answered at once with its numbers shown,
// the far end's clear dropped and released, and a call placed from the
// channel the incoming call made current.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "kvsim_control.h"
#include "lc_fixture.h"

namespace {

constexpr int kIfcB1 = 1;
constexpr int kDisconnect = 2, kRelease = 233, kSetup = 4;
constexpr int kNsiMessage = 211;  // message type 18 on the line
constexpr int kHoldRequest = 219;
constexpr int kTransit = 205;  // message type 20 on the line

bool row_is(const Screen &s, size_t r, const std::string &text) { return TmuxSession::at(s, r, 0).rfind(text, 0) == 0; }

class LinecheckFarEnd : public LinecheckConsole {
protected:
    bool wait_row(size_t r, const std::string &text) {
        Screen s;
        const bool ok = tmux_->wait_for([&](const Screen &x) { return row_is(x, r, text); }, &s);
        if (!ok)
            ADD_FAILURE() << "no \"" << text << "\" on row " << r << "; the screen:\n" << ::testing::PrintToString(s);
        return ok;
    }
    void choose(const std::string &n) {
        tmux_->type(n);
        tmux_->keys("Enter");
    }
    // DPNSS menu choice with the script file; true once the main menu is back.
    bool load_dpnss(const std::string &choice, const std::string &script) {
        choose("15");
        if (!wait_row(0, "MAIN MENU/DPNSS Menu."))
            return false;
        choose(choice);
        if (!tmux_->wait_for([](const Screen &x) { return TmuxSession::at(x, 18, 30).rfind("File name:", 0) == 0; }))
            return false;
        choose(script);
        tmux_->keys("Escape");
        return main_menu(nullptr);
    }
    // The far end calls line 5, which linecheck answers.
    void incoming_call() {
        FarEndClient &fe = farend();
        const std::string placed = fe.send("call 5 5551212 4000");
        EXPECT_TRUE(placed == "proceeding" || placed == "connected") << placed;
        EXPECT_TRUE(fe.await(5, "connected"));
    }
};

TEST_F(LinecheckFarEnd, AnIncomingCallIsAnsweredClearedAndACallPlacedBack) {
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    FarEndClient &fe = farend();
    incoming_call();
    ASSERT_TRUE(wait_row(20, "RX(B1C5): Call Incoming, ANI = 5551212, DNIS = 4000"));

    EXPECT_EQ(fe.send("clear 5"), "cleared");
    ASSERT_TRUE(wait_row(20, "TX(B1C5): send DEALLOC to FW"));
    EXPECT_TRUE(row_is(tmux_->screen(), 21, "RX(B1C5): received CALL CLEARED"));
    // The drop ("send DISC message to FW") went out before the release.
    const auto drops = isdn_commands(kIfcB1, kDisconnect, 5);
    const auto releases = isdn_commands(kIfcB1, kRelease, 5);
    EXPECT_EQ(drops.size(), 1u);
    EXPECT_EQ(releases.size(), 1u);

    // Line 5 is the current channel now: choice 6 calls from it.
    EXPECT_EQ(fe.send("wait 5"), "armed");
    tmux_->type("6");
    tmux_->keys("Enter");
    ASSERT_TRUE(wait_row(20, "TX(B1C5): send SETUP message to Network"));
    const std::string offer = fe.send("offered 5");
    EXPECT_EQ(offer.rfind("offered dnis=5550104477 ", 0), 0u) << offer;
    EXPECT_EQ(isdn_commands(kIfcB1, kSetup, 5).size(), 1u);
    tmux_->keys("Escape");
    EXPECT_EQ(tmux_->wait_exit(), 0);
}

// The hold's acknowledgement arrives as the reply to the request, which the
// library posts as the network's hold event: it completes the request.
TEST_F(LinecheckFarEnd, AHoldAcknowledgedMovesTheCallAndASecondHoldIsRefused) {
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    incoming_call();
    ASSERT_TRUE(wait_row(21, "RX(B1C5): received CONNECT ACK message from NETWORK"));
    choose("14");
    ASSERT_TRUE(wait_row(0, "MAIN MENU/Hold Retrieve Call Menu."));
    choose("1");
    Screen s;
    ASSERT_TRUE(tmux_->wait_for(
        [](const Screen &x) {
            return TmuxSession::at(x, 21, 0).rfind("RX(B1C5): HoldCallCmp Response received CRN=", 0) == 0;
        },
        &s))
        << ::testing::PrintToString(s);
    const std::string shown = TmuxSession::at(s, 21, 44);
    const std::string crn = shown.substr(0, shown.find(' '));
    // The call is held now: a second hold has nothing active to hold, and
    // no request goes out ("Call(5) on hold failure ...").
    EXPECT_EQ(isdn_commands(kIfcB1, kHoldRequest, 5).size(), 1u);
    choose("1");
    ::usleep(500000);
    EXPECT_EQ(isdn_commands(kIfcB1, kHoldRequest, 5).size(), 1u);
    EXPECT_FALSE(has_row(s, "HoldCall Request received")) << "our own hold is no request of the network";
    EXPECT_FALSE(has_row(s, "cc_HoldRej"));
    // Retrieved, the call is active again.
    choose("2");
    ASSERT_TRUE(tmux_->wait_for(
        [&](const Screen &x) {
            return TmuxSession::at(x, 21, 0).rfind("RX(B1C5): RetrieveCallCmp Response received CRN=" + crn, 0) == 0;
        },
        &s))
        << ::testing::PrintToString(s);
    tmux_->keys("Escape");
    ASSERT_TRUE(main_menu(nullptr));
    tmux_->keys("Escape");
    EXPECT_EQ(tmux_->wait_exit(), 0);
}

TEST_F(LinecheckFarEnd, AnInboundVirtualCallsBlockGoesOutOnceWithTheNextAnswer) {
    const std::string script = dir_ + "/virtual.txt";
    std::ofstream(script) << "3 0x01 0x02 0x03\n";
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    ASSERT_TRUE(load_dpnss("5", script));

    incoming_call();
    ASSERT_TRUE(wait_row(20, "TX(B1C5): cc_SndMsg_NSI O.K."));
    std::vector<std::string> sent;
    ASSERT_TRUE(tmux_->wait_for([&](const Screen &) {
        sent = isdn_commands(kIfcB1, kNsiMessage, 5);
        return sent.size() == 1;
    })) << journal();
    EXPECT_EQ(sent[0].substr(sent[0].size() - 8), "03010203") << sent[0];

    // The next call gets no block.
    EXPECT_EQ(farend().send("clear 5"), "cleared");
    ASSERT_TRUE(wait_row(20, "TX(B1C5): send DEALLOC to FW"));
    incoming_call();
    ASSERT_TRUE(wait_row(21, "RX(B1C5): received CONNECT ACK message from NETWORK"));
    EXPECT_EQ(isdn_commands(kIfcB1, kNsiMessage, 5).size(), 1u);
    tmux_->keys("Escape");
    EXPECT_EQ(tmux_->wait_exit(), 0);
}

// The call id of the (first) call kvsim keeps for line, "" when none.
std::string call_id(const std::string &line) {
    const std::string r = kvsim::control("isdncalls " + line);
    const size_t at = r.find("calls=");
    if (at == std::string::npos || r.compare(at + 6, 1, "-") == 0)
        return "";
    return r.substr(at + 6, r.find(':', at) - at - 6);
}

// Transfer test: the held call's acknowledgement places the second call on
// the next line, and a transit message carrying element 0x5D is relayed to
// it, but only a block within 260 bytes.
TEST_F(LinecheckFarEnd, TheTransferTestRelaysTransitBlocksWithin260Bytes) {
    const std::string script = dir_ + "/transfer.txt";
    std::ofstream(script) << "2 0x01 0x02\n2 0x03 0x04\n";  // the transfer file holds two blocks
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    ASSERT_TRUE(load_dpnss("69", script));

    incoming_call();
    ASSERT_TRUE(wait_row(21, "RX(B1C5): received CONNECT ACK message from NETWORK"));
    EXPECT_EQ(farend().send("wait 6"), "armed");
    choose("14");
    ASSERT_TRUE(wait_row(0, "MAIN MENU/Hold Retrieve Call Menu."));
    choose("1");
    ASSERT_TRUE(tmux_->wait_for([&](const Screen &) { return isdn_commands(kIfcB1, kSetup, 6).size() == 1; }))
        << journal();
    const std::string second = farend().send("offered 6");
    EXPECT_EQ(second.rfind("offered dnis=5550188 ", 0), 0u) << second;
    tmux_->keys("Escape");
    ASSERT_TRUE(main_menu(nullptr));

    const std::string id = call_id("tkiB1T5");
    ASSERT_FALSE(id.empty());
    const std::string small = "5D020102"
                              "1C0100";  // no counted elements, then the raw ones
    ASSERT_EQ(kvsim::control("isdnmsg tkiB1T5 " + std::to_string(kTransit) + " 0x" + id + " 00" + small), "ok 1");
    std::vector<std::string> relayed;
    ASSERT_TRUE(tmux_->wait_for([&](const Screen &) {
        relayed = isdn_commands(kIfcB1, kTransit, 6);
        return relayed.size() == 1;
    })) << journal();
    EXPECT_NE(relayed[0].find(small), std::string::npos) << relayed[0];

    std::string big = "5D020102";
    while (big.size() < 2 * 270)
        big += "1C0100";
    big.resize(2 * 270);
    ASSERT_EQ(kvsim::control("isdnmsg tkiB1T5 " + std::to_string(kTransit) + " 0x" + id + " 00" + big), "ok 1");
    // Its dump (83 of its bytes) runs on into row 24, past the short one's.
    Screen shown;
    ASSERT_TRUE(tmux_->wait_for(
        [](const Screen &x) {
            return TmuxSession::at(x, 23, 20).rfind(" IE: 5D 02 01 02 1C 01 00", 0) == 0 &&
                TmuxSession::at(x, 24, 0).find("1C 01 00") != std::string::npos;
        },
        &shown, std::chrono::seconds(15)))
        << ::testing::PrintToString(shown);
    ::usleep(300000);
    EXPECT_EQ(isdn_commands(kIfcB1, kTransit, 6).size(), 1u) << "a block past 260 bytes is not relayed";
    tmux_->keys("Escape");
    EXPECT_EQ(tmux_->wait_exit(), 0);
}

}  // namespace

// Caller ID against the scripted driver: the read-parameter command, the
// answers for numbers, out-of-area and private callers and no data, the
// whole message of type 256, a negative count, and a busy channel reported
// through the trace and no file.
#include <sys/stat.h>

#include "chan_fixture.h"
#include "tlg.h"

namespace vtest {
namespace {

// Runs the caller ID calls on a second thread while the test plays the driver: it answers the
// channel state query first, then the read command. The state decides the path, since an idle
// channel goes on to the read and a playing one is refused as busy. read() wraps the idle path and
// returns the call's result, and the tests compare the buffer, the last error and the messages
// sent.
class CallId : public ChanCtl {
protected:
    // Runs vc_gtextcallid(infotype) answered with a count byte and bytes.
    int read(int infotype, int8_t n, const std::string &bytes, unsigned char *buf) {
        auto fut = run([&] { return vc_gtextcallid(ch, infotype, buf); });
        answer_state(drv, CS_IDLE);
        auto m = drv.expect_message();
        // Without a message there is nothing to answer, so the call's own result goes back and the
        // test's checks report it.
        if (!m)
            return fut.get();
        // The command's data is two 16-bit numbers, low byte first: 0x1001 and then the type. Type
        // 256 gives the bytes 01 10 00 01.
        Bytes data = kvfake::u16le(0x1001);
        Bytes t = kvfake::u16le(static_cast<uint16_t>(infotype));
        data.insert(data.end(), t.begin(), t.end());
        expect_shape(*m, {MT_FWCMD, MC_CHCMD, 1, 1, {{RL_KIND, 0x13, 0}}, {{164, 24}, {165, 1}}, data}, "read");
        // The answer has four zero bytes, the signed count at byte 4 and the text from byte 5. The
        // count is given apart from the text, so a test can send -3 along with five characters.
        Bytes answer(5 + bytes.size(), 0);
        answer[4] = static_cast<uint8_t>(n);
        std::copy(bytes.begin(), bytes.end(), answer.begin() + 5);
        drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(19), answer));
        return fut.get();
    }
};

TEST_F(CallId, AnswersAreClassified) {
    // The one-letter refusals return -1 but still store the letter. A whole message gets a length
    // byte after its first byte: 0x80 and nine digits become 0x80, 0x09, the digits and a NUL, 12
    // bytes in all. The literals are split because a hex escape would otherwise swallow the digits
    // after it.
    struct Case {
        const char *what;
        int infotype;
        int8_t n;
        std::string bytes;
        int result, lasterr;
        std::string out;  // with its NUL
    } cases[] = {
        {"ten digits", CLIDINFO_CALLID, 10, "5551234567", 0, 0, std::string("5551234567", 11)},
        {"out of area", CLIDINFO_CALLID, 1, "o", -1, EVC_CLIDOOA, std::string("o", 2)},
        {"out of area, upper case", CLIDINFO_CALLID, 1, "O", -1, EVC_CLIDOOA, std::string("O", 2)},
        {"private", CLIDINFO_CALLID, 1, "P", -1, EVC_CLIDBLK, std::string("P", 2)},
        {"private, lower case", CLIDINFO_CALLID, 1, "p", -1, EVC_CLIDBLK, std::string("p", 2)},
        {"another letter", CLIDINFO_CALLID, 1, "x", 0, 0, std::string("x", 2)},
        {"whole message", CLIDINFO_GENERAL, 10,
         "\x80"
         "123456789",
         0, 0,
         std::string("\x80\x09"
                     "123456789",
                     12)},
        {"whole message, one letter", CLIDINFO_GENERAL, 1, "P", 0, 0, std::string("P\0", 3)},
        {"another type", 7, 2, "ab", 0, 0, std::string("ab", 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char buf[64];
        // The filler shows where writing stopped; the byte just after the expected text must still
        // be '#'.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(read(c.infotype, c.n, c.bytes, buf), c.result);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), c.out.size()), c.out);
        EXPECT_EQ(buf[c.out.size()], '#') << "nothing past the NUL";
    }
}

TEST_F(CallId, NoDataOrANegativeCountLeavesTheBuffer) {
    // The text "12345" is sent in both cases, so an untouched buffer shows that the count decides
    // and not the bytes present.
    for (int8_t n : {int8_t(0), int8_t(-3)}) {
        SCOPED_TRACE(n);
        unsigned char buf[8];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(read(CLIDINFO_CALLID, n, "12345", buf), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_CLIDINFO);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 8), "########");
    }
}

TEST_F(CallId, BusyChannelIsTracedAndWritesNoFile) {
    struct stat st;
    // The log may be left over from another run, so its absence is checked later only if it was
    // absent at the start.
    bool existed = ::stat("/tmp/libvcxx.log", &st) == 0;
    TlgTestCapture(1);
    TlgTestClear();
    unsigned char buf[8] = {};
    auto fut = run([&] { return vc_gtextcallid(ch, CLIDINFO_CALLID, buf); });
    // This is the state query's answer; with CS_PLAY the call ends here and never reaches the read
    // command.
    answer_state(drv, CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    bool traced = false;
    for (int i = 0; i < TlgTestLineCount(); ++i) {
        std::string l = TlgTestLine(i);
        if (l.find("1:vc_gtextcallid: state = EVC_BUSY;") != std::string::npos && l.find("Error") != std::string::npos)
            traced = true;
    }
    TlgTestCapture(0);
    EXPECT_TRUE(traced);
    if (!existed) {
        EXPECT_NE(::stat("/tmp/libvcxx.log", &st), 0) << "no log file is created";
    }
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(50))) << "no command is sent";
}

TEST_F(CallId, WaitWithoutCallerIdDataDoesNotAskTheBoard) {
    // Takes the command and gives no reply, which leaves the call waiting for the event injected
    // below.
    drv.on_message(Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(5),
                   [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_RINGCNT), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_RINGCNT, {}, Bytes(8, 0))};
    });
    unsigned char buf[8] = {};
    auto fut = run([&] { return vc_wtcallid(ch, 1, -1, buf); });
    // The event must come after the call's four messages, and the short pause gives the call time
    // to start waiting.
    sent(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kvfake::Ctl c = kvfake::command(kChan, MT_EVENT, MC_CHCMD);
    c.reply_area(area(6, 0, 2, 0x0100));  // rings, report bit 0 clear
    inject(c);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_CLIDINFO);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(50))) << "the board is not asked";
}

}  // namespace
}  // namespace vtest

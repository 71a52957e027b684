// The reply printers: the exact texts vc_decode and the pr_ functions write
// on standard output for a table of replies, and the dumps, which write
// trace lines only.
#include <gtest/gtest.h>

#include <string>

#include "tlg.h"
#include "vcxx_chan.h"
#include "vcxx_internal.h"

namespace {

struct Reply {
    unsigned char b[32] = {};
    // Packs the 16-bit values low byte first, whatever the host's byte order: a count of 300
    // (0x012C) becomes 0x2C in byte 4 and 0x01 in byte 5. Bytes 8 to 31 stay zero.
    Reply(unsigned char cmd, unsigned char lstat, unsigned short data, unsigned short bcnt = 0,
          unsigned short data2 = 0) {
        b[0] = cmd;
        b[1] = lstat;
        b[2] = data & 0xFF;
        b[3] = data >> 8;
        b[4] = bcnt & 0xFF;
        b[5] = bcnt >> 8;
        b[6] = data2 & 0xFF;
        b[7] = data2 >> 8;
    }
};

std::string decoded(const Reply &r) {
    testing::internal::CaptureStdout();
    vc_decode(r.b);
    return testing::internal::GetCapturedStdout();
}

// The text for a line status of 0. Each set bit swaps one word: 0x80 turns SIG_PRESENT into
// SIL_DET, 0x08 turns HOOK_OFF into HOOK_ON, and 0x7C changes the five words after the first.
const std::string kQuiet = "line status= SIG_PRESENT NO_DTMF LC_ON RING_ON HOOK_OFF NO_AUD_RINGBACK\n";

TEST(Decode, RepliesPrintTheirTexts) {
    // Reasons are a bit mask printed from the lowest bit up with nothing between the texts. 0x120
    // has bits 5 and 8 set and gives TIME OUT directly followed by STOPPED BY COMMAND; 0xFFF gives
    // all twelve. An empty kv_cmd= has two forms: command 99 stops there, while 16 still prints
    // its status, data and reasons. The digit reply ends without a newline.
    struct Case {
        const char *what;
        Reply r;
        std::string out;
    } cases[] = {
        {"call status, silence, rings", Reply(6, 0x80, 2),
         "kv_cmd=KV_CST\nline status= SIL_DET NO_DTMF LC_ON RING_ON HOOK_OFF NO_AUD_RINGBACK\ntransition= RINGS "
         "RCVD\n"},
        {"play done, two reasons", Reply(7, 0, 0x1A, 300, 0x120),
         "kv_cmd=KV_PLAYCMPLT\n" + kQuiet + "kv_data = 1a\nBytes in buf= 300\nreason= TIME OUTSTOPPED BY COMMAND\n"},
        {"error naming the play", Reply(9, 0, 0x0107), "kv_cmd=KV_ERROR\n" + kQuiet + "kv_data=KV_PLAYCMPLT\n"},
        {"digit", Reply(0, 0x7C, 0x35, 5, 0xAB),
         "kv_cmd=KV_DIGITRDY\nline status= SIG_PRESENT DTMF_DET LC_OFF RING_OFF HOOK_ON AUD_RINGBACK\n"
         "rcvd digit=35tone length=5kv_data2=ab"},
        {"unknown command", Reply(99, 0xFF, 1), "kv_cmd=\n"},
        {"buffer count", Reply(21, 0, 0, 12), "kv_cmd=KV_RPTBUF\nbuffer count=12\n"},
        {"hook done", Reply(48, 0x08, 0),
         "kv_cmd=KV_OFFHOOKC\n" +
             std::string("line status= SIG_PRESENT NO_DTMF "
                         "LC_ON RING_ON HOOK_ON NO_AUD_RINGBACK\n")},
        {"record without a text of its own", Reply(16, 0, 0, 0, 0xFFF),
         "kv_cmd=\n" + kQuiet +
             "kv_data = 0\nBytes in buf= 0\nreason= N DTMF RCVDCONT SILENCECONT NON SILENCELC DROPINTER DIGIT DELAY "
             "EXCEEDEDTIME OUTRCVD DTMF DIGIT TERMINATIONPATTERN MATCH DETECTEDSTOPPED BY COMMANDCOUNT REACHEDOLD "
             "USER STOPOLD DTMF TERMINATION\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decoded(c.r), c.out);
    }
}

TEST(Decode, PrintersOnTheirOwn) {
    // The three command printers take the same kind of number but differ in prefix: pr_cmd writes
    // the bare name, pr_cmdtype puts kv_cmd= before it and pr_errcmd kv_data=. Numbers without a
    // text still end their line.
    struct Case {
        const char *what;
        void (*fn)();
        std::string out;
    } cases[] = {
        {"transition without a text", [] { pr_transit(99); }, "transition= \n"},
        {"every transition text", [] { pr_transit(12); }, "transition= CALL ANALYSIS STOPPED\n"},
        {"no reason", [] { pr_reason(0); }, "reason= \n"},
        {"command 5", [] { pr_cmd(5); }, "KV_DIAL\n"},
        {"command type", [] { pr_cmdtype(49); }, "kv_cmd=KV_ONHOOKC\n"},
        {"failed command", [] { pr_errcmd(23); }, "kv_data=KV_WINK\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        c.fn();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
}

TEST(Dumps, WriteTraceLinesOnly) {
    unsigned char ctl[VC_CMDBUF_SZ] = {};
    ctl[8] = 6;
    // Bytes 120 and 121 are read low byte first, so 0x02 and 0x20 must appear in the trace as
    // 0x2002.
    ctl[120] = 0x02;
    ctl[121] = 0x20;
    // Twenty bytes are more than one dump row holds: the trace shows sixteen on the first row and
    // the last four, 10 to 13 in hex, on a second.
    unsigned char data[20];
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<unsigned char>(i);
    TlgTestCapture(1);
    // Emptied after capture is switched on, so that the search below sees lines of these dumps
    // alone.
    TlgTestClear();
    testing::internal::CaptureStdout();
    dump_gn_drvhdr(ctl);
    dump_vc_cmd(ctl + 164);
    dump_vc_reply(ctl + 172);
    dump_datab(data, 20);
    // A null pointer with a nonzero length must return without reading, and like the others print
    // nothing on standard output.
    dump_datab(nullptr, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string all;
    for (int i = 0; i < TlgTestLineCount(); ++i)
        all += std::string(TlgTestLine(i)) + "\n";
    // Switched off once the lines have been copied into the string, so later tests don't go on
    // collecting them.
    TlgTestCapture(0);
    EXPECT_NE(all.find("dump_gn_drvhdr() Enter"), std::string::npos) << all;
    EXPECT_NE(all.find("fw_msg_ident: 0x2002"), std::string::npos) << all;
    EXPECT_NE(all.find("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"), std::string::npos) << all;
    EXPECT_NE(all.find("10 11 12 13"), std::string::npos) << all;
    EXPECT_NE(all.find("dump_datab() Return"), std::string::npos) << all;
}

}  // namespace

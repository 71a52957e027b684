// Printers of a firmware reply on standard output: its command, its
// line-status bits and, by command, the transition, the termination reasons,
// the digit or the failed command, each in the library's own texts.
#include <cstdio>

#include "kvnames.h"

#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

using kvrn::NameRow;

// Reply commands, in the order of pr_cmd's slots.
const NameRow kCmds[] = {
    {7, "KV_PLAYCMPLT"}, {8, "KV_RECORD"},    {9, "KV_ERROR"},    {6, "KV_CST"},
    {12, "KV_ACK"},      {11, "KV_COMTEST"},  {0, "KV_DIGITRDY"}, {21, "KV_RPTBUF"},
    {23, "KV_WINK"},     {48, "KV_OFFHOOKC"}, {49, "KV_ONHOOKC"}, {5, "KV_DIAL"},
};

// Each bit has a text for both of its states, so a status always prints one word per row.
struct LstatBit {
    unsigned bit;
    const char *set, *clear;
};
// A status of 0x28 has bits 0x20 and 0x08 set and prints SIG_PRESENT NO_DTMF LC_OFF RING_ON
// HOOK_ON NO_AUD_RINGBACK. The two lowest bits have no row and are not shown.
const LstatBit kLstat[] = {
    {0x80, "SIL_DET", "SIG_PRESENT"}, {0x40, "DTMF_DET", "NO_DTMF"}, {0x20, "LC_OFF", "LC_ON"},
    {0x10, "RING_OFF", "RING_ON"},    {0x08, "HOOK_ON", "HOOK_OFF"}, {0x04, "AUD_RINGBACK", "NO_AUD_RINGBACK"},
};

// Termination reasons in ascending bit order.
const NameRow kReasons[] = {
    {0x1, "N DTMF RCVD"},
    {0x2, "CONT SILENCE"},
    {0x4, "CONT NON SILENCE"},
    {0x8, "LC DROP"},
    {0x10, "INTER DIGIT DELAY EXCEEDED"},
    {0x20, "TIME OUT"},
    {0x40, "RCVD DTMF DIGIT TERMINATION"},
    {0x80, "PATTERN MATCH DETECTED"},
    {0x100, "STOPPED BY COMMAND"},
    {0x200, "COUNT REACHED"},
    {0x400, "OLD USER STOP"},
    {0x800, "OLD DTMF TERMINATION"},
};

// These keys are whole codes compared for equality, not bits as in kReasons: 3 means LC OFF and
// not a mix of 1 and 2.
const NameRow kTransits[] = {
    {1, "OFF_HOOK"},
    {6, "ON_HOOK"},
    {2, "RINGS RCVD"},
    {14, "WINK RCVD"},
    {3, "LC OFF"},
    {13, "LC ON"},
    {4, "SILENCE OFF"},
    {5, "SILENCE ON"},
    {7, "LINE BUSY"},
    {8, "NO ANSWER"},
    {9, "NO RING BACK"},
    {10, "CALL CONNECTED"},
    {11, "OPERATOR INTERCEPTED"},
    {12, "CALL ANALYSIS STOPPED"},
};

// The text of every row whose code equals value, run together in row order.
template <std::size_t N> void print_equal(const NameRow (&rows)[N], unsigned value) {
    // The loop does not stop at a match, and a value without a row prints nothing.
    for (const NameRow &r : rows)
        if (static_cast<unsigned>(r.key) == value)
            std::fputs(r.value, stdout);
}

// The printers have no device and no result, so their trace lines carry 0 for both.
void enter(const char *fn) { vcx::tr_enter(0, fn); }
void leave(const char *fn) { vcx::tr_exit(0, fn, 0); }

}  // namespace

extern "C" {

// Ends the output line itself, which pr_cmdtype and pr_errcmd count on after writing their label.
// A code without a row, such as 16, leaves just the newline.
void pr_cmd(unsigned char cmd) {
    enter("pr_cmd");
    print_equal(kCmds, cmd);
    std::fputs("\n", stdout);
    leave("pr_cmd");
}

void pr_cmdtype(unsigned char cmd) {
    enter("pr_cmdtype");
    std::fputs("kv_cmd=", stdout);
    pr_cmd(cmd);
    leave("pr_cmdtype");
}

// Same name table as pr_cmdtype, but under the label of the data field, because an error reply
// carries the failed command there.
void pr_errcmd(unsigned char cmd) {
    enter("pr_errcmd");
    std::fputs("kv_data=", stdout);
    pr_cmd(cmd);
    leave("pr_errcmd");
}

void pr_lstat(unsigned char lstat) {
    enter("pr_lstat");
    std::fputs("line status=", stdout);
    for (const LstatBit &b : kLstat)
        std::printf(" %s", (lstat & b.bit) ? b.set : b.clear);
    std::fputs("\n", stdout);
    leave("pr_lstat");
}

// Tests bits, so several reasons can print for one reply: 0x28 gives LC DROP followed by TIME OUT.
// With no known bit set, only the label appears.
void pr_reason(unsigned short data2) {
    enter("pr_reason");
    std::fputs("reason= ", stdout);
    for (const NameRow &r : kReasons)
        if (data2 & static_cast<unsigned>(r.key))
            std::fputs(r.value, stdout);
    std::fputs("\n", stdout);
    leave("pr_reason");
}

void pr_transit(unsigned short data) {
    enter("pr_transit");
    std::fputs("transition= ", stdout);
    print_equal(kTransits, data);
    std::fputs("\n", stdout);
    leave("pr_transit");
}

// Takes the start of the reply block, not of the whole message. A null pointer leaves only the
// trace pair.
void vc_decode(const void *rp) {
    enter("vc_decode");
    if (!rp) {
        leave("vc_decode");
        return;
    }
    const unsigned char *p = static_cast<const unsigned char *>(rp);
    unsigned cmd = p[KVR_CMD];
    unsigned char lstat = p[KVR_LSTAT];
    // All fields are read before the command is looked at, so the block must be readable up to and
    // including the KVR_TERM word even for commands that print none of them. The words are
    // little-endian, whatever the host's order.
    unsigned data = vcx::get_u16le(p, KVR_DATA);
    unsigned bcnt = vcx::get_u16le(p, KVR_BCNT);
    unsigned data2 = vcx::get_u16le(p, KVR_TERM);
    pr_cmdtype(static_cast<unsigned char>(cmd));
    // The command line is already out at this point; a command without a case adds nothing to it.
    switch (cmd) {
    case 0:
        pr_lstat(lstat);
        std::printf("rcvd digit=%x", data);
        std::printf("tone length=%d", static_cast<int>(bcnt));
        std::printf("kv_data2=%x", data2);
        break;
    case 5:
    case 11:
    case 12:
    case 23:
    case 48:
    case 49: pr_lstat(lstat); break;
    case 6:
        pr_lstat(lstat);
        pr_transit(static_cast<unsigned short>(data));
        break;
    case 7:
    case 8:
    case 16:
    case 50:
        pr_lstat(lstat);
        std::printf("kv_data = %x\n", data);
        std::printf("Bytes in buf= %d\n", static_cast<int>(bcnt));
        pr_reason(static_cast<unsigned short>(data2));
        break;
    case 9:
        pr_lstat(lstat);
        // The failed command is the low byte of the data word: 0x0105 gives 5, printed as KV_DIAL.
        pr_errcmd(static_cast<unsigned char>(data & 0xFF));
        break;
    // The one handled command that prints no line status, only the count.
    case 21: std::printf("buffer count=%d\n", static_cast<int>(bcnt)); break;
    default: break;
    }
    leave("vc_decode");
}
}

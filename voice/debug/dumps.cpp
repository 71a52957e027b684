// Dumps of driver messages through the trace facility: the header of every
// message the retriever reads, the firmware command and reply blocks of
// board messages and events, and any data block. They write trace lines only.
#include <cstdio>

#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

constexpr int kHexPerLine = 16;

// n must not exceed kHexPerLine. A byte takes three characters, two digits and a space, so 16
// bytes fill 48 of the 49 and leave room for the terminator. Beyond that k would pass the end of
// text and the size left would wrap round to a huge value.
void hex_line(const char *what, const unsigned char *p, int n) {
    char text[3 * kHexPerLine + 1] = {};
    int k = 0;
    for (int i = 0; i < n; ++i)
        k += std::snprintf(text + k, sizeof text - static_cast<std::size_t>(k), "%02x ", p[i]);
    vcx::tr_info(0, "%s %s", what, text);
}

}  // namespace

extern "C" {

// Reads the fields one by one at their byte offsets, so hdr needs no alignment. Null leaves only
// the entry and exit lines.
void dump_gn_drvhdr(const void *hdr) {
    vcx::tr_enter(0, "dump_gn_drvhdr");
    if (hdr) {
        const unsigned char *p = static_cast<const unsigned char *>(hdr);
        vcx::tr_info(0,
                     "handle: %u, cm_msg_type: %u, cm_nreplies: %u, fw_protocol: %u, fw_msg_ident: 0x%x, "
                     "fw_errcode: %u",
                     vcx::get_u32le(p, KVD_HANDLE), vcx::get_u16le(p, KVD_MSGTYPE), vcx::get_u16le(p, KVD_NREPLIES),
                     vcx::get_u16le(p, KVD_FWPROTO), vcx::get_u16le(p, KVD_FWIDENT), vcx::get_u16le(p, KVD_FWERR));
    }
    vcx::tr_exit(0, "dump_gn_drvhdr", 0);
}

void dump_vc_cmd(const void *cmdp) {
    vcx::tr_enter(0, "dump_vc_cmd");
    if (cmdp)
        hex_line("cmd:", static_cast<const unsigned char *>(cmdp), 8);
    vcx::tr_exit(0, "dump_vc_cmd", 0);
}

// Shows the same fields that vc_decode prints, but as raw numbers on a trace line.
void dump_vc_reply(const void *rp) {
    vcx::tr_enter(0, "dump_vc_reply");
    if (rp) {
        const unsigned char *p = static_cast<const unsigned char *>(rp);
        vcx::tr_info(0, "kv_cmd: %u, kv_lstat: 0x%x, kv_data: 0x%x, kv_bcnt: %u, kv_data2: 0x%x", p[KVR_CMD],
                     p[KVR_LSTAT], vcx::get_u16le(p, KVR_DATA), vcx::get_u16le(p, KVR_BCNT),
                     vcx::get_u16le(p, KVR_TERM));
    }
    vcx::tr_exit(0, "dump_vc_reply", 0);
}

void dump_datab(const void *ptr, int len) {
    vcx::tr_enter(0, "dump_datab");
    const unsigned char *p = static_cast<const unsigned char *>(ptr);
    // A block of 40 bytes gives lines of 16, 16 and 8. A null pointer or a length of 0 or less
    // gives none.
    for (int off = 0; p && off < len; off += kHexPerLine)
        hex_line("data:", p + off, len - off < kHexPerLine ? len - off : kHexPerLine);
    vcx::tr_exit(0, "dump_datab", 0);
}
}

namespace vcx {
void dbg_header(const unsigned char *ctl) { dump_gn_drvhdr(ctl); }
// ctl must be a real control part that reaches past both blocks: once an offset is added, the null
// tests of the two dumps can no longer catch a null ctl. Both blocks are dumped, whichever of them
// the message uses.
void dbg_fwblock(const unsigned char *ctl) {
    dump_vc_cmd(ctl + KVD_CMD);
    dump_vc_reply(ctl + KVD_RPY);
}
}  // namespace vcx

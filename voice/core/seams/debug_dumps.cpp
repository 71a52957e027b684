// Driver-message dump hooks that the retriever calls for every message; the
// debug printers fill them. Until then they write nothing.
#include "../vc_core.h"

extern "C" {
void dump_gn_drvhdr(const void *hdr) { (void)hdr; }
void dump_vc_cmd(const void *cmdp) { (void)cmdp; }
void dump_vc_reply(const void *rp) { (void)rp; }
}

namespace vcx {
void dbg_header(const unsigned char *ctl) { dump_gn_drvhdr(ctl); }
void dbg_fwblock(const unsigned char *ctl) {
    dump_vc_cmd(ctl + KVD_CMD);
    dump_vc_reply(ctl + KVD_RPY);
}
}  // namespace vcx

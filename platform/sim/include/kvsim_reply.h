// The driver's reply rule, shared by kvsim and the test fake.
#ifndef KVRN_SIM_REPLY_H
#define KVRN_SIM_REPLY_H

#include "kvsim_board.h"

namespace kvsim {

// cmd's control part turned into its answer: type 6 (MT_REPLY), fw_errcode 0,
// fw_msg_ident = ident (0 keeps the command's), the header and the eight
// command bytes 164..171 as sent, bit 0x01 set in the kind of the first
// reply-list entry whose identifier is match_id, and reply_area at 172.
// match_id -1: the first byte of reply_area (the firmware reply's kv_cmd) for
// a firmware command with a reply area, else the answer's fw_msg_ident.
Bytes build_reply(const Msg &cmd, uint16_t ident, const Bytes &reply_area, int match_id);

// cmd's control part with fw_errcode = code, type left as sent.
Bytes build_error(const Msg &cmd, uint16_t code);

}  // namespace kvsim

#endif

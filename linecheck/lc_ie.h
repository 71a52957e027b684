// Reading what the network sends: the search of an element block, the hex
// dumps of blocks shown on the status rows, and the fields of the board
// events' data, each read only as far as the bytes given go.
#pragma once

#include <cclib.h>

#include <cstddef>

inline constexpr int kIeBytesMax = 260;  // element bytes a block may carry
inline constexpr int kDumpBytesMax = 83;  // bytes a dump shows
inline constexpr size_t kDumpTextSize = 256;  // a dump's text: 255 characters and a zero

// The element bytes of blk that may be read: its length, 0 when negative,
// at most the block's capacity.
int ie_length(const IE_BLK &blk);
// True when blk's length lies within 0 and 260, so that it may be relayed.
bool ie_relayable(const IE_BLK &blk);

// A dump into text (kDumpTextSize bytes): head, then fmt (one "%02X" form)
// for each of the first n bytes, at most 83 and never past the text's end.
void ie_dump(char *text, const char *head, const char *fmt, const unsigned char *bytes, int n);

// The information bytes of a user-user block that a dump may show: the
// length byte's count, at most limit (and never past the block).
int uui_info_count(const UUI_BLK &u, int limit);

// The alarm code of a trunk alarm event, or -1 when the data is empty.
int alarm_code(const void *data, long len);

// A basic-rate terminal registration request: SAPI at byte 0, CES at 1, the
// SPID as text from byte 3, ended by a zero byte or by the data's end.
struct TermRequest {
    unsigned char sapi = 0, ces = 0;
    char spid[CC_EVTDATA_SZ + 8] = {};
};
// false when the data is too short to name a data link.
bool read_term_request(const void *data, long len, TermRequest *out);
// The USID, TID and interpreter of an acknowledgement (bytes 2 to 4).
bool read_term_ack(const void *data, long len, unsigned char out[3]);
// The cause of a refusal (byte 2).
bool read_term_nack(const void *data, long len, unsigned char *cause);
// The call reference of call-control event data, 0 when it carries none.
CRN event_crn_of(const void *data, long len);

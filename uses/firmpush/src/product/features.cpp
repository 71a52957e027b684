// The feature queries to a board's runtime firmware: the feature list, which
// gives the board's virtual boards, channels and feature ids, and the
// network features, which give its network technology record.
#include <cstring>

#include "fp_discovery.h"
#include "fp_mailbox.h"
#include "fp_product.h"
#include "kvbytes.h"

namespace {
// Turns two firmware queries into the board's technology records. GetSRAMFeatures checks that its
// query is supported, sends it, settles virtual boards and channels with the help of the first
// entry, then stores the ids and may go on to GetNetFeatures for the network channels. Each uses
// one message buffer for request and reply, and a continued feature list overwrites it, so what is
// needed from the first reply is taken before read_feature_ids runs. A failed record allocation
// ends the query after reporting error 7.
constexpr uint8_t kFeatureClass = 0x40, kMore = ' ', kLast = '!', kNetClass = 2, kNetCommand = 'p';
constexpr uint32_t kFlagNetQueried = 0x4000000;
constexpr uint16_t kErrMemory = 7, kErrFeatures = 29, kFromFirmware = 4;
constexpr uint16_t kMcVoiceCard = 0x613A;

// One 14-byte feature entry of a reply.
namespace entry {
constexpr unsigned kFeatId = 0, kParentId = 4, kDevnum = 8, kAlloc = 9, kEep = 10, kFwl = 11, kEff = 12, kSize = 14;
}
// The header of a feature reply's data.
namespace featreply {
constexpr unsigned kFirst = 0, kVersion = 1, kVboards = 3, kCount = 4;
}

// The entry at offset of a reply's data, or null when it would pass the end
// of the 48 data bytes.
uint8_t *entry_at(uint8_t *message, unsigned offset) {
    // An entry of 14 bytes fits from offset 0 to 34. With the first at 5, entries start at 5, 19
    // and 33, and one at 47 gives null.
    if (offset + entry::kSize > fwmsg::kDataSize)
        return nullptr;
    return message + fwmsg::kReplyDataAt + offset;
}

void new_message(uint8_t *m, uint8_t cls, uint8_t command) {
    std::memset(m, 0, fwmsg::kSize);
    m[fwmsg::kClass] = cls;
    m[fwmsg::kCommand] = command;
    m[fwmsg::kCount] = 0xFF;
}

bool ccm_board(const BoardRecord *b) { return b->download_mode == kModePortProtocol; }

void memory_error(BoardRecord *b) {
    Logger("\n\nMemory Allocation Error!\n");
    handle_error(b, kErrMemory, 0);
}

// A technology record appended to the board's chain, or null (error 7).
TechRecord *append_record(BoardRecord *b, uint16_t cls, uint16_t vboards, uint16_t channels, uint8_t feature,
                          bool with_feature) {
    TechRecord *r = CreateNewTechRec();
    if (!r) {
        memory_error(b);
        return nullptr;
    }
    kvrn::put_u16le(r->fields, tech::kClass, cls);
    kvrn::put_u16le(r->fields, tech::kVboards, vboards);
    kvrn::put_u16le(r->fields, tech::kChannels, channels);
    if (with_feature) {
        r->fields[tech::kFeatCount] = 1;
        r->fields[tech::kFeatures] = feature;
    }
    AppendTechRec(b, r);
    return r;
}

void log_entry(const uint8_t *e) {
    Logger("\n\t  %04lX      %04lX      %02X        %02X       %02X      %02X      %02X",
           static_cast<unsigned long>(kvrn::get_u32le(e, entry::kFeatId)),
           static_cast<unsigned long>(kvrn::get_u32le(e, entry::kParentId)), e[entry::kDevnum], e[entry::kAlloc],
           e[entry::kEep], e[entry::kFwl], e[entry::kEff]);
}

uint16_t get_u16(const uint8_t *b, unsigned at) { return kvrn::get_u16le(b, at); }
void put_u16(uint8_t *b, unsigned at, unsigned v) { kvrn::put_u16le(b, at, static_cast<uint16_t>(v)); }

// The feature ids of the reply's entries (continued in the next reply after
// three when the board says more follow), six at most; entries are read only
// inside the reply's data. Returns the number of ids kept.
unsigned read_feature_ids(BoardRecord *b, uint8_t *m, uint8_t command, unsigned count, bool shown) {
    uint8_t *t = b->technology;
    unsigned kept = 0, offset = m[fwmsg::kReplyDataAt + featreply::kFirst];
    for (unsigned i = 0; i < count; ++i) {
        // The command is the first reply's, passed in by the caller because this fetch replaces
        // the buffer. The continuation is read from offset 0, with no first-entry offset taken
        // from it.
        if (i == 3 && command == kMore) {
            if (GetMsgFromFirmware(b, m) != 0)
                break;
            offset = 0;
        }
        if (i == 6) {
            Logger("\nWARNING!: Feature infomation lost\n");
            break;
        }
        const uint8_t *e = entry_at(m, offset);
        // A count larger than the entries present ends here; the caller stores the number kept,
        // not the number reported.
        if (!e)
            break;
        offset += entry::kSize;
        // Feature id 32 is stored as 221; other entries are stored by their devnum byte, not by
        // their id.
        t[tech::kFeatures + kept++] = kvrn::get_u32le(e, entry::kFeatId) == 32 ? 221 : e[entry::kDevnum];
        if (shown)
            log_entry(e);
    }
    return kept;
}
}  // namespace

void GetSRAMFeatures(BoardRecord *b) {
    if (ccm_board(b) || PFlagIsSet(b, 0x800000) || b->error_code != 0)
        return;
    uint8_t *t = b->technology;
    // Without bit 0x02 no message is sent and defaults are set: 4 channels, one virtual board
    // where the record has 0 or 255, and a single id 0 when the list is empty.
    if (!(memreadb(b, b->vboard_windows[0] + 0x1E5) & 0x02)) {
        if (DebugEnabled(DBIT(4) | DBIT(8)))
            Logger("\nGet Feature Info not supported on board %x", b->board_id);
        if (t[tech::kFeatCount] == 0) {
            t[tech::kFeatCount] = 1;
            t[tech::kFeatures] = 0;
        }
        put_u16(t, tech::kChannels, 4);
        const uint16_t vb = get_u16(t, tech::kVboards);
        if (vb == 0 || vb == 255)
            put_u16(t, tech::kVboards, 1);
        return;
    }
    uint8_t m[fwmsg::kSize];
    new_message(m, kFeatureClass, kMore);
    const int failed = WriteSRAMMessage(b, m);
    const uint8_t command = m[fwmsg::kReplyCommand];
    if (failed || (command != kMore && command != kLast)) {
        Logger("\nMarked board %x for re-download due to failed Read Feature List command", b->board_id);
        // Error 29 is recorded only when marking the board for another download returns non-zero;
        // otherwise the board is not failed here.
        if (MarkBoardForRedownload(b) != 0)
            FailBoard(b, kErrFeatures, kFromFirmware, m[fwmsg::kClass], m[fwmsg::kCommand],
                      kvrn::get_u16le(m, fwmsg::kReplyWord12));
        return;
    }
    const uint8_t *d = m + fwmsg::kReplyDataAt;
    const unsigned version = kvrn::get_u16le(d, featreply::kVersion), vboards = d[featreply::kVboards],
                   count = d[featreply::kCount];
    const bool shown = DebugEnabled(DBIT(8));
    if (shown)
        Logger("\nBoard %x: %d virtual boards; %d features; feature msg version %X\n\tfeat id  parent id  devnum  "
               "alloctype  eepcnt  fwlcnt  effcnt",
               b->board_id, vboards, count, version);
    // A report of zero virtual boards keeps the old segment_count, which the fallback of four
    // channels per segment uses below.
    if (vboards)
        b->segment_count = static_cast<uint8_t>(vboards);
    if (b->mc_words[0] == kMcVoiceCard)
        put_u16(t, tech::kVboards, vboards ? vboards : 2);
    // Zeros stand in when the offset leads outside the data, so the channel fields start at 0 and
    // a later fallback applies, except for the three products below, which set their own.
    uint8_t first[entry::kSize] = {};
    if (const uint8_t *e = entry_at(m, d[featreply::kFirst]))
        std::memcpy(first, e, sizeof first);
    // These products get devnum 2 and, where the entry gives no channels, 24 for 0x611 and 30 for
    // the others. The entry is written back because read_feature_ids reads the message, and 2 is
    // the id GetNetFeatures searches for.
    if (b->product_id == 0x611 || b->product_id == 0x621 || b->product_id == 0x631) {
        put_u16(t, tech::kChannels, 0);
        put_u16(t, tech::kVboards, 1);
        first[entry::kDevnum] = 2;
        if (first[entry::kEff] == 0)
            first[entry::kEff] = b->product_id == 0x611 ? 24 : 30;
        // The first entry's id goes in as the one it now stands for.
        if (uint8_t *e = entry_at(m, d[featreply::kFirst]))
            std::memcpy(e, first, sizeof first);
    }
    const unsigned eff = first[entry::kEff], fwl = first[entry::kFwl];
    if (eff) {
        unsigned channels = eff;
        // The count is halved when product bit 0x20000000 is set and status bit 0x1000 is clear:
        // 24 becomes 12, and a linked daughterboard's record is given two virtual boards.
        const bool halved =
            (b->product_id & 0x20000000) && !(kvrn::get_u16le(b->status_copy, statusarea::kHwRevision) & 0x1000);
        if (halved) {
            channels /= 2;
            if (b->daughterboard)
                put_u16(b->daughterboard->technology, tech::kVboards, 2);
        }
        put_u16(t, tech::kChannels, channels);
    } else if (PFlagIsSet(b, 0x400000)) {
        put_u16(t, tech::kChannels, fwl);
        put_u16(t, tech::kClass, 11);
    } else {
        put_u16(t, tech::kChannels, 4u * b->segment_count);
    }
    // When fwl exceeds eff, the difference gets a class 6 record of its own: fwl 30 and eff 24
    // give 6 channels. If it cannot be allocated, the feature ids are not read.
    if (PFlagIsSet(b, 2) && eff < fwl && !append_record(b, 6, 1, static_cast<uint16_t>(fwl - eff), 0, false))
        return;
    t[tech::kFeatCount] = static_cast<uint8_t>(read_feature_ids(b, m, command, count, shown));
    if (version >= 0x110 && (PFlagIsSet(b, 4) || PFlagIsSet(b, 8)))
        GetNetFeatures(b);
}

void GetNetFeatures(BoardRecord *b) {
    if (b->base_board || b->error_code != 0)
        return;
    uint8_t m[fwmsg::kSize];
    new_message(m, kNetClass, kNetCommand);
    WriteSRAMMessage(b, m);
    if (m[fwmsg::kReplyCommand] != kNetCommand) {
        if (DebugEnabled(DBIT(4) | DBIT(8)))
            Logger("\nUnexpected reply to Get Network Feature Info - 0x%x", m[fwmsg::kReplyCommand]);
        return;
    }
    const uint8_t *e = entry_at(m, m[fwmsg::kReplyDataAt + featreply::kFirst]);
    const uint16_t channels = e ? e[entry::kEff] : 0;
    uint8_t *chain[kMaxTechChain];
    const int n = TechChain(b, chain, kMaxTechChain);
    uint8_t *net = nullptr;
    // The search stops at the first record whose leading feature id is 2; its channels are then
    // updated in place, so no second network record is added.
    for (int k = 0; k < n && !net; ++k)
        if (chain[k][tech::kFeatCount] && chain[k][tech::kFeatures] == 2)
            net = chain[k];
    if (net) {
        put_u16(net, tech::kChannels, channels);
    } else {
        const uint32_t t = b->pci_device_type;
        // For these four device types no record is added, yet the queried flag is still set; a
        // failed allocation returns before setting it.
        if (t != 1608 && t != 1609 && t != 1671 && t != 1673 && !append_record(b, 2, 1, channels, 2, true))
            return;
    }
    b->flags |= kFlagNetQueried;
}

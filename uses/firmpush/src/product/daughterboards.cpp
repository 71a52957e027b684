// The daughterboards a board's runtime firmware reports: the signature
// entries of attached daughterboards, which add feature ids, and the four
// positions of a recognition board, each a technology record of its own.
#include <cstring>

#include "fp_discovery.h"
#include "fp_mailbox.h"
#include "fp_product.h"
#include "kvbytes.h"

namespace {
// Asks running firmware which daughterboards are attached and writes the answers into the board's
// technology records. ReadAttachedDaughterboard sends one message and walks the checksummed
// entries of its reply, adding feature ids to the first record or linking a recognition record.
// Product 0x301 is handed to ReadRecognitionDaughterboards, which asks position by position.
// Request and reply share one message buffer. A failed message ends the reading and leaves what
// was already stored.
constexpr uint8_t kDbClass = 17, kDbCommand = 1, kRecogClass = '1', kRecogCommand = 6;
constexpr uint16_t kErrMemory = 7;
constexpr unsigned kEntrySize = 8, kMaxEntries = fwmsg::kDataSize / kEntrySize;

// One signature entry.
namespace sig {
constexpr unsigned kNum = 0, kVer = 1, kSeg = 2, kMem = 4, kRfu = 5, kCksm = 6, kRfu1 = 7;
}

// The seven bytes up to the checksum must add to a multiple of 256; byte 7 is outside the sum.
// With 0x31, 0x01 and 0x20 set and the rest zero, the sum 0x52 needs a checksum of 0xAE.
bool valid(const uint8_t *e) {
    unsigned sum = 0;
    for (unsigned i = 0; i < 7; ++i)
        sum += e[i];
    return (sum & 0xFF) == 0;
}

// The recognition daughterboard record follows the first record directly;
// the records already chained stay behind it.
int link_recognition(BoardRecord *b) {
    // The origin pointer tells a copy of the template from other records, so a second report adds
    // nothing and still counts as success.
    for (const TechRecord *r = b->tech_next; r; r = r->next)
        if (r->origin == &RecognitionDbTemplate)
            return 0;
    TechRecord *r = CreateNewTechRec();
    if (!r)
        return 1;
    std::memcpy(r->fields, RecognitionDbTemplate.fields, sizeof r->fields);
    r->origin = &RecognitionDbTemplate;
    r->next = b->tech_next;
    b->tech_next = r;
    return 0;
}

void memory_error(BoardRecord *b) {
    Logger("\n\nMemory Allocation Error!\n");
    handle_error(b, kErrMemory, 0);
}

void set_recognition(uint8_t *f, uint16_t channels) {
    // All 16 bytes are cleared first because position 0 reuses the board's embedded record, whose
    // earlier ids would otherwise remain behind the new count.
    std::memset(f, 0, 16);
    kvrn::put_u16le(f, tech::kClass, 3);
    kvrn::put_u16le(f, tech::kVboards, 1);
    kvrn::put_u16le(f, tech::kChannels, channels);
    f[tech::kFeatCount] = 1;
    f[tech::kFeatures] = '1';
}
}  // namespace

void ReadAttachedDaughterboard(BoardRecord *b) {
    if (b->download_mode == kModePortProtocol || b->product_id == 1 || PFlagIsSet(b, 0x100000) ||
        PFlagIsSet(b, 0x400000) || PFlagIsSet(b, 0x800000) || b->error_code != 0)
        return;
    if (b->product_id == 0x301) {
        ReadRecognitionDaughterboards(b);
        return;
    }
    uint8_t m[fwmsg::kSize] = {};
    m[fwmsg::kClass] = kDbClass;
    m[fwmsg::kCommand] = kDbCommand;
    m[fwmsg::kCount] = 0xFF;
    if (WriteSRAMMessage(b, m) != 0)
        return;
    unsigned n = kvrn::get_u16le(m, fwmsg::kReplyWord10);
    // A count of zero still has the first entry looked at; its checksum and id decide whether it
    // is taken.
    if (n == 0)
        n = 1;
    const bool shown = DebugEnabled(DBIT(8));
    if (shown)
        Logger("\nBoard %x: %d attached daughterboards:\n\tsig_num sig_ver sig_seg sig_mem sig_rfu sig_cksm "
               "sig_rfu1\n",
               b->board_id, n);
    // The reply's data holds six entries; the first record nine ids.
    if (n > kMaxEntries) {
        Logger("\nWARNING: Board %x: %u attached daughterboards reported, %u read\n", b->board_id, n, kMaxEntries);
        n = kMaxEntries;
    }
    uint8_t *t = b->technology;
    for (unsigned k = 0; k < n; ++k) {
        const uint8_t *e = m + fwmsg::kReplyDataAt + k * kEntrySize;
        if (shown)
            Logger("\t   %02X      %02X     %04lX     %02X      %02X      %02X       %02X\n", e[sig::kNum],
                   e[sig::kVer], static_cast<unsigned long>(kvrn::get_u16le(e, sig::kSeg)), e[sig::kMem], e[sig::kRfu],
                   e[sig::kCksm], e[sig::kRfu1]);
        if (!valid(e) || HasFeature(b, e[sig::kNum]))
            continue;
        // A recognition id here becomes a record of its own and not an id of the first record, so
        // HasFeature would not see it on a repeat; link_recognition makes that check.
        if (e[sig::kNum] == '1' && PFlagIsSet(b, 0x400)) {
            if (link_recognition(b) != 0) {
                memory_error(b);
                return;
            }
        } else if (t[tech::kFeatCount] >= tech::kMaxFeatures) {
            Logger("\nWARNING: Board %x: no room for daughterboard feature %02X\n", b->board_id, e[sig::kNum]);
            continue;
        } else {
            t[tech::kFeatures + t[tech::kFeatCount]++] = e[sig::kNum];
        }
        // Each accepted entry overwrites the segment, so the last one accepted stands.
        b->daughterboard_segment = kvrn::get_u16le(e, sig::kSeg);
    }
    if (shown) {
        Logger("\nBoard %x: %d features:", b->board_id, t[tech::kFeatCount]);
        for (unsigned i = 0; i < t[tech::kFeatCount] && i < tech::kMaxFeatures; ++i)
            Logger(" %02X", t[tech::kFeatures + i]);
    }
}

void ReadRecognitionDaughterboards(BoardRecord *b) {
    for (unsigned pos = 0; pos < 4; ++pos) {
        uint8_t m[fwmsg::kSize] = {};
        m[fwmsg::kClass] = kRecogClass;
        kvrn::put_u16le(m, fwmsg::kWord1, 128);
        // The position travels as a bit: 0 to 3 become 1, 2, 4 and 8.
        m[fwmsg::kByte3] = static_cast<uint8_t>(1u << pos);
        m[fwmsg::kCommand] = kRecogCommand;
        m[fwmsg::kCount] = 1;
        if (WriteSRAMMessage(b, m) != 0)
            return;
        const uint16_t answer = kvrn::get_u16le(m, fwmsg::kReplyWord12);
        if (DebugEnabled(DBIT(8)))
            Logger("\nBoard %x: recognition module position %u: %s", b->board_id, pos, answer ? "present" : "empty");
        if (answer == 0)
            continue;
        // A reply of 5 is a two-channel module; the others carry four.
        const uint16_t channels = answer == 5 ? 2 : 4;
        // With replies of 5 at position 0 and 3 at position 2, the embedded record holds 2
        // channels and one appended record 4. An empty position 0 leaves the embedded record as it
        // was.
        if (pos == 0) {
            set_recognition(b->technology, channels);
            continue;
        }
        TechRecord *r = CreateNewTechRec();
        if (!r) {
            memory_error(b);
            return;
        }
        set_recognition(r->fields, channels);
        AppendTechRec(b, r);
    }
}

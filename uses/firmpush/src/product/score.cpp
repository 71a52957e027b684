// Scoring the rows of a product table against a board and picking the row
// that fits best.
#include "fp_discovery.h"
#include "fp_product.h"
#include "kvbytes.h"

// A row for another product scores 0; any other scores at least 16, so agreement on the product id
// outweighs everything else.
uint16_t CalculateScore(const BoardRecord *b, const ProdListEntry *row) {
    if (row->product_id != b->product_id)
        return 0;
    const uint8_t pf = b->product_flags_byte, differ = static_cast<uint8_t>(pf ^ row->flags);
    const bool same40 = (differ & 0x40) == 0;
    uint16_t score = same40 ? 20 : 16;
    if ((differ & 0x04) == 0)
        score = same40 ? 22 : 18;
    // The score is still even here, so setting the low bit adds exactly one.
    if (row->channels == kvrn::get_u16le(b->technology, tech::kChannels))
        score |= 1;
    // A given daughterboard id settles the score without looking at features. With bits 0x40, 0x04
    // and 0x80 and the channels agreeing, it is 22 + 1 + 12 = 35.
    if ((pf & 0x01) && b->daughterboard_id == row->daughterboard_id)
        return static_cast<uint16_t>(score + ((differ & 0x80) == 0 ? 12 : 8));
    // Every matching feature in the whole technology chain adds 4, repeats included. The feature
    // loop is bounded by kMaxFeatures as well as by the stored count, which could exceed the
    // array.
    if (b->technology[tech::kFeatCount]) {
        uint8_t *chain[kMaxTechChain];
        const int n = TechChain(b, chain, kMaxTechChain);
        for (int k = 0; k < n; ++k)
            for (unsigned i = 0; i < chain[k][tech::kFeatCount] && i < tech::kMaxFeatures; ++i)
                if (chain[k][tech::kFeatures + i] == row->daughterboard_id)
                    score = static_cast<uint16_t>(score + 4);
        return score;
    }
    // With no features known, a row with id 255 is preferred by one point over an otherwise equal
    // row.
    if (row->daughterboard_id == 255)
        ++score;
    return score;
}

const ProdListEntry *BestProductRow(const BoardRecord *b, const ProdListEntry *table) {
    const ProdListEntry *best = nullptr;
    uint16_t best_score = 0;
    // The table must end with a row whose product id is 0xFFFFFFFF, as no length is passed.
    for (const ProdListEntry *r = table; r->product_id != 0xFFFFFFFF; ++r) {
        const uint16_t s = CalculateScore(b, r);
        if (s >= 16 && DebugEnabled(DBIT(8)))
            Logger(" %s (%d)", r->model_name, s);
        // Among equal scores the later row wins, so the order of rows in a table matters. Null is
        // returned if no row has the product id.
        if (s != 0 && s >= best_score) {
            best = r;
            best_score = s;
        }
    }
    return best;
}

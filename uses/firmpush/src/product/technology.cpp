// Technology records: the chain of a board (the first record embedded in the
// board record, further ones allocated or copied from static templates), the
// feature-to-class table and the static templates.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fp_discovery.h"
#include "fp_product.h"
#include "kvbytes.h"

namespace {
// Every allocated record, freed together when a new run starts.
std::vector<std::unique_ptr<TechRecord>> &pool() {
    // The vector holds pointers, so growing it does not move the records that the boards' chains
    // link to by address.
    static std::vector<std::unique_ptr<TechRecord>> p;
    return p;
}

// The record starts zeroed, so next and origin are null and the unused feature places are 0.
TechRecord make_template(uint16_t cls, uint16_t vboards, uint16_t channels, uint8_t feature) {
    TechRecord t{};
    kvrn::put_u16le(t.fields, tech::kClass, cls);
    kvrn::put_u16le(t.fields, tech::kVboards, vboards);
    kvrn::put_u16le(t.fields, tech::kChannels, channels);
    t.fields[tech::kFeatCount] = 1;
    t.fields[tech::kFeatures] = feature;
    return t;
}
}  // namespace

// The recognition daughterboard: class 3, one virtual board, 4 channels,
// feature '1'.
const TechRecord RecognitionDbTemplate = make_template(3, 1, 4, '1');

// The row with feature 255 ends the table and must stay last.
const FeatClassRow FeatClass[] = {{0, 0},  {1, 0},  {2, 2},  {16, 0}, {20, 0},  {21, 0}, {22, 0},
                                  {23, 0}, {24, 0}, {28, 0}, {48, 0}, {49, 3},  {50, 5}, {52, 0},
                                  {80, 2}, {81, 6}, {3, 6},  {82, 7}, {221, 8}, {255, 0}};

// A feature that is not listed, like 255 itself, has class 0. For example '1' is 49 and gives
// class 3, and '2' is 50 and gives class 5.
uint16_t FeatureClass(uint8_t feature) {
    for (const FeatClassRow *r = FeatClass; r->feature != 255; ++r)
        if (r->feature == feature)
            return r->cls;
    return 0;
}

// The pool owns the record, so callers must not delete it. It belongs to no chain until
// AppendTechRec links it.
TechRecord *CreateNewTechRec() {
    std::unique_ptr<TechRecord> rec(new (std::nothrow) TechRecord);
    if (!rec)
        return nullptr;
    std::memset(rec->fields, 0, sizeof rec->fields);
    rec->next = nullptr;
    rec->origin = nullptr;
    pool().push_back(std::move(rec));
    return pool().back().get();
}

// Every tech_next that led to a pooled record dangles after this, so the boards' chains must be
// reset before they are walked again.
void ResetTechRecords() { pool().clear(); }

// Fills at most count pointers, the embedded record first, and returns how many were filled; a
// longer chain is cut off silently. The pointers lead into the live records, not to copies.
int TechChain(const BoardRecord *board, uint8_t **fields, int count) {
    int n = 0;
    if (n < count)
        fields[n++] = const_cast<uint8_t *>(board->technology);
    for (TechRecord *r = board->tech_next; r && n < count; r = r->next)
        fields[n++] = r->fields;
    return n;
}

// Walking the address of each link lets an empty chain and a filled one be handled alike. The
// record's own next must be null, or whatever follows it joins the chain too.
void AppendTechRec(BoardRecord *board, TechRecord *rec) {
    TechRecord **link = &board->tech_next;
    while (*link)
        link = &(*link)->next;
    *link = rec;
}

// A template is recognized by its address, kept in origin, not by its contents. The board gets a
// copy, so changes to its chain leave the shared template alone. Returns 0 when it is added or
// already there, 1 when memory runs out.
int AppendTechTemplate(BoardRecord *board, const TechRecord *tmpl) {
    for (const TechRecord *r = board->tech_next; r; r = r->next)
        if (r->origin == tmpl)
            return 0;
    TechRecord *copy = CreateNewTechRec();
    if (!copy)
        return 1;
    std::memcpy(copy->fields, tmpl->fields, sizeof copy->fields);
    copy->origin = tmpl;
    AppendTechRec(board, copy);
    return 0;
}

// Looks at the embedded record alone, whereas CalculateScore goes through the whole chain.
int HasFeature(const BoardRecord *board, uint8_t feature) {
    const unsigned n = board->technology[tech::kFeatCount];
    for (unsigned i = 0; i < n && i < tech::kMaxFeatures; ++i)
        if (board->technology[tech::kFeatures + i] == feature)
            return 1;
    return 0;
}

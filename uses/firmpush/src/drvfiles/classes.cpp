// The class records of the driver files: for each technology class its
// family words, its unit counters, its class letter, the name type the
// device-name allocator gets and the unit type of its virtual boards.
#include <cstring>

#include "fp_drvfiles.h"
#include "fp_discovery.h"
#include "kvbytes.h"

namespace {
// Keeps a fixed table of technology classes and a working copy whose unit counters change while
// the driver files are written. Lookups load the copy on first use, and a reset makes the next
// lookup load it again. The row with kClassEnd has to stay last, because searches stop there.
const ClassRecord kInitial[kNumClassRecords] = {
    {0, "VOX", "vcxx", 0, 1, 'C', "vcxxB%d", 501},     {6, "LQI", "lqi", 0, 1, 'C', "lqiB%d", 505},
    {2, "TKI", "tki", 0, 1, 'T', "tkiB%d", 503},       {3, "RCGX", "rcgx", 0, 1, 'C', "rcgxB%d", 509},
    {4, "FAX", "vcxx", 0, 1, 'C', "vcxxB%d", 507},     {5, "TTS", "tts", 0, 1, 'C', "ttsB%d", 518},
    {8, "PDLX", "pdlx", 0, 1, 'C', "pdlxB%d", 516},    {10, "XLINK", "xlink", 0, 1, 'C', "xlinkB%d", 513},
    {11, "MXR", "mxr", 0, 1, 'C', "mxrB%d", 514},      {12, "BRI", "bri", 0, 1, 'T', "briB%d", 511},
    {7, "SWTX", "swtx", 0, 1, 'T', "swtxB%d", 520},    {13, "BRI", "bri", 0, 1, 'C', "briD%d", 511},
    {14, "CSP", "csp", 0, 1, 'C', "cspB%d", 521},      {15, "FRU", "fru", 0, 1, 'C', "fruB%d", 515},
    {kClassEnd, "XXX", "XXX", 0, 1, 'C', nullptr, -1},
};
ClassRecord records[kNumClassRecords];
bool loaded = false;

void load() {
    if (!loaded) {
        std::memcpy(records, kInitial, sizeof records);
        loaded = true;
    }
}
}  // namespace

ClassRecord *ClassRecords() {
    load();
    return records;
}

// Only clears the flag; the counters keep their values until the next lookup copies the table
// again.
void ResetClassRecords() { loaded = false; }

// Null is returned for 30 and above. A smaller class without a row, such as 9, gets the end row,
// whose name type is null and unit type -1.
ClassRecord *ClassRecordOf(unsigned cls) {
    if (cls >= 30)
        return nullptr;
    load();
    for (ClassRecord &r : records)
        if (r.cls == cls || r.cls == kClassEnd)
            return &r;
    return &records[kNumClassRecords - 1];
}

const char *classIdToTagissuerType(unsigned cls) {
    const ClassRecord *r = ClassRecordOf(cls);
    return r ? r->name_type : nullptr;
}

// Gives -1 both for a class out of range and for one without a row.
int classIdToVirtualBoardType(unsigned cls) {
    const ClassRecord *r = ClassRecordOf(cls);
    return r ? r->vb_type : -1;
}

// These three read the 16-bit little-endian fields that SetTechnology writes.
unsigned TechClass(const uint8_t *t) { return kvrn::get_u16le(t, tech::kClass); }
unsigned TechVboards(const uint8_t *t) { return kvrn::get_u16le(t, tech::kVboards); }
unsigned TechChannels(const uint8_t *t) { return kvrn::get_u16le(t, tech::kChannels); }

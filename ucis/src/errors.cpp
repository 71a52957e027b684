// Mapping of ISDN error and result codes to the generic core's codes, and
// the error and result getters of the library table.
#include <algorithm>
#include <array>
#include <vector>

#include "adapter.h"
#include "ucis_entries.h"

namespace ucis {
namespace {

// Translates ISDN codes to generic ones through a table of ranges, which error_list expands into
// sorted rows and ccerr_2_ucerr searches by halving. The plain error and result getters fetch a
// code from the call-control library and pass it through that search, while the CCLib getters
// return it untranslated.
struct Range {
    int lo, hi, generic;
};

// The ISDN codes by the generic code they map to.
constexpr Range kRanges[] = {{0, 0, 0},        {256, 256, 0},    {2, 2, 9},        {11, 11, 29},     {962, 962, 66},
                             {906, 906, 68},   {529, 529, 1289}, {276, 278, 1286}, {453, 455, 1286}, {513, 514, 1286},
                             {518, 518, 1286}, {528, 528, 1286}, {530, 530, 1286}, {533, 534, 1286}, {539, 543, 1286},
                             {546, 546, 1286}, {550, 550, 1286}, {553, 557, 1286}, {562, 562, 1286}, {564, 564, 1286},
                             {566, 566, 1286}, {570, 570, 1286}, {575, 575, 1286}, {577, 578, 1286}, {581, 581, 1286},
                             {593, 594, 1286}, {600, 600, 1286}, {607, 615, 1286}, {623, 623, 1286}, {639, 639, 1286},
                             {1, 1, 137},      {3, 10, 137},     {12, 12, 137},    {14, 14, 137},    {257, 275, 137},
                             {279, 283, 137},  {769, 776, 137},  {897, 905, 137},  {961, 961, 137},  {963, 974, 137}};

struct Row {
    int isdn, generic;
};

// error_list: one row per ISDN code, sorted by it.
const std::vector<Row> &error_list() {
    // Built once, on the first call, and then shared by the later ones.
    static const std::vector<Row> rows = [] {
        std::vector<Row> v;
        // Both ends of a range count: {276, 278, 1286} gives three rows, for 276, 277 and 278.
        // Ranges must not overlap, or a code would have two rows and the search could stop at
        // either.
        for (const Range &r : kRanges)
            for (int c = r.lo; c <= r.hi; ++c)
                v.push_back({c, r.generic});
        // The search needs ascending codes, but kRanges is grouped by generic code and has 256
        // before 2.
        std::sort(v.begin(), v.end(), [](const Row &a, const Row &b) { return a.isdn < b.isdn; });
        return v;
    }();
    return rows;
}

}  // namespace

int error_list_size() { return static_cast<int>(error_list().size()); }

int ccerr_2_ucerr(int code) {
    const std::vector<Row> &t = error_list();
    int low = 0, high = static_cast<int>(t.size()) - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (code < t[mid].isdn) {
            high = mid - 1;
        } else if (code > t[mid].isdn) {
            low = mid + 1;
        } else {
            // mid is the row's index, not the code: 256 is found at row 14, so the trace shows
            // 0xE.
            trace(Label::Info, 0, 0, "find_cclib_error_index", "mid=0x%X", static_cast<unsigned>(mid));
            return t[mid].generic;
        }
    }
    trace(Label::Info, 0, 0, "find_cclib_error_index", "return -1");
    // An unlisted code such as 13 gives 137, as many listed codes do, so the result alone does not
    // tell the two apart.
    return 137;
}

}  // namespace ucis

extern "C" {

int ucis_ErrorValue(void) { return ucis::ccerr_2_ucerr(cc_geterror()); }
int ucis_CCLibErrorValue(void) { return cc_geterror(); }
int ucis_ResultValue(void *evtdatap) { return ucis::ccerr_2_ucerr(cc_ResultValue(evtdatap)); }
int ucis_CCLibResultValue(void *evtdatap) { return cc_ResultValue(evtdatap); }
int ucis_ResultMsg(int value, char **msgp) { return cc_ResultMsg(0, value, msgp); }
int ucis_GetCRN(int *crnp, void *evtdatap) { return cc_GetCRN(reinterpret_cast<CRN *>(crnp), evtdatap); }

}  // extern "C"

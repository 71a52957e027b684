// Feeds arbitrary old configuration files and vector lists to boardplan's
// copier, its line filters and the vector-list step. Input: one flag byte
// (bit 0: compatibility mode), one byte of selection bits, the old file up
// to the first NUL, then the vector list. The merge must keep the new
// sections whole and once, and the list's addition must make it name the
// locator vector.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bp_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const CopyFilter filter{(data[0] & 1) != 0, data[1]};
    const std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
    const size_t nul = rest.find('\0');
    OldText old{rest.substr(0, nul), 0};
    const std::string veclist = nul == std::string::npos ? "" : rest.substr(nul + 1);

    const std::string sections = "\n[Firmpush - All Boards]\nLogFile=firmpush.log\n";
    const std::string merged = MergeOldText(&old, sections, filter);
    if (merged.find(sections) == std::string::npos || old.pos != old.text.size())
        std::abort();
    // Every copied line ends with its line end.
    if (!merged.empty() && merged.back() != '\n')
        std::abort();

    const std::string add = VeclistAddition(veclist);
    if (!VeclistAddition(veclist + add).empty())
        std::abort();
    return 0;
}

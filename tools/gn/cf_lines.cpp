// The shared line reader of the configuration readers (see cf_lines.h).
#include "cf_lines.h"

// Gathers each line whole, whatever its length, so an overlong one is flagged rather than split in
// two.
bool CfLines::next() {
    for (;;) {
        line_.clear();
        int c;
        while ((c = std::getc(f_)) != EOF) {
            line_ += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        if (line_.empty())
            return false;
        if (line_[0] == '#' || line_[0] == '\n')
            continue;
        // 127 characters plus the line end make a size of 128, which still passes.
        const size_t chars = line_.back() == '\n' ? line_.size() - 1 : line_.size();
        too_long_ = chars > kCfLineMax;
        return true;
    }
}

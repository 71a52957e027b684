// A termination table of the voice library from {number, length} pairs: every
// entry continues to the next, the last ends the table.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "vcxx.h"

namespace vtest {

inline std::vector<DV_TPT> tpt_table(std::initializer_list<std::pair<unsigned short, unsigned short>> conds) {
    std::vector<DV_TPT> t;
    for (auto [no, len] : conds)
        t.push_back(DV_TPT{IO_CONT, no, len, 0, 0, 0, nullptr});
    t.back().tp_type = IO_EOT;
    return t;
}

}  // namespace vtest

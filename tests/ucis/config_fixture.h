// A run-time configuration request for the adapter's tests: a parameter
// block built by the stand-in core, one result item per parameter, and the
// calls of the library table's set and get words.
#pragma once

#include <string>
#include <vector>

#include "adapter_fixture.h"

namespace ucistest {

struct CfgRequest {
    UCParmBlk *blk = nullptr;
    std::vector<UCCfgResult> items;
    int extra_items = 0;  // items beyond the block's parameters

    CfgRequest() = default;
    CfgRequest(const CfgRequest &) = delete;
    CfgRequest &operator=(const CfgRequest &) = delete;
    ~CfgRequest() { ccgen_parm_free(blk); }

    CfgRequest &add(int set, int parm, int size, int value) {
        EXPECT_EQ(ccgen_parm_add(&blk, set, parm, size, value), 0);
        return *this;
    }
    CfgRequest &add_data(int set, int parm, const std::string &bytes) {
        EXPECT_EQ(ccgen_parm_add_data(&blk, set, parm, static_cast<int>(bytes.size()), bytes.data()), 0);
        return *this;
    }

    UCCfgResultList list() {
        int n = 0;
        for (const UCParmData *e = ccgen_parm_first(blk); e; e = ccgen_parm_next(blk, e))
            ++n;
        items.assign(static_cast<std::size_t>(n + extra_items), UCCfgResult{{0xA5, 0xA5, 0xA5, 0xA5}, -9});
        return UCCfgResultList{0, static_cast<int>(items.size()), items.data()};
    }
    int set(int target, int dev, int fourth = 0) {
        UCCfgResultList l = list();
        return word<int (*)(int, int, UCParmBlk *, int, UCCfgResultList *, void *, void *)>(cclib(), 30)(
            target, dev, blk, fourth, &l, nullptr, nullptr);
    }
    int get(int target, int dev) {
        UCCfgResultList l = list();
        return word<int (*)(int, int, UCParmBlk *, UCCfgResultList *, void *, void *)>(cclib(), 29)(
            target, dev, blk, &l, nullptr, nullptr);
    }
    std::vector<int> statuses() const {
        std::vector<int> out;
        for (const UCCfgResult &r : items)
            out.push_back(r.status);
        return out;
    }
    // The value of parameter i as a little-endian integer of its size.
    unsigned value(int i) const {
        const UCParmData *e = ccgen_parm_first(blk);
        for (; e && i > 0; --i)
            e = ccgen_parm_next(blk, e);
        unsigned v = 0;
        for (int k = 0; e && k < e->value_size && k < 4; ++k)
            v |= static_cast<unsigned>(e->value_buf[k]) << (8 * k);
        return v;
    }
    std::string text(int i) const {
        const UCParmData *e = ccgen_parm_first(blk);
        for (; e && i > 0; --i)
            e = ccgen_parm_next(blk, e);
        return e ? std::string(reinterpret_cast<const char *>(e->value_buf), e->value_size) : std::string();
    }
};

// 82 bytes of a D-channel configuration as the stand-in records them.
inline std::string dchan_hex(const std::vector<std::pair<int, int>> &bytes) {
    unsigned char b[82] = {};
    for (auto &[off, v] : bytes)
        b[off] = static_cast<unsigned char>(v);
    std::string out;
    char s[4];
    for (int i = 0; i < 82; ++i) {
        std::snprintf(s, sizeof s, "%s%02X", i ? " " : "", b[i]);
        out += s;
    }
    return out;
}

}  // namespace ucistest

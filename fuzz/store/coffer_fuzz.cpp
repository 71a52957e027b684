// Fuzz target: the store's operations over arbitrary segment contents.
// Input: a 32-bit little-endian length n, then n bytes for the start of the
// types segment, then the start of the instances segment; the rest of both
// segments is zero. Both live in exactly sized heap buffers so any access
// outside them is caught. The walk lists the type tree from the root, then
// runs every operation on the names and ids it found, with a lock that
// always succeeds.
#include "layout.h"
#include "store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

int no_lock(void *) { return 0; }

std::vector<std::string> list_children(coffer::Store &st, const std::string &parent) {
    std::vector<std::string> out;
    char name[COFFER_NAME_SIZE];
    CofferReturnCode rc = coffer::store_first_type(st, parent.c_str(), name);
    for (int n = 0; rc == COFFER_OK && n < 64; ++n) {
        out.emplace_back(name, strnlen(name, COFFER_NAME_SIZE));
        rc = coffer::store_next_type(st, name);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<unsigned char> types(COFFER_TYPES_SEGMENT_SIZE), insts(COFFER_INSTANCES_SEGMENT_SIZE);
    if (size >= 4) {
        size_t n = std::min<size_t>(coffer::get_u32le(data), size - 4);
        std::memcpy(types.data(), data + 4, std::min<size_t>(n, types.size()));
        size_t rest = size - 4 - n;
        std::memcpy(insts.data(), data + 4 + n, std::min(rest, insts.size()));
    }
    coffer::Store st;
    coffer::Segments seg{types.data(), COFFER_TYPES_SEGMENT_SIZE, insts.data(), COFFER_INSTANCES_SEGMENT_SIZE};
    if (coffer::store_attach(st, seg, {no_lock, no_lock, nullptr}) != COFFER_OK)
        return 0;

    // The tree, breadth first, at most 64 names.
    std::vector<std::pair<std::string, std::string>> typed;  // {type, parent}
    std::vector<std::string> queue{"root"};
    for (size_t q = 0; q < queue.size() && typed.size() < 64; ++q)
        for (const std::string &child : list_children(st, queue[q])) {
            typed.emplace_back(child, queue[q]);
            queue.push_back(child);
        }

    unsigned char buf[256];
    uint32_t id = 0;
    for (const auto &[type, parent] : typed) {
        const char *t = type.c_str(), *p = parent.c_str();
        std::vector<uint32_t> ids;
        for (uint32_t pid = 1; pid <= 3; ++pid) {
            CofferReturnCode rc = coffer::store_first_instance(st, t, p, pid, &id);
            for (int n = 0; rc == COFFER_OK && n < 32; ++n) {
                ids.push_back(id);
                rc = coffer::store_next_instance(st, &id);
            }
        }
        ids.push_back(1);
        for (uint32_t i : ids) {
            coffer::GetSetDataValue(st, t, i, 0, sizeof buf, buf, false);
            coffer::GetSetDataValue(st, t, i, 0, 4, buf, false);
            coffer::GetSetDataValue(st, t, i, 2, 2, buf, true);
            coffer::EnableDisableInstance(st, t, i, 0);
            coffer::EnableDisableInstance(st, t, i, 1);
        }
        coffer::store_create_instance(st, t, nullptr, p, 1, &id);
        coffer::store_create_type(st, (type + "+").c_str(), 8, t);
    }
    coffer::store_create_type(st, "fuzz", 4, "root");
    coffer::store_create_instance(st, "fuzz", buf, "root", 1, &id);
    return 0;
}

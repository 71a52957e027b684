// Byte layout of the store's two segments: offsets of every field, entry
// sizes and the little-endian word helpers that read and write them.
#pragma once

#include <coffer.h>
#include <kvbytes.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace coffer {

// Types segment.
constexpr uint32_t kTypesSize = COFFER_TYPES_SEGMENT_SIZE;
constexpr uint32_t kTypesNextFreeOff = 0;
constexpr uint32_t kRootTypeOff = 4;
constexpr uint32_t kTypeEntrySize = 52;
constexpr uint32_t kTypesFirstFree = kRootTypeOff + kTypeEntrySize;  // 56

// Type entry fields.
constexpr uint32_t kTeId = 0;
constexpr uint32_t kTeNextSibling = 4;
constexpr uint32_t kTeFirstChild = 8;
constexpr uint32_t kTeFirstInstance = 12;
constexpr uint32_t kTeDataSize = 16;
constexpr uint32_t kTeName = 20;

// Instances segment.
constexpr uint32_t kInstsSize = COFFER_INSTANCES_SEGMENT_SIZE;
constexpr uint32_t kInstsNextFreeOff = 0;
constexpr uint32_t kRootInstOff = 4;
constexpr uint32_t kInstHeaderSize = 16;
constexpr uint32_t kInstsFirstFree = kRootInstOff + kInstHeaderSize;  // 20

// Instance entry fields.
constexpr uint32_t kIeId = 0;
constexpr uint32_t kIeParentId = 4;
constexpr uint32_t kIeNext = 8;
constexpr uint32_t kIeEnabled = 12;
constexpr uint32_t kIeData = 16;

constexpr uint32_t kTypeEntryId = 1;
constexpr uint32_t kRootInstanceId = COFFER_ROOT_INSTANCE_ID;

static_assert(sizeof(CofferTypeEntry) == kTypeEntrySize);
static_assert(offsetof(CofferTypeEntry, next_sibling) == kTeNextSibling);
static_assert(offsetof(CofferTypeEntry, first_child) == kTeFirstChild);
static_assert(offsetof(CofferTypeEntry, first_instance) == kTeFirstInstance);
static_assert(offsetof(CofferTypeEntry, data_size) == kTeDataSize);
static_assert(offsetof(CofferTypeEntry, name) == kTeName);
static_assert(sizeof(CofferInstEntry) == kInstHeaderSize);
static_assert(offsetof(CofferInstEntry, parent_id) == kIeParentId);
static_assert(offsetof(CofferInstEntry, next) == kIeNext);
static_assert(offsetof(CofferInstEntry, enabled) == kIeEnabled);
static_assert(sizeof(CofferTypeSegment) == kTypesFirstFree);
static_assert(sizeof(CofferInstSegment) == kInstsFirstFree);

// Length of an instance entry whose type holds data_size bytes (64-bit, so
// a huge size cannot wrap).
constexpr uint64_t inst_entry_length(uint32_t data_size) {
    return kInstHeaderSize + ((uint64_t{data_size} + 3) & ~uint64_t{3});
}

// The segments' words are little-endian 32-bit words (the system's byte
// helpers).
using kvrn::get_u32le;
using kvrn::put_u32le;

}  // namespace coffer

// The exact bytes of both segments, read raw from the shared memory: the
// roots of empty storage, type entries, instance entries and their links.
#include "coffer_fixture.h"

#include <cstring>
#include <string>

using namespace coffer_test;

namespace {

// Holds one type entry as stored: five 32-bit words at offsets 0, 4, 8, 12 and 16, then a 32-byte
// name at 20, 52 bytes in all. The fields must keep this order, because type_at and the expected
// values in the tests fill them by position.
struct Type {
    uint32_t id, sibling, child, first_inst, size;
    std::string name;
};

Type type_at(const unsigned char *t, uint32_t off) {
    const char *n = reinterpret_cast<const char *>(t + off + 20);
    // strnlen stops at 32, so a name field with no zero byte is not read past its end.
    return {word(t, off),      word(t, off + 4),  word(t, off + 8),
            word(t, off + 12), word(t, off + 16), std::string(n, strnlen(n, 32))};
}

// Compares field by field so that a failure names the wrong word. Offsets count from the start of
// the segment, as the stored links do.
void expect_type(const unsigned char *t, uint32_t off, const Type &want) {
    Type got = type_at(t, off);
    EXPECT_EQ(got.id, want.id) << "type at " << off;
    EXPECT_EQ(got.sibling, want.sibling) << "type at " << off;
    EXPECT_EQ(got.child, want.child) << "type at " << off;
    EXPECT_EQ(got.first_inst, want.first_inst) << "type at " << off;
    EXPECT_EQ(got.size, want.size) << "type at " << off;
    EXPECT_EQ(got.name, want.name) << "type at " << off;
    // The name field is zero after the name.
    for (size_t i = want.name.size(); i < 32; ++i)
        EXPECT_EQ(t[off + 20 + i], 0) << "name byte " << i << " of type at " << off;
}

// Checks the 16-byte header of an instance entry; its data starts at off + 16.
void expect_inst(const unsigned char *s, uint32_t off, uint32_t id, uint32_t parent, uint32_t next, uint32_t enabled) {
    EXPECT_EQ(word(s, off), id) << "instance at " << off;
    EXPECT_EQ(word(s, off + 4), parent) << "instance at " << off;
    EXPECT_EQ(word(s, off + 8), next) << "instance at " << off;
    EXPECT_EQ(word(s, off + 12), enabled) << "instance at " << off;
}

}  // namespace

TEST(CofferLayout, EmptyStorageGetsTheRoots) {
    TempStore store;
    open_store();
    const unsigned char *t = store.raw(1), *s = store.raw(2);
    ASSERT_TRUE(t && s);
    // The first word counts the bytes in use, itself included: 4 + 52 = 56 here, and 4 + 16 = 20
    // for the instances, as the root has no data.
    EXPECT_EQ(word(t, 0), 56u);
    // A link of 0 means none, since offset 0 holds the used count and no entry can start there.
    // The first-instance link 4 is an offset into the other segment.
    expect_type(t, 4, {1, 0, 0, 4, 0, "root"});
    EXPECT_EQ(word(s, 0), 20u);
    expect_inst(s, 4, 1, 0, 0, 1);
    // Nothing is written past the roots.
    for (uint32_t i = 56; i < 0x8000; ++i)
        ASSERT_EQ(t[i], 0) << "types byte " << i;
    for (uint32_t i = 20; i < 0x40000; ++i)
        ASSERT_EQ(s[i], 0) << "instances byte " << i;
}

TEST(CofferLayout, TypesAreAppendedAndLinkedAsLastChild) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Board", 2128, "Family"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Other", 7, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Third", 0, "root"), COFFER_OK);
    // This name has 36 characters; the entry at 264 keeps 31 of them and a final zero byte.
    ASSERT_EQ(CofferCreateDataType("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1, "Board"), COFFER_OK);
    const unsigned char *t = store.raw(1);
    ASSERT_TRUE(t);
    EXPECT_EQ(word(t, 0), 56u + 5 * 52);
    expect_type(t, 4, {1, 0, 56, 4, 0, "root"});
    // Board lies next in memory at 108 but is Family's child, so Family's sibling link skips it to
    // Other at 160.
    expect_type(t, 56, {1, 160, 108, 0, 30, "Family"});
    expect_type(t, 108, {1, 0, 264, 0, 2128, "Board"});
    expect_type(t, 160, {1, 212, 0, 0, 7, "Other"});
    expect_type(t, 212, {1, 0, 0, 0, 0, "Third"});
    expect_type(t, 264, {1, 0, 0, 0, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"});
}

TEST(CofferLayout, InstancesAreAppendedRoundedAndLinked) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Board", 5, "Family"), COFFER_OK);
    uint32_t id = 0;
    const char fam[30] = "CORVEL4SPAN";
    ASSERT_EQ(CofferCreateInstance("Family", fam, "root", 1, &id), COFFER_OK);  // at 20, 16 + 32 bytes
    ASSERT_EQ(CofferCreateInstance("Family", nullptr, "root", 1, &id), COFFER_OK);  // at 68
    const unsigned char five[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(CofferCreateInstance("Board", five, "Family", 2, &id), COFFER_OK);  // at 116, 16 + 8 bytes
    ASSERT_EQ(CofferCreateInstance("Board", nullptr, "Family", 1, &id), COFFER_OK);  // at 140
    ASSERT_EQ(CofferDisableInstance("Board", 1), COFFER_OK);
    const uint32_t v = 0x01020304;
    // Offset 26 plus 4 bytes ends exactly at the type's size of 30, and the word is not aligned.
    ASSERT_EQ(CofferSetDataValue("Family", 2, 26, 4, &v), COFFER_OK);

    const unsigned char *t = store.raw(1), *s = store.raw(2);
    ASSERT_TRUE(t && s);
    // 20 + 48 + 48 + 24 + 24 = 164, with data of 30 bytes taking 32 and data of 5 taking 8.
    EXPECT_EQ(word(s, 0), 164u);
    EXPECT_EQ(word(t, 56 + 12), 20u) << "Family's first instance";
    EXPECT_EQ(word(t, 108 + 12), 116u) << "Board's first instance";
    expect_inst(s, 4, 1, 0, 0, 1);
    expect_inst(s, 20, 1, 1, 68, 1);
    EXPECT_EQ(0, std::memcmp(s + 36, fam, 30));
    expect_inst(s, 68, 2, 1, 0, 1);
    EXPECT_EQ(word(s, 84 + 26), 0x01020304u) << "little-endian data word at offset 26";
    EXPECT_EQ(s[84 + 26], 0x04);
    // The link to 140 joins two Boards with different parents: the list runs per type. Disabling
    // clears the last word only and leaves the entry linked.
    expect_inst(s, 116, 1, 2, 140, 0);
    EXPECT_EQ(0, std::memcmp(s + 132, five, 5));
    expect_inst(s, 140, 2, 1, 0, 1);
}

TEST(CofferLayout, StorageWrittenByAnotherWriterIsReadAsItLies) {
    // Build a store's bytes by hand (one type "Rec" of 4 bytes with two
    // instances under the root) and read it through the calls.
    TempStore store;
    // Opening first creates the segments and the roots. The words not written below stay zero,
    // which ends the lists.
    open_store();
    unsigned char *t = store.raw(1), *s = store.raw(2);
    ASSERT_TRUE(t && s);
    using coffer::put_u32le;
    put_u32le(t + 4 + 8, 56);  // root's first child
    put_u32le(t + 56, 1);
    put_u32le(t + 56 + 12, 40);  // first instance: the second entry written
    put_u32le(t + 56 + 16, 4);
    std::memcpy(t + 56 + 20, "Rec", 3);
    put_u32le(t, 108);
    put_u32le(s + 20, 7);  // id 7 at 20, after the one at 40
    put_u32le(s + 24, 1);
    put_u32le(s + 32, 1);
    put_u32le(s + 36, 0xCAFEF00D);
    put_u32le(s + 40, 3);  // id 3 at 40 -> 20
    put_u32le(s + 44, 1);
    put_u32le(s + 48, 20);
    put_u32le(s + 52, 1);
    // Two entries of 16 + 4 bytes follow the root: 20 + 2 * 20 = 60, where the next instance will
    // go.
    put_u32le(s, 60);

    uint32_t id = 0, v = 0;
    ASSERT_EQ(CofferGetFirstInstance("Rec", "root", 1, &id), COFFER_OK);
    EXPECT_EQ(id, 3u);
    ASSERT_EQ(CofferGetNextInstance(&id), COFFER_OK);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(CofferGetNextInstance(&id), COFFER_ERR_NO_MORE);
    ASSERT_EQ(CofferGetDataValue("Rec", 7, 0, 4, &v), COFFER_OK);
    EXPECT_EQ(v, 0xCAFEF00Du);
    // The next id follows the largest in the list, not the last one.
    ASSERT_EQ(CofferCreateInstance("Rec", nullptr, "root", 1, &id), COFFER_OK);
    // 7 + 1 = 8; counting the entries would give 3, and going by the entry at the highest offset
    // would give 4.
    EXPECT_EQ(id, 8u);
    EXPECT_EQ(word(s, 48), 20u);
    EXPECT_EQ(word(s, 28), 60u) << "appended after the list's last entry";
}

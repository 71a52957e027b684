// Damaged segments: offsets out of range, links that loop, sizes and counts
// too large. Each is answered with COFFER_ERR_DAMAGED, nothing crashes and
// the damaged bytes are left as they were. Runs the store over private
// memory (no System V objects) and, for one case, over the real segments.
#include "coffer_fixture.h"
#include "store.h"

#include <functional>
#include <vector>

using namespace coffer_test;
using coffer::put_u32le;

namespace {

int lock_ok(void *) { return 0; }
int lock_fails(void *) { return -1; }

// A store in private memory with a small known tree:
//   types:  root@4 -> Family@56 (30 bytes) -> Board@108 (16 bytes); Other@160 (4 bytes) under root
//   insts:  Family#1@20 (48 bytes), Board#1@68 and Board#2@100 (32 bytes each) under Family#1
struct Mem {
    // Both segments start zeroed, like fresh shared memory. store_attach then sets up the root
    // type and root instance below which the constructor creates its tree.
    std::vector<unsigned char> types = std::vector<unsigned char>(0x8000);
    std::vector<unsigned char> insts = std::vector<unsigned char>(0x40000);
    coffer::Store st;

    explicit Mem(coffer::LockOps lock = {lock_ok, lock_ok, nullptr}) {
        coffer::Segments seg{types.data(), 0x8000, insts.data(), 0x40000};
        // Attaching and filling use working locks. The lock under test is put in at the end,
        // because a failing one would already break the setup.
        EXPECT_EQ(coffer::store_attach(st, seg, {lock_ok, lock_ok, nullptr}), COFFER_OK);
        uint32_t id = 0;
        EXPECT_EQ(coffer::store_create_type(st, "Family", 30, "root"), COFFER_OK);
        EXPECT_EQ(coffer::store_create_type(st, "Board", 16, "Family"), COFFER_OK);
        EXPECT_EQ(coffer::store_create_type(st, "Other", 4, "root"), COFFER_OK);
        EXPECT_EQ(coffer::store_create_instance(st, "Family", nullptr, "root", 1, &id), COFFER_OK);
        EXPECT_EQ(coffer::store_create_instance(st, "Board", nullptr, "Family", 1, &id), COFFER_OK);
        EXPECT_EQ(coffer::store_create_instance(st, "Board", nullptr, "Family", 1, &id), COFFER_OK);
        // These totals pin the layout that the offsets in the damage table count on: 160 + 52 =
        // 212 and 100 + 32 = 132. An instance entry is a 16-byte header plus its data, rounded up,
        // so Family's 30 bytes take 48.
        EXPECT_EQ(coffer::get_u32le(types.data()), 212u);
        EXPECT_EQ(coffer::get_u32le(insts.data()), 132u);
        st.lock = lock;
    }
    void t(uint32_t off, uint32_t v) { put_u32le(types.data() + off, v); }
    void i(uint32_t off, uint32_t v) { put_u32le(insts.data() + off, v); }
};

using Op = std::function<CofferReturnCode(coffer::Store &)>;

char g_name[COFFER_NAME_SIZE];
uint32_t g_id;
unsigned char g_buf[64];

// Every operation, so each damage is also run through all of them.
const std::vector<std::pair<const char *, Op>> &all_ops() {
    // Instance 2 is the last in Board's list, so get, set and disable have to follow the link from
    // instance 1 to reach it. The two next operations continue from what an earlier first call
    // left remembered in the store.
    static const std::vector<std::pair<const char *, Op>> ops = {
        {"create type", [](coffer::Store &s) { return coffer::store_create_type(s, "New", 4, "Board"); }},
        {"create instance",
         [](coffer::Store &s) { return coffer::store_create_instance(s, "Board", g_buf, "Family", 1, &g_id); }},
        {"first type", [](coffer::Store &s) { return coffer::store_first_type(s, "Family", g_name); }},
        {"next type", [](coffer::Store &s) { return coffer::store_next_type(s, g_name); }},
        {"first instance",
         [](coffer::Store &s) { return coffer::store_first_instance(s, "Board", "Family", 1, &g_id); }},
        {"next instance", [](coffer::Store &s) { return coffer::store_next_instance(s, &g_id); }},
        {"get", [](coffer::Store &s) { return coffer::GetSetDataValue(s, "Board", 2, 0, 16, g_buf, false); }},
        {"set", [](coffer::Store &s) { return coffer::GetSetDataValue(s, "Board", 2, 0, 16, g_buf, true); }},
        {"disable", [](coffer::Store &s) { return coffer::EnableDisableInstance(s, "Board", 2, 0); }},
    };
    return ops;
}

Op op_named(const char *name) {
    for (const auto &[n, op] : all_ops())
        if (std::string(n) == name)
            return op;
    ADD_FAILURE() << "no op " << name;
    return [](coffer::Store &) { return COFFER_OK; };
}

struct Damage {
    const char *what;
    std::function<void(Mem &)> damage;
    const char *op;  // this operation must report the damage
};

// Offsets are an entry's start plus a field. In a type, +4 is the next sibling, +8 the first
// child, +12 the first instance and +16 the data size; in an instance, +0 is the id and +8 the
// next instance. An entry must also end within the used part: a type at 200 would end at 252, past
// 212, and Board#2 with a data size of 20 would end at 100 + 16 + 20 = 136, past 132.
const Damage kDamages[] = {
    {"types next-free past the segment", [](Mem &m) { m.t(0, 0x8001); }, "first type"},
    {"types next-free below the roots", [](Mem &m) { m.t(0, 55); }, "get"},
    {"types next-free zero after open", [](Mem &m) { m.t(0, 0); }, "create type"},
    {"instances next-free past the segment", [](Mem &m) { m.i(0, 0x40001); }, "first instance"},
    {"instances next-free huge", [](Mem &m) { m.i(0, 0xFFFFFFFF); }, "get"},
    {"instances next-free below the root", [](Mem &m) { m.i(0, 19); }, "disable"},
    {"root's first child past next-free", [](Mem &m) { m.t(4 + 8, 0x7FF0); }, "get"},
    {"root's first child inside the header", [](Mem &m) { m.t(4 + 8, 2); }, "create type"},
    {"type entry straddling next-free", [](Mem &m) { m.t(4 + 8, 200); }, "first type"},
    {"sibling loop", [](Mem &m) { m.t(160 + 4, 56); }, "create type"},
    {"sibling points to itself", [](Mem &m) { m.t(56 + 4, 56); }, "create type"},
    {"child points back to an ancestor", [](Mem &m) { m.t(108 + 8, 56); }, "create type"},
    {"remembered sibling out of range", [](Mem &m) { m.t(108 + 4, 0x9000); }, "next type"},
    {"first instance past next-free", [](Mem &m) { m.t(108 + 12, 0x3FFF0); }, "get"},
    {"first instance of the parent type out of range", [](Mem &m) { m.t(56 + 12, 0xFFFFFFF0); }, "create instance"},
    {"instance next loop", [](Mem &m) { m.i(100 + 8, 68); }, "create instance"},
    {"instance next points to itself", [](Mem &m) { m.i(68 + 8, 68); }, "get"},
    {"instance next straddling next-free", [](Mem &m) { m.i(100 + 8, 120); }, "create instance"},
    {"instance next loop met by an iteration",
     [](Mem &m) {
         // The links now run from 68 to 100 and back to 68. With 9 in the word at +4, neither
         // instance matches Family#1; otherwise the walk would stop at Board#1 and not meet the
         // loop.
         m.i(100 + 8, 68);
         m.i(68 + 4, 9);
         m.i(100 + 4, 9);
     },
     "first instance"},
    {"type data size past the used part", [](Mem &m) { m.t(108 + 16, 20); }, "get"},
    {"type data size huge", [](Mem &m) { m.t(108 + 16, 0xFFFFFF00); }, "set"},
    {"largest instance id at the top", [](Mem &m) { m.i(100, 0xFFFFFFFF); }, "create instance"},
};

}  // namespace

TEST(CofferDamage, EachDamageIsReportedAndLeavesTheBytesAlone) {
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(d.what);
        Mem m;
        d.damage(m);
        // The bad link sits in Board, Family's only child. The first call has to succeed and leave
        // that link remembered, so that the next call is the one to meet it.
        if (std::string(d.op) == "next type") {
            ASSERT_EQ(coffer::store_first_type(m.st, "Family", g_name), COFFER_OK);
        }
        // Copied after the damage is done, so the comparison covers what the operation itself
        // writes: the refusal has to come before its first write.
        const std::vector<unsigned char> types = m.types, insts = m.insts;
        EXPECT_EQ(op_named(d.op)(m.st), COFFER_ERR_DAMAGED) << d.op;
        EXPECT_TRUE(types == m.types) << "types segment changed";
        EXPECT_TRUE(insts == m.insts) << "instances segment changed";
    }
}

TEST(CofferDamage, NoOperationCrashesOnAnyDamage) {
    // Every operation against every damage: any answer is fine but a crash,
    // a hang or (under the sanitizers) a stray access.
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(d.what);
        Mem m;
        d.damage(m);
        // The answers are ignored. These calls give the two next operations a position to continue
        // from, where the damage allows it.
        coffer::store_first_type(m.st, "root", g_name);
        coffer::store_first_instance(m.st, "Board", "Family", 1, &g_id);
        for (const auto &[name, op] : all_ops()) {
            CofferReturnCode rc = op(m.st);
            EXPECT_LE(rc, COFFER_ERR_DAMAGED) << name;
        }
    }
}

TEST(CofferDamage, AttachingDamagedStorageIsRefused) {
    Mem m;
    // 0x50000 lies past the end of the 0x40000-byte segment. The refused attach has to leave the
    // new store closed, so that later calls do not walk these segments.
    m.i(0, 0x50000);
    coffer::Store other;
    coffer::Segments seg{m.types.data(), 0x8000, m.insts.data(), 0x40000};
    EXPECT_EQ(coffer::store_attach(other, seg, {lock_ok, lock_ok, nullptr}), COFFER_ERR_DAMAGED);
    EXPECT_FALSE(other.open);
    EXPECT_EQ(coffer::store_first_type(other, "root", g_name), COFFER_ERR_CLOSED);
}

TEST(CofferDamage, UnalignedLinksEndInBoundedWalks) {
    // Links into the middle of entries read garbage but stay inside the used
    // part; every walk ends.
    for (uint32_t link = 5; link < 212; link += 7) {
        Mem m;
        m.t(4 + 8, link);
        m.i(68 + 8, link % 132);
        for (const auto &[name, op] : all_ops())
            EXPECT_LE(op(m.st), COFFER_ERR_DAMAGED) << name << " link " << link;
    }
}

TEST(CofferLock, FailedObtainIsASystemFailureAndChangesNothing) {
    Mem m({lock_fails, lock_ok, nullptr});
    const std::vector<unsigned char> types = m.types, insts = m.insts;
    // Operations that only read need the lock as well, so they too answer with a system failure.
    for (const auto &[name, op] : all_ops())
        EXPECT_EQ(op(m.st), COFFER_ERR_SYSTEM) << name;
    EXPECT_TRUE(types == m.types);
    EXPECT_TRUE(insts == m.insts);
}

TEST(CofferLock, FailedReleaseIsASystemFailureButTheWorkStaysDone) {
    Mem m({lock_ok, lock_fails, nullptr});
    EXPECT_EQ(coffer::store_create_type(m.st, "New", 4, "root"), COFFER_ERR_SYSTEM);
    // With a working release the second create can give its real answer, which shows that the
    // first one had already written the type. A system failure therefore does not mean that
    // nothing changed.
    m.st.lock.release = lock_ok;
    EXPECT_EQ(coffer::store_create_type(m.st, "New", 4, "root"), COFFER_ERR_TYPE_EXISTS);
}

TEST(CofferDamage, SharedSegmentWithCountsTooLargeIsReportedThenUsableAgain) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Rec", 4, "root"), COFFER_OK);
    uint32_t id = 0;
    ASSERT_EQ(CofferCreateInstance("Rec", nullptr, "root", 1, &id), COFFER_OK);
    unsigned char *s = store.raw(2);
    ASSERT_TRUE(s);
    uint32_t saved = word(s, 0);
    put_u32le(s, 0x7FFFFFFF);
    EXPECT_EQ(CofferGetFirstInstance("Rec", "root", 1, &id), COFFER_ERR_DAMAGED);
    EXPECT_EQ(CofferCreateInstance("Rec", nullptr, "root", 1, &id), COFFER_ERR_DAMAGED);
    EXPECT_EQ(word(s, 0), 0x7FFFFFFFu);
    // The lock was given back: once repaired, the store answers normally.
    put_u32le(s, saved);
    EXPECT_EQ(CofferGetFirstInstance("Rec", "root", 1, &id), COFFER_OK);
    EXPECT_EQ(id, 1u);
    int sem = semget(store.key(0), 0, 0);
    // 1 means free: the refused calls released the lock although they ended early.
    EXPECT_EQ(semctl(sem, 0, GETVAL), 1);
}

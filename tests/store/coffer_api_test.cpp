// The Coffer* calls on a fresh temporary store: every result code of each
// call, the order in which calls check their arguments, the open state and
// the store's contents, and the data paths.
#include "coffer_fixture.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace coffer_test;

namespace {

// One call with its arguments already bound, so a loop can run it and compare the result. The text
// goes into the failure message, because all entries of a table fail at the same EXPECT.
struct Call {
    const char *what;
    std::function<CofferReturnCode()> run;
};

// Shared output places for the lambdas in the tables. They have static storage because the lambdas
// capture nothing and run after the function that built the table has returned.
char g_name[COFFER_NAME_SIZE];
uint32_t g_id;
unsigned char g_buf[64];

// Every call that needs an open store, with valid arguments.
std::vector<Call> valid_calls() {
    return {
        {"CreateDataType", [] { return CofferCreateDataType("T", 4, "root"); }},
        {"CreateInstance", [] { return CofferCreateInstance("T", nullptr, "root", 1, &g_id); }},
        {"GetFirstDataType", [] { return CofferGetFirstDataType("root", g_name); }},
        {"GetNextDataType", [] { return CofferGetNextDataType(g_name); }},
        {"GetFirstInstance", [] { return CofferGetFirstInstance("T", "root", 1, &g_id); }},
        {"GetNextInstance", [] { return CofferGetNextInstance(&g_id); }},
        {"GetDataValue", [] { return CofferGetDataValue("T", 1, 0, 4, g_buf); }},
        {"SetDataValue", [] { return CofferSetDataValue("T", 1, 0, 4, g_buf); }},
        {"DisableInstance", [] { return CofferDisableInstance("T", 1); }},
        {"EnableInstance", [] { return CofferEnableInstance("T", 1); }},
    };
}

// Argument faults, each answered with invalid parameters before anything else.
std::vector<Call> invalid_calls() {
    // Each entry breaks one argument and keeps the rest valid, so the answer can come only from
    // that argument. The null data pointer in the CreateInstance entries is not a fault: it asks
    // for a zeroed instance. Ids start at 1, which makes 0 an argument fault and not an instance
    // that was not found.
    return {
        {"CreateDataType null name", [] { return CofferCreateDataType(nullptr, 4, "root"); }},
        {"CreateDataType null parent", [] { return CofferCreateDataType("T", 4, nullptr); }},
        {"CreateInstance null type", [] { return CofferCreateInstance(nullptr, nullptr, "root", 1, &g_id); }},
        {"CreateInstance null parent type", [] { return CofferCreateInstance("T", nullptr, nullptr, 1, &g_id); }},
        {"CreateInstance parent id 0", [] { return CofferCreateInstance("T", nullptr, "root", 0, &g_id); }},
        {"CreateInstance null out", [] { return CofferCreateInstance("T", nullptr, "root", 1, nullptr); }},
        {"GetFirstDataType null parent", [] { return CofferGetFirstDataType(nullptr, g_name); }},
        {"GetFirstDataType null out", [] { return CofferGetFirstDataType("root", nullptr); }},
        {"GetNextDataType null out", [] { return CofferGetNextDataType(nullptr); }},
        {"GetFirstInstance null type", [] { return CofferGetFirstInstance(nullptr, "root", 1, &g_id); }},
        {"GetFirstInstance null parent type", [] { return CofferGetFirstInstance("T", nullptr, 1, &g_id); }},
        {"GetFirstInstance parent id 0", [] { return CofferGetFirstInstance("T", "root", 0, &g_id); }},
        {"GetFirstInstance null out", [] { return CofferGetFirstInstance("T", "root", 1, nullptr); }},
        {"GetNextInstance null out", [] { return CofferGetNextInstance(nullptr); }},
        {"GetDataValue null type", [] { return CofferGetDataValue(nullptr, 1, 0, 4, g_buf); }},
        {"GetDataValue id 0", [] { return CofferGetDataValue("T", 0, 0, 4, g_buf); }},
        {"GetDataValue null buffer", [] { return CofferGetDataValue("T", 1, 0, 4, nullptr); }},
        {"SetDataValue null type", [] { return CofferSetDataValue(nullptr, 1, 0, 4, g_buf); }},
        {"SetDataValue id 0", [] { return CofferSetDataValue("T", 0, 0, 4, g_buf); }},
        {"SetDataValue null buffer", [] { return CofferSetDataValue("T", 1, 0, 4, nullptr); }},
        {"DisableInstance null type", [] { return CofferDisableInstance(nullptr, 1); }},
        {"DisableInstance id 0", [] { return CofferDisableInstance("T", 0); }},
        {"EnableInstance null type", [] { return CofferEnableInstance(nullptr, 1); }},
        {"EnableInstance id 0", [] { return CofferEnableInstance("T", 0); }},
        {"OpenStorage null name", [] { return CofferOpenStorage(nullptr, &g_id); }},
        {"OpenStorage null id", [] { return CofferOpenStorage(g_name, nullptr); }},
    };
}

// Walks the direct children of a type in creation order. The first call sets a position that the
// store remembers and the next calls advance it, so this walk has to finish before another type
// walk starts.
std::vector<std::string> child_types(const char *parent) {
    std::vector<std::string> out;
    char name[COFFER_NAME_SIZE];
    CofferReturnCode rc = CofferGetFirstDataType(parent, name);
    while (rc == COFFER_OK) {
        out.emplace_back(name);
        rc = CofferGetNextDataType(name);
    }
    // The loop leaves on whatever is not success. This check tells a list that ended from a walk
    // that failed, which would otherwise look like a short or empty list.
    EXPECT_EQ(rc, COFFER_ERR_NO_MORE);
    return out;
}

// The same kind of walk for the instances of a type below one parent instance. The result depends
// on the current retrieve mode: disabled instances are missing unless
// CofferSetRetrieveAllInstances is in force.
std::vector<uint32_t> instances(const char *type, const char *parent_type, uint32_t parent_id) {
    std::vector<uint32_t> out;
    uint32_t id = 0;
    CofferReturnCode rc = CofferGetFirstInstance(type, parent_type, parent_id, &id);
    while (rc == COFFER_OK) {
        out.push_back(id);
        rc = CofferGetNextInstance(&id);
    }
    EXPECT_EQ(rc, COFFER_ERR_NO_MORE);
    return out;
}

// There is no length argument for data: the type's data size decides how many bytes are copied, so
// the caller's buffer must be at least that long. Null leaves the new instance zeroed.
uint32_t make(const char *type, const char *parent_type, uint32_t parent_id, const void *data = nullptr) {
    uint32_t id = 0;
    EXPECT_EQ(CofferCreateInstance(type, data, parent_type, parent_id, &id), COFFER_OK) << type;
    return id;
}

}  // namespace

TEST(CofferOpen, ArgumentsAreCheckedFirstThenTheOpenStore) {
    TempStore store;
    // On a closed store, the answer invalid parameters instead of closed shows that arguments come
    // first. The two faulty opens in the list must also leave the store closed, or the loop of
    // valid calls after this one would not get its answer.
    for (const Call &c : invalid_calls())
        EXPECT_EQ(c.run(), COFFER_ERR_PARAM) << c.what << " (closed)";
    for (const Call &c : valid_calls())
        EXPECT_EQ(c.run(), COFFER_ERR_CLOSED) << c.what;
    open_store();
    // The type T still does not exist here, so the same answer on an open store shows that
    // arguments are checked before the type is looked up.
    for (const Call &c : invalid_calls())
        EXPECT_EQ(c.run(), COFFER_ERR_PARAM) << c.what << " (open)";
}

TEST(CofferOpen, NoLocationGivesNoLocation) {
    TempStore store;
    char name[COFFER_NAME_SIZE];
    uint32_t id = 0;
    unsetenv("KVRNCFGPATH");
    EXPECT_EQ(CofferOpenStorage(name, &id), COFFER_ERR_NO_LOCATION);
    setenv("KVRNCFGPATH", "", 1);
    EXPECT_EQ(CofferOpenStorage(name, &id), COFFER_ERR_NO_LOCATION);
    EXPECT_EQ(CofferCreateDataType("T", 1, "root"), COFFER_ERR_CLOSED);
}

TEST(CofferOpen, UnusableLocationIsASystemFailureAndNothingStaysOpen) {
    TempStore store;
    char name[COFFER_NAME_SIZE];
    uint32_t id = 0;
    std::string missing = store.dir() + "/no/such/dir";
    setenv("KVRNCFGPATH", missing.c_str(), 1);
    CofferDebugOn(1);
    // The directory is missing, so creating the location file in it fails. Level 1 reports this
    // from the inside out: first the open() that failed, then the segment that was being attached.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CofferOpenStorage(name, &id), COFFER_ERR_SYSTEM);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "shmopen : open() failed: No such file or directory\n"
              "CofferOpenStorage : shmopen() failed for types\n");
    CofferDebugOff();
    // A half-finished open must not count as open, or this call would work on segments that were
    // not attached and the next open would not start afresh.
    EXPECT_EQ(CofferCreateDataType("T", 1, "root"), COFFER_ERR_CLOSED);
    // The right location then opens normally.
    setenv("KVRNCFGPATH", store.dir().c_str(), 1);
    open_store();
}

TEST(CofferOpen, LinkPlantedAtTheLocationIsNotFollowed) {
    TempStore store(false);
    // A dangling link at the location's name would have the open create the
    // file it points to.
    std::string target = store.dir() + "/planted";
    ASSERT_EQ(symlink(target.c_str(), store.location().c_str()), 0);
    char name[COFFER_NAME_SIZE];
    uint32_t id = 0;
    EXPECT_EQ(CofferOpenStorage(name, &id), COFFER_ERR_SYSTEM);
    // The target itself is looked at: had the open followed the link, the file would now exist in
    // the store's directory.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(CofferCreateDataType("T", 1, "root"), COFFER_ERR_CLOSED);
}

TEST(CofferOpen, SecondOpenAnswersRootWithoutTouchingTheSegments) {
    TempStore store;
    open_store();
    unsigned char *types = store.raw(1);
    ASSERT_NE(types, nullptr);
    // Damage the header: a second open must not look at it.
    coffer::put_u32le(types, 0xFFFFFFF0u);
    // Both outputs start with wrong values, so finding root and 1 in them afterwards proves that
    // the second open filled them in.
    char name[COFFER_NAME_SIZE] = "garbage";
    uint32_t id = 77;
    EXPECT_EQ(CofferOpenStorage(name, &id), COFFER_OK);
    EXPECT_STREQ(name, "root");
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(CofferCloseStorage(), COFFER_OK);
    // Still open after the close: the next operation sees the damage.
    EXPECT_EQ(CofferCreateDataType("T", 1, "root"), COFFER_ERR_DAMAGED);
}

TEST(CofferOpen, ContentsPersistAcrossProcessAttachments) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    // The type's size, 30, decides how many bytes are copied from the literal, so its 11
    // characters are followed by zeros instead of ending after one terminator.
    uint32_t id = make("Family", "root", 1, "CORVEL4SPAN\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    // A new attachment, as another process would make, sees the same records.
    coffer::forget_process_store();
    open_store();
    char name[31] = {};
    EXPECT_EQ(CofferGetDataValue("Family", id, 0, 30, name), COFFER_OK);
    EXPECT_STREQ(name, "CORVEL4SPAN");
    EXPECT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_ERR_TYPE_EXISTS);
}

TEST(CofferOpen, FilesAndIpcObjectsAreOwnerAndGroupOnly) {
    TempStore store(false);
    // open() takes the bits of the umask off the requested mode: under 022, 0660 would arrive as
    // 0640. With a mask of 0 the mode checked below is the one the store asked for. The old mask
    // is put back right after the open because it belongs to the whole process.
    mode_t old = umask(0);
    open_store();
    umask(old);
    struct stat sb;
    ASSERT_EQ(stat(store.location().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0660u);
    for (int id = 1; id <= 2; ++id) {
        shmid_ds ds{};
        // Size 0 without IPC_CREAT makes this a look-up, so a missing segment gives -1 instead of
        // being created. Key 1 is the types segment of 0x8000 bytes, key 2 the instances segment
        // of 0x40000.
        int shm = shmget(store.key(id), 0, 0);
        ASSERT_NE(shm, -1);
        ASSERT_EQ(shmctl(shm, IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.shm_perm.mode & 0777, 0660u) << "segment " << id;
        EXPECT_EQ(ds.shm_segsz, id == 1 ? 0x8000u : 0x40000u);
    }
    int sem = semget(store.key(0), 0, 0);
    ASSERT_NE(sem, -1);
    semid_ds ds{};
    ASSERT_EQ(semctl(sem, 0, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0660u);
    EXPECT_EQ(ds.sem_nsems, 1u);
    // One semaphore serves as the store's lock and 1 means free: the open took it and gave it
    // back.
    EXPECT_EQ(semctl(sem, 0, GETVAL), 1);
}

TEST(CofferOpen, FixedPathLocationGoesUnderTheTestRoot) {
    TempStore store(false);
    // KVRN_ROOT is the temporary root, whose usr/kelvarin/cfg holds the location.
    setenv("KVRNCFGPATH", "/usr/kelvarin/cfg", 1);
    ASSERT_FALSE(std::filesystem::exists(store.location()));
    open_store();
    EXPECT_TRUE(std::filesystem::exists(store.location()));
    EXPECT_EQ(store.location(), store.root() + "/usr/kelvarin/cfg/.smsi");
}

TEST(CofferTypes, CreateAndFindWithEveryResult) {
    TempStore store;
    open_store();
    EXPECT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    EXPECT_EQ(CofferCreateDataType("Board", 2128, "Family"), COFFER_OK);
    EXPECT_EQ(CofferCreateDataType("Other", 4, "root"), COFFER_OK);
    // Type names are unique in the whole store, not just below one parent, so Board under Other is
    // refused. The table runs in order and its last entry creates Chip, which the child lists
    // below then expect.
    struct Case {
        const char *name, *parent;
        CofferReturnCode rc;
    } cases[] = {
        {"Board", "Other", COFFER_ERR_TYPE_EXISTS},  // exists under another parent
        {"Family", "root", COFFER_ERR_TYPE_EXISTS},
        {"root", "root", COFFER_ERR_TYPE_EXISTS},
        {"New", "Nowhere", COFFER_ERR_NO_PARENT_TYPE},
        {"Board", "Nowhere", COFFER_ERR_TYPE_EXISTS},  // the name is checked before the parent
        {"Chip", "Board", COFFER_OK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CofferCreateDataType(c.name, 8, c.parent), c.rc) << c.name << " under " << c.parent;
    EXPECT_EQ(child_types("root"), (std::vector<std::string>{"Family", "Other"}));
    EXPECT_EQ(child_types("Family"), (std::vector<std::string>{"Board"}));
    EXPECT_EQ(child_types("Board"), (std::vector<std::string>{"Chip"}));
    char name[COFFER_NAME_SIZE];
    // A type without children is not an error: the first call already answers no more entries, and
    // so does the next call after it. A parent that does not exist has its own code.
    EXPECT_EQ(CofferGetFirstDataType("Chip", name), COFFER_ERR_NO_MORE);
    EXPECT_EQ(CofferGetNextDataType(name), COFFER_ERR_NO_MORE);
    EXPECT_EQ(CofferGetFirstDataType("Nowhere", name), COFFER_ERR_NO_PARENT_TYPE);
}

TEST(CofferTypes, IterationRestartsAndEndsCleanly) {
    TempStore store;
    open_store();
    for (const char *n : {"A", "B", "C"})
        ASSERT_EQ(CofferCreateDataType(n, 1, "root"), COFFER_OK);
    char name[COFFER_NAME_SIZE];
    ASSERT_EQ(CofferGetFirstDataType("root", name), COFFER_OK);
    ASSERT_EQ(CofferGetNextDataType(name), COFFER_OK);
    EXPECT_STREQ(name, "B");
    // A new first call starts over.
    ASSERT_EQ(CofferGetFirstDataType("root", name), COFFER_OK);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(child_types("root"), (std::vector<std::string>{"A", "B", "C"}));
    // Past the end it keeps answering no more entries.
    EXPECT_EQ(CofferGetNextDataType(name), COFFER_ERR_NO_MORE);
}

TEST(CofferTypes, LongNamesAreCutTo31AndFoundByTheFullName) {
    TempStore store;
    open_store();
    const std::string longer = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 characters
    ASSERT_EQ(CofferCreateDataType(longer.c_str(), 4, "root"), COFFER_OK);
    EXPECT_EQ(child_types("root"), (std::vector<std::string>{longer.substr(0, 31)}));
    // Names are cut before they are compared, so three spellings meet in one type: the full 36
    // characters, the first 31, and those 31 followed by -other. The same cut applies to a name
    // given as type or parent, which is why the calls below find the type by its full name.
    EXPECT_EQ(CofferCreateDataType(longer.substr(0, 31).c_str(), 4, "root"), COFFER_ERR_TYPE_EXISTS);
    EXPECT_EQ(CofferCreateDataType((longer.substr(0, 31) + "-other").c_str(), 4, "root"), COFFER_ERR_TYPE_EXISTS);
    uint32_t id = make(longer.c_str(), "root", 1);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(CofferCreateDataType("Kid", 4, longer.c_str()), COFFER_OK);
    EXPECT_EQ(child_types(longer.c_str()), (std::vector<std::string>{"Kid"}));
}

TEST(CofferTypes, FullTypesSegmentGivesFullAndChangesNothing) {
    TempStore store;
    open_store();
    unsigned char *types = store.raw(1);
    ASSERT_NE(types, nullptr);
    int created = 0;
    CofferReturnCode rc = COFFER_OK;
    // Fills the segment until the first refusal. A type entry takes 52 bytes and the first one
    // after the root starts at 56, so (32768 - 56) / 52 gives 629 types. They end at 56 + 52 * 629
    // = 32764, and the 4 bytes left cannot hold another.
    while (rc == COFFER_OK) {
        rc = CofferCreateDataType(("t" + std::to_string(created)).c_str(), 4, "root");
        if (rc == COFFER_OK)
            ++created;
    }
    EXPECT_EQ(rc, COFFER_ERR_FULL);
    EXPECT_EQ(created, (0x8000 - 56) / 52);
    uint32_t next_free = word(types, 0);
    EXPECT_EQ(next_free, 56u + 52u * created);
    // A new child of t0 needs both an entry and a link from its parent. The space has to be
    // checked before either is written, or t0 would point at an entry that is not there. The word
    // 8 bytes into t0's entry is that link.
    EXPECT_EQ(CofferCreateDataType("late", 4, "t0"), COFFER_ERR_FULL);
    EXPECT_EQ(word(types, 0), next_free);
    EXPECT_EQ(word(types, 56 + 8), 0u) << "t0 got no child";
    EXPECT_EQ(child_types("root").size(), static_cast<size_t>(created));
}

TEST(CofferInstances, CreateWithEveryResult) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Board", 16, "Family"), COFFER_OK);
    uint32_t fam = make("Family", "root", 1);
    uint32_t id = 0;
    // The checks run in this order: parent type, parent instance, then the type as a direct child
    // of the parent type. fam is 1, so fam + 5 names instance 6, which does not exist. Where a
    // call has two faults, the earlier check gives the answer. Only the last case creates an
    // instance.
    struct Case {
        const char *type, *parent_type;
        uint32_t parent_id;
        CofferReturnCode rc;
    } cases[] = {
        {"Board", "Nowhere", fam, COFFER_ERR_NO_PARENT_TYPE},
        {"Board", "Family", fam + 5, COFFER_ERR_NO_PARENT_INST},
        {"Nowhere", "Family", fam + 5, COFFER_ERR_NO_PARENT_INST},  // parent instance before the type
        {"Board", "root", 1, COFFER_ERR_NO_TYPE},  // not a direct child of root
        {"Nowhere", "Family", fam, COFFER_ERR_NO_TYPE},
        {"Family", "Family", fam, COFFER_ERR_NO_TYPE},
        {"Board", "Family", fam, COFFER_OK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CofferCreateInstance(c.type, nullptr, c.parent_type, c.parent_id, &id), c.rc)
            << c.type << " under " << c.parent_type << "/" << c.parent_id;
}

TEST(CofferInstances, IdsRunPerTypeWhateverTheParent) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Board", 8, "Family"), COFFER_OK);
    uint32_t f1 = make("Family", "root", 1), f2 = make("Family", "root", 1);
    EXPECT_EQ(f1, 1u);
    EXPECT_EQ(f2, 2u);
    // Board counts its ids across both families: 1, 2, 3, then 4 further down. A parent's list can
    // therefore have gaps, as with 1 and 3 under the first family, and a place in the list is not
    // an id.
    EXPECT_EQ(make("Board", "Family", f1), 1u);
    EXPECT_EQ(make("Board", "Family", f2), 2u);
    EXPECT_EQ(make("Board", "Family", f1), 3u);
    EXPECT_EQ(instances("Board", "Family", f1), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(instances("Board", "Family", f2), (std::vector<uint32_t>{2}));
    // A disabled parent instance still counts as a parent.
    ASSERT_EQ(CofferDisableInstance("Family", f2), COFFER_OK);
    EXPECT_EQ(make("Board", "Family", f2), 4u);
}

TEST(CofferInstances, InitialDataIsCopiedAndAbsentDataLeavesZeros) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Rec", 6, "root"), COFFER_OK);
    const unsigned char init[6] = {1, 2, 3, 4, 5, 6};
    uint32_t a = make("Rec", "root", 1, init);
    uint32_t b = make("Rec", "root", 1);
    unsigned char out[6];
    ASSERT_EQ(CofferGetDataValue("Rec", a, 0, 6, out), COFFER_OK);
    EXPECT_EQ(0, std::memcmp(out, init, 6));
    ASSERT_EQ(CofferGetDataValue("Rec", b, 0, 6, out), COFFER_OK);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3] | out[4] | out[5], 0);
}

TEST(CofferInstances, IterationSkipsDisabledUntilRetrieveAll) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 4, "root"), COFFER_OK);
    for (int i = 0; i < 4; ++i)
        make("Family", "root", 1);
    ASSERT_EQ(CofferDisableInstance("Family", 1), COFFER_OK);
    ASSERT_EQ(CofferDisableInstance("Family", 3), COFFER_OK);
    EXPECT_EQ(instances("Family", "root", 1), (std::vector<uint32_t>{2, 4}));
    // The mode stays in force for later walks until the other call switches it back. It changes
    // what a walk shows, not whether an instance is enabled: after the switch back, 1 is still
    // missing, while 3 returns because it was enabled.
    EXPECT_EQ(CofferSetRetrieveAllInstances(), COFFER_OK);
    EXPECT_EQ(instances("Family", "root", 1), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(CofferSetRetrieveEnabledInstances(), COFFER_OK);
    ASSERT_EQ(CofferEnableInstance("Family", 3), COFFER_OK);
    EXPECT_EQ(instances("Family", "root", 1), (std::vector<uint32_t>{2, 3, 4}));
    // All disabled: no instances; but each stays readable and writable by id.
    for (uint32_t id : {2u, 3u, 4u})
        ASSERT_EQ(CofferDisableInstance("Family", id), COFFER_OK);
    uint32_t id = 0;
    EXPECT_EQ(CofferGetFirstInstance("Family", "root", 1, &id), COFFER_ERR_NO_MORE);
    EXPECT_EQ(CofferGetNextInstance(&id), COFFER_ERR_NO_MORE);
    uint32_t v = 0xA5A5A5A5u, back = 0;
    EXPECT_EQ(CofferSetDataValue("Family", 3, 0, 4, &v), COFFER_OK);
    EXPECT_EQ(CofferGetDataValue("Family", 3, 0, 4, &back), COFFER_OK);
    EXPECT_EQ(back, v);
}

TEST(CofferInstances, IterationChecksLikeCreate) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 4, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Board", 4, "Family"), COFFER_OK);
    uint32_t fam = make("Family", "root", 1);
    uint32_t id = 0;
    // Board under root is no type, since it is not a direct child of root. Board under fam is a
    // valid pair whose list is empty, and that is answered with no more entries.
    EXPECT_EQ(CofferGetFirstInstance("Board", "Nowhere", fam, &id), COFFER_ERR_NO_PARENT_TYPE);
    EXPECT_EQ(CofferGetFirstInstance("Board", "Family", 9, &id), COFFER_ERR_NO_PARENT_INST);
    EXPECT_EQ(CofferGetFirstInstance("Board", "root", 1, &id), COFFER_ERR_NO_TYPE);
    EXPECT_EQ(CofferGetFirstInstance("Board", "Family", fam, &id), COFFER_ERR_NO_MORE);
    // The root type's own list holds the root instance only, so the root
    // instance is found as a parent.
    EXPECT_EQ(instances("Family", "root", 1), (std::vector<uint32_t>{fam}));
}

TEST(CofferInstances, FullInstancesSegmentGivesFullAndChangesNothing) {
    TempStore store;
    open_store();
    unsigned char *insts = store.raw(2);
    ASSERT_NE(insts, nullptr);
    ASSERT_EQ(CofferCreateDataType("Big", 0x10000 - 16, "root"), COFFER_OK);  // entries of 0x10000 bytes
    // Creating a type reserves no room for instances, so even a size of 0xFFFFFFFF is accepted.
    // The room is checked when an instance is created: in 32 bits, 0xFFFFFFFF plus the 16 header
    // bytes would wrap to 15 and seem to fit, so the answer full shows that the sum does not wrap.
    ASSERT_EQ(CofferCreateDataType("Huge", 0xFFFFFFFFu, "root"), COFFER_OK);
    uint32_t id = 0;
    EXPECT_EQ(CofferCreateInstance("Huge", nullptr, "root", 1, &id), COFFER_ERR_FULL);
    int made = 0;
    while (CofferCreateInstance("Big", nullptr, "root", 1, &id) == COFFER_OK)
        ++made;
    // 20 + 3 * 0x10000 fits; a fourth would end past 0x40000.
    EXPECT_EQ(made, 3);
    uint32_t next_free = word(insts, 0);
    EXPECT_EQ(next_free, 20u + 3u * 0x10000u);
    // The refused create must neither move next-free nor link an entry, so the word stays equal
    // and the walk still finds three instances.
    EXPECT_EQ(CofferCreateInstance("Big", nullptr, "root", 1, &id), COFFER_ERR_FULL);
    EXPECT_EQ(word(insts, 0), next_free);
    EXPECT_EQ(instances("Big", "root", 1), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(CofferInstances, EntryEndingExactlyAtTheSegmentEndIsFull) {
    TempStore store;
    open_store();
    // 20 + 16 + n == 0x40000 reaches the end of the segment.
    ASSERT_EQ(CofferCreateDataType("Exact", 0x40000 - 36, "root"), COFFER_OK);
    // This entry ends 4 bytes before the segment does: 20 + 16 + 262104 = 262140 of 262144. The
    // limit is strict, so an entry whose end equals the segment size is refused. The refused Exact
    // create must use up no space, or this one would not fit after it.
    ASSERT_EQ(CofferCreateDataType("Fits", 0x40000 - 40, "root"), COFFER_OK);
    uint32_t id = 0;
    EXPECT_EQ(CofferCreateInstance("Exact", nullptr, "root", 1, &id), COFFER_ERR_FULL);
    EXPECT_EQ(CofferCreateInstance("Fits", nullptr, "root", 1, &id), COFFER_OK);
}

TEST(CofferData, OffsetAndLengthAgainstTheTypeSize) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Family", 30, "root"), COFFER_OK);
    ASSERT_EQ(CofferCreateDataType("Board", 2128, "Family"), COFFER_OK);
    uint32_t fam = make("Family", "root", 1);
    uint32_t board = make("Board", "Family", fam);
    // Large enough for the longest permitted copy, 2128 bytes. The cases with length 9999 or
    // 0xFFFFFFFF go beyond this buffer and depend on the call refusing before it copies.
    std::vector<unsigned char> buf(4096, 0xCC);
    // Offset plus length may reach the type's size but not pass it: 2120 + 8 is exactly 2128, 2120
    // + 9 is one too many. Zero bytes at the very end are allowed. 0xFFFFFFFF + 2 would come out
    // as 1 in 32 bits and look small. The root type has no data, so 0 + 0 is its whole range.
    struct Case {
        const char *type;
        uint32_t id, offset, length;
        CofferReturnCode rc;
    } cases[] = {
        {"Board", board, 2120, 8, COFFER_OK},
        {"Board", board, 2120, 9, COFFER_ERR_PARAM},
        {"Board", board, 0, 2128, COFFER_OK},
        {"Board", board, 0, 2129, COFFER_ERR_PARAM},
        {"Board", board, 2128, 0, COFFER_OK},
        {"Board", board, 0xFFFFFFFFu, 2, COFFER_ERR_PARAM},  // would wrap in 32 bits
        {"Board", board, 2, 0xFFFFFFFFu, COFFER_ERR_PARAM},
        {"Board", board + 1, 0, 8, COFFER_ERR_NO_INST},
        {"Board", board + 1, 0, 9999, COFFER_ERR_PARAM},  // size before the instance look-up
        {"Nowhere", board, 0, 8, COFFER_ERR_NO_TYPE},
        {"root", 1, 0, 0, COFFER_OK},
        {"root", 1, 0, 1, COFFER_ERR_PARAM},
    };
    for (const Case &c : cases) {
        // Get runs first, so a set that succeeds writes back the bytes just read and the cases do
        // not influence one another.
        EXPECT_EQ(CofferGetDataValue(c.type, c.id, c.offset, c.length, buf.data()), c.rc)
            << "get " << c.type << " " << c.offset << "+" << c.length;
        EXPECT_EQ(CofferSetDataValue(c.type, c.id, c.offset, c.length, buf.data()), c.rc)
            << "set " << c.type << " " << c.offset << "+" << c.length;
    }
}

TEST(CofferData, PartialUpdatesTouchOnlyTheirBytesAndInstancesStayApart) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Rec", 10, "root"), COFFER_OK);
    const unsigned char ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const unsigned char twos[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    uint32_t a = make("Rec", "root", 1, ones);
    uint32_t b = make("Rec", "root", 1, twos);
    const unsigned char patch[3] = {7, 8, 9};
    // Offset 7 and length 3 end exactly at the last of the 10 bytes. Instance b is filled with
    // another value, so a write that hit the wrong entry would show there.
    ASSERT_EQ(CofferSetDataValue("Rec", a, 7, 3, patch), COFFER_OK);
    unsigned char out[10];
    ASSERT_EQ(CofferGetDataValue("Rec", a, 0, 10, out), COFFER_OK);
    const unsigned char want[10] = {1, 1, 1, 1, 1, 1, 1, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(out, want, 10));
    ASSERT_EQ(CofferGetDataValue("Rec", b, 0, 10, out), COFFER_OK);
    EXPECT_EQ(0, std::memcmp(out, twos, 10));
    unsigned char mid[2];
    ASSERT_EQ(CofferGetDataValue("Rec", a, 6, 2, mid), COFFER_OK);
    EXPECT_EQ(mid[0], 1);
    EXPECT_EQ(mid[1], 7);
}

TEST(CofferData, EnableAndDisableResults) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Rec", 4, "root"), COFFER_OK);
    uint32_t a = make("Rec", "root", 1);
    EXPECT_EQ(CofferDisableInstance("Nowhere", a), COFFER_ERR_NO_TYPE);
    EXPECT_EQ(CofferEnableInstance("Nowhere", a), COFFER_ERR_NO_TYPE);
    EXPECT_EQ(CofferDisableInstance("Rec", a + 1), COFFER_ERR_NO_INST);
    EXPECT_EQ(CofferEnableInstance("Rec", a + 1), COFFER_ERR_NO_INST);
    EXPECT_EQ(CofferDisableInstance("Rec", a), COFFER_OK);
    // Disabling twice is no error: the call sets a state and does not require that it changes.
    EXPECT_EQ(CofferDisableInstance("Rec", a), COFFER_OK);
    EXPECT_EQ(CofferEnableInstance("Rec", a), COFFER_OK);
    EXPECT_EQ(instances("Rec", "root", 1), (std::vector<uint32_t>{a}));
}

TEST(CofferMisc, VersionNamesTheLibrary) {
    const char *v = nullptr;
    EXPECT_EQ(CofferGetVersion(&v), COFFER_OK);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(std::string(v).find("libcoffer.so"), std::string::npos);
}

TEST(CofferMisc, MessagesFollowTheLevel) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("T", 4, "root"), COFFER_OK);

    // Silence has to be captured too. googletest allows one stdout capture at a time, so each
    // CaptureStdout is ended by GetCapturedStdout before the next one begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CofferCreateDataType("T", 4, "root"), COFFER_ERR_TYPE_EXISTS);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(CofferDebugOn(1), COFFER_OK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CofferCreateDataType("T", 4, "root"), COFFER_ERR_TYPE_EXISTS);
    // Level 1 prints failures but no steps. The message names GetSetDataValue, the function that
    // reading and writing share, and not the public call.
    EXPECT_EQ(CofferGetDataValue("T", 1, 0, 4, g_buf), COFFER_ERR_NO_INST);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CofferCreateDataType : Data type already exists\nGetSetDataValue : Instance not found\n");

    EXPECT_EQ(CofferDebugOn(2), COFFER_OK);
    testing::internal::CaptureStdout();
    // Level 2 adds the steps, and they show the order inside a failing call: arguments are checked
    // before the lock is taken, and the lock is released after the instance was not found, so a
    // failure does not keep it.
    EXPECT_EQ(CofferEnableInstance("T", 5), COFFER_ERR_NO_INST);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "EnableDisableInstance : In\n"
              "EnableDisableInstance : Input parameters verified\n"
              "EnableDisableInstance : Lock obtained\n"
              "EnableDisableInstance : Instance not found\n"
              "EnableDisableInstance : Lock released\n"
              "EnableDisableInstance : Out\n");

    EXPECT_EQ(CofferDebugOff(), COFFER_OK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CofferEnableInstance("T", 5), COFFER_ERR_NO_INST);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CofferMisc, OpenStepsAtLevelTwo) {
    TempStore store;
    CofferDebugOn(2);
    testing::internal::CaptureStdout();
    // The semaphore has to exist before the lock can be taken. The root type and root instance are
    // created while the lock is held, so two processes that open together do not both create them.
    open_store();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CofferOpenStorage : In\n"
              "CofferGetLockId : Semaphore created and initialized\n"
              "CofferOpenStorage : Lock obtained\n"
              "CofferOpenStorage : Root type and root instance created\n"
              "CofferOpenStorage : Lock released\n"
              "CofferOpenStorage : Out\n");
    // Another process's open finds the semaphore and the roots in place.
    coffer::forget_process_store();
    testing::internal::CaptureStdout();
    open_store();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CofferOpenStorage : In\n"
              "CofferGetLockId : Semaphore existed. Just opened\n"
              "CofferOpenStorage : Lock obtained\n"
              "CofferOpenStorage : Lock released\n"
              "CofferOpenStorage : Out\n");
}

// Devices: descriptors, driver handles, deposits and attribute functions.
#include "kql_fixture.h"

#include <cstring>
#include <set>

using namespace kqltest;

namespace {

// Exercises what the runtime keeps per device: the handle behind a descriptor, one pointer for
// each key, and one function for each attribute index. Descriptors from newdev are deregistered in
// the fixture's TearDown. A lookup on a device that is not registered fails in the form its return
// type allows: -1, a null pointer or AT_FAILURE.
class Devices : public KqlTest {};

TEST_F(Devices, DescriptorsArePositiveDistinctAndGiveBackTheirHandle) {
    std::set<int> seen;
    // Handle 5 comes twice, so equal handles must still get different descriptors. Handle -1 is
    // accepted too, so a -1 from kq_claimdev does not by itself prove that the device is missing.
    for (int handle : {0, 5, 2047, -1, 5}) {
        int d = newdev(handle);
        ASSERT_GT(d, 0);
        EXPECT_TRUE(seen.insert(d).second) << "descriptor issued twice: " << d;
        EXPECT_EQ(kq_claimdev(d), handle);
    }
    EXPECT_EQ(kq_claimdev(0), -1);
}

TEST_F(Devices, DeregisteredDeviceIsGoneAndNotReissued) {
    // Registered directly, because newdev would list the descriptor for a second deregistration in
    // TearDown.
    int d = _kq_regdev(3);
    ASSERT_GT(d, 0);
    // Not removed before deregistration, so the null claim below shows that deposits go with their
    // device.
    ASSERT_EQ(_kq_deposit(d, 1, &d), 0);
    EXPECT_EQ(_kq_deregdev(d), 0);
    EXPECT_EQ(kq_claimdev(d), -1);
    EXPECT_EQ(_kq_claim(d, 1), nullptr);
    EXPECT_EQ(_kq_deregdev(d), -1);
    int again = newdev(3);
    EXPECT_NE(again, d);
}

TEST_F(Devices, DepositsKeepOnePointerPerKey) {
    int a = newdev(), b = newdev();
    int x = 0, y = 0, z = 0;
    const long keys[] = {VC_KEY_EXTATTR, KQ_KEY_CALLSTRUCT, VC_KEY_QN5TAG, VC_KEY_ECPAIR, EC_BACK_KEY};
    // The keys all get the same pointer, so the claim before each deposit is what exposes two keys
    // sharing a slot.
    for (long k : keys) {
        EXPECT_EQ(_kq_claim(a, k), nullptr) << k;
        ASSERT_EQ(_kq_deposit(a, k, &x), 0) << k;
    }
    ASSERT_EQ(_kq_deposit(b, VC_KEY_QN5TAG, &y), 0);
    ASSERT_EQ(_kq_deposit(a, VC_KEY_QN5TAG, &z), 0);  // replaces
    EXPECT_EQ(_kq_claim(a, VC_KEY_QN5TAG), &z);
    EXPECT_EQ(_kq_claim(b, VC_KEY_QN5TAG), &y);
    EXPECT_EQ(_kq_claim(a, VC_KEY_EXTATTR), &x);
    EXPECT_EQ(_kq_remove(a, VC_KEY_EXTATTR), 0);
    EXPECT_EQ(_kq_claim(a, VC_KEY_EXTATTR), nullptr);
    EXPECT_EQ(_kq_remove(a, VC_KEY_EXTATTR), -1);
    EXPECT_EQ(_kq_claim(a, KQ_KEY_CALLSTRUCT), &x) << "removing one key keeps the others";
}

TEST_F(Devices, UnknownDeviceFailsEveryPerDeviceCall) {
    // A positive number, so the calls have to fail on the lookup and not merely on a sign check.
    const int bad = 0x7ffffff0;
    int x;
    EXPECT_EQ(kq_claimdev(bad), -1);
    EXPECT_EQ(_kq_deposit(bad, 1, &x), -1);
    EXPECT_EQ(_kq_remove(bad, 1), -1);
    EXPECT_EQ(_kq_claim(bad, 1), nullptr);
    EXPECT_EQ(_kq_regseterr(bad, [](int, int) { return 0; }), -1);
    EXPECT_EQ(_kq_regattr(bad, KQ_ATTR_LASTERR, nullptr), -1);
    EXPECT_EQ(_kq_deregdev(bad), -1);
    EXPECT_EQ(ATDV_LASTERR(bad), AT_FAILURE);
    EXPECT_EQ(ATDV_NAMEP(bad), nullptr);
    EXPECT_EQ(ATDV_ERRMSGP(bad), nullptr);
}

// Attribute functions answer with the descriptor they were asked for, so a
// mixed-up index or device shows.
long attr_value(int dev) { return dev * 100 + 42; }
char *attr_name(int) { return const_cast<char *>("vcxxB1C1"); }
char *attr_errtext(int) { return const_cast<char *>("Device busy"); }

// Ties an attribute index to the ATDV function that must reach whatever is registered under it.
struct LongAttr {
    int index;
    long (*get)(int);
    const char *name;
};

TEST_F(Devices, NumericAttributesCallTheFunctionOfTheirIndex) {
    const LongAttr table[] = {
        {KQ_ATTR_DRVVER, ATDV_DRVVER, "DRVVER"},    {KQ_ATTR_FEATURE, ATDV_FEATURE, "FEATURE"},
        {KQ_ATTR_IRQNUM, ATDV_IRQNUM, "IRQNUM"},    {KQ_ATTR_LASTERR, ATDV_LASTERR, "LASTERR"},
        {KQ_ATTR_LIBVER, ATDV_LIBVER, "LIBVER"},    {KQ_ATTR_RAMADDR, ATDV_RAMADDR, "RAMADDR"},
        {KQ_ATTR_SUBDEVS, ATDV_SUBDEVS, "SUBDEVS"}, {KQ_ATTR_TECH, ATDV_TECH, "TECH"},
        {KQ_ATTR_TYPE, ATDV_TYPE, "TYPE"},
    };
    for (const LongAttr &a : table) {
        // Fresh devices for each row; otherwise functions registered by earlier rows would answer
        // in the cross-check below.
        int d = newdev();
        int other = newdev();
        EXPECT_EQ(a.get(d), AT_FAILURE) << a.name << " before registration";
        ASSERT_EQ(_kq_regattr(d, a.index, reinterpret_cast<KQ_ATTRFN>(attr_value)), 0);
        // Descriptor 3, for example, must give 342.
        EXPECT_EQ(a.get(d), d * 100 + 42) << a.name;
        EXPECT_EQ(a.get(other), AT_FAILURE) << a.name << " is per device";
        for (const LongAttr &b : table) {
            if (b.index != a.index) {
                EXPECT_EQ(b.get(d), AT_FAILURE) << b.name << " answered for " << a.name;
            }
        }
    }
}

TEST_F(Devices, TextAttributesAndTheRuntimesOwnErrorText) {
    int d = newdev();
    EXPECT_EQ(ATDV_NAMEP(d), nullptr);
    // The cast hides the return type from the compiler, so text functions have to be paired with
    // text indexes by hand.
    ASSERT_EQ(_kq_regattr(d, KQ_ATTR_NAMEP, reinterpret_cast<KQ_ATTRFN>(attr_name)), 0);
    ASSERT_EQ(_kq_regattr(d, KQ_ATTR_ERRMSGP, reinterpret_cast<KQ_ATTRFN>(attr_errtext)), 0);
    EXPECT_STREQ(ATDV_NAMEP(d), "vcxxB1C1");
    EXPECT_STREQ(ATDV_ERRMSGP(d), "Device busy");

    // The runtime's own error text is per thread: a fresh thread has none.
    std::string fresh, after;
    std::thread([&] {
        // Copied into a string inside the thread, as text kept per thread cannot be relied on
        // after the thread ends.
        fresh = ATDV_ERRMSGP(0);
        kq_claimdev(0x7ffffff0);
        after = ATDV_ERRMSGP(0);
    }).join();
    EXPECT_EQ(fresh, "No error");
    EXPECT_EQ(after, "Device not registered");
}

TEST_F(Devices, BadAttributeIndexIsRefused) {
    int d = newdev();
    // -1 and KQ_MAX_ATTR lie just outside the valid range 0 to KQ_MAX_ATTR - 1; the device is
    // valid, so only the index can cause the refusal.
    for (int index : {-1, KQ_MAX_ATTR, 1000})
        EXPECT_EQ(_kq_regattr(d, index, reinterpret_cast<KQ_ATTRFN>(attr_value)), -1) << index;
}

}  // namespace

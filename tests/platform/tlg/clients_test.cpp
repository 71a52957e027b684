// Clients per (module, device): registration, unregistration and the test
// switch that makes both fail.
#include "tlg.h"

#include <gtest/gtest.h>

namespace {

// Checks the client table through its return values alone: 0 for success, 1 for refusal. The table
// is shared by the whole process, so the tests use separate device numbers and unregister what
// they register.
class TlgClients : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TlgGetModuleHandle("clients.voice", &voice_), 0);
        ASSERT_EQ(TlgGetModuleHandle("clients.trunk", &trunk_), 0);
    }
    // The switch outlives a test, so it is reset here even when a test stops between turning it on
    // and off.
    void TearDown() override { TlgTestFailRegistration(0); }
    TLG_HANDLE voice_ = 0, trunk_ = 0;
};

TEST_F(TlgClients, EachRegistrationIsUnregisteredOnce) {
    EXPECT_EQ(TlgRegisterClient(voice_, 3, "vcxxB1C1"), 0);
    EXPECT_EQ(TlgRegisterClient(trunk_, 3, "tkiB1T1"), 0);  // same descriptor, other module
    EXPECT_EQ(TlgUnRegisterClient(voice_, 3), 0);
    EXPECT_EQ(TlgUnRegisterClient(voice_, 3), 1);  // already gone
    EXPECT_EQ(TlgUnRegisterClient(trunk_, 3), 0);
    EXPECT_EQ(TlgUnRegisterClient(trunk_, 3), 1);
}

TEST_F(TlgClients, ReRegistrationKeepsOneClient) {
    EXPECT_EQ(TlgRegisterClient(voice_, 4, "vcxxB1C2"), 0);
    // The second registration of the same pair replaces or keeps the first but adds none, so a
    // single unregistration empties it.
    EXPECT_EQ(TlgRegisterClient(voice_, 4, "vcxxB1C3"), 0);
    EXPECT_EQ(TlgUnRegisterClient(voice_, 4), 0);
    EXPECT_EQ(TlgUnRegisterClient(voice_, 4), 1);
}

TEST_F(TlgClients, RejectsWhatWasNeverIssuedOrRegistered) {
    struct Case {
        const char *what;
        int (*call)(TLG_HANDLE, TLG_HANDLE);
    };
    const Case cases[] = {
        {"register under handle 0", [](TLG_HANDLE, TLG_HANDLE) { return TlgRegisterClient(0, 5, "x"); }},
        {"register under an unissued module",
         [](TLG_HANDLE, TLG_HANDLE) { return TlgRegisterClient(0x7fffffffu, 5, "x"); }},
        {"unregister a device never registered", [](TLG_HANDLE v, TLG_HANDLE) { return TlgUnRegisterClient(v, 999); }},
        {"unregister under another module",
         [](TLG_HANDLE v, TLG_HANDLE t) {
             // The device is first registered under the other module, so the refusal comes from
             // the module and not from an unknown device. The result is saved so that the real
             // client can be removed before returning.
             TlgRegisterClient(v, 6, "vcxxB2C1");
             int r = TlgUnRegisterClient(t, 6);
             TlgUnRegisterClient(v, 6);
             return r;
         }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(voice_, trunk_), 1) << c.what;
    EXPECT_EQ(TlgRegisterClient(voice_, 7, nullptr), 0);  // no name is still a client
    EXPECT_EQ(TlgUnRegisterClient(voice_, 7), 0);
}

TEST_F(TlgClients, FailSwitchAnswersOneAndChangesNothing) {
    EXPECT_EQ(TlgRegisterClient(voice_, 8, "vcxxB3C1"), 0);
    TlgTestFailRegistration(1);
    EXPECT_EQ(TlgRegisterClient(voice_, 9, "vcxxB3C2"), 1);
    // Device 8 is registered, so this 1 can only come from the switch; the same call succeeds once
    // the switch is off.
    EXPECT_EQ(TlgUnRegisterClient(voice_, 8), 1);
    TlgTestFailRegistration(0);
    EXPECT_EQ(TlgUnRegisterClient(voice_, 8), 0);  // survived the failed unregistration
    EXPECT_EQ(TlgUnRegisterClient(voice_, 9), 1);  // the failed registration left nothing
}

}  // namespace

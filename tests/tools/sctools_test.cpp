// The bus route functions against kvsim's bus model: who listens to whom
// after a route in half and full duplex, a refused type that touches
// nothing, the unroute that carries on after a failure, and a channel's
// analog front end joined to its own voice side.
#include "tool_fixture.h"

#include "kql.h"
#include "sctools.h"
#include "vcxx.h"
#include "vcxx_bus.h"

namespace {

class Route : public tooltest::ToolSim {
protected:
    Route() : ToolSim(BUSROUTE_CATALOGUE) {}
    int a = -1, b = -1;
    void SetUp() override {
        ToolSim::SetUp();
        a = vc_open("vcxxB2C1", 0);
        b = vc_open("vcxxB2C2", 0);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        // Voice sides on 20 and 21, analog sides on 30 and 31.
        assign(a, 20, 30);
        assign(b, 21, 31);
    }
    void TearDown() override {
        vc_close(b);
        vc_close(a);
        ToolSim::TearDown();
    }
    void assign(int dev, int voice, int analog) {
        SC_TSINFO v{1, &voice}, g{1, &analog};
        ASSERT_EQ(vc_assignxmitslot(dev, &v, 1), 0);
        ASSERT_EQ(ag_assignxmitslot(dev, &g, 1), 0);
    }
    std::string show(const char *name) { return control(std::string("bus show ") + name); }
};

TEST_F(Route, HalfDuplexMakesOnlyTheSecondDeviceListen) {
    ASSERT_EQ(nr_scroute(a, kScVoice, b, kScVoice, kScHalfDuplex), 0);
    EXPECT_EQ(show("vcxxB2C2"), "ok voice=21/20 analog=31/-");
    EXPECT_EQ(show("vcxxB2C1"), "ok voice=20/- analog=30/-");
    // Unrouting in half duplex touches only the second device: the first
    // listens to nothing, which would be refused.
    EXPECT_EQ(nr_scunroute(a, kScVoice, b, kScVoice, kScHalfDuplex), 0);
    EXPECT_EQ(show("vcxxB2C2"), "ok voice=21/- analog=31/-");
}

TEST_F(Route, FullDuplexJoinsBothWaysAcrossSides) {
    struct Case {
        const char *what;
        uint16_t t1, t2;
        const char *c1, *c2;
    } cases[] = {
        {"voice to voice", kScVoice, kScVoice, "ok voice=20/21 analog=30/-", "ok voice=21/20 analog=31/-"},
        {"analog to voice", kScAnalog, kScVoice, "ok voice=20/- analog=30/21", "ok voice=21/30 analog=31/-"},
        {"voice to analog", kScVoice, kScAnalog, "ok voice=20/31 analog=30/-", "ok voice=21/- analog=31/20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(nr_scroute(a, c.t1, b, c.t2, 0), 0);
        EXPECT_EQ(show("vcxxB2C1"), c.c1);
        EXPECT_EQ(show("vcxxB2C2"), c.c2);
        EXPECT_EQ(nr_scunroute(a, c.t1, b, c.t2, 0), 0);
        EXPECT_EQ(show("vcxxB2C1"), "ok voice=20/- analog=30/-");
    }
}

TEST_F(Route, OneChannelsFrontEndAndVoiceSideJoinEachOther) {
    ASSERT_EQ(nr_scroute(a, kScAnalog, a, kScVoice, 0), 0);
    EXPECT_EQ(show("vcxxB2C1"), "ok voice=20/30 analog=30/20");
}

TEST_F(Route, RefusedTypesAndFailedStepsGiveMinusOne) {
    // A first type other than 1 or 2 is caught before anything changes.
    for (uint16_t t : {uint16_t(0), uint16_t(3)}) {
        EXPECT_EQ(nr_scroute(a, t, b, kScVoice, 0), -1);
        EXPECT_EQ(show("vcxxB2C2"), "ok voice=21/- analog=31/-");
    }
    // A refused second type: dev1's slot was read, nobody listens.
    EXPECT_EQ(nr_scroute(a, kScVoice, b, 3, 0), -1);
    EXPECT_EQ(show("vcxxB2C1"), "ok voice=20/- analog=30/-");
    // A device without a transmit slot fails the read.
    int c = vc_open("vcxxB2C3", 0);
    ASSERT_GT(c, 0);
    EXPECT_EQ(nr_scroute(c, kScVoice, b, kScVoice, 0), -1);
    EXPECT_NE(ATDV_LASTERR(c), 0);
    // Full duplex whose second read fails leaves dev2 listening (nothing is undone).
    EXPECT_EQ(nr_scroute(a, kScVoice, c, kScVoice, 0), -1);
    EXPECT_EQ(show("vcxxB2C3"), "ok voice=-/20");
    vc_close(c);
    // The unroute tries dev1 after a refused second type, and reports -1.
    ASSERT_EQ(nr_scroute(b, kScVoice, a, kScVoice, 0), 0);
    EXPECT_EQ(nr_scunroute(a, kScVoice, b, 3, 0), -1);
    EXPECT_EQ(show("vcxxB2C1"), "ok voice=20/- analog=30/-");
    // Nothing to unlisten: -1, both still tried.
    EXPECT_EQ(nr_scunroute(a, kScVoice, b, kScVoice, 0), -1);
}

}  // namespace

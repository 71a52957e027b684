// The old per-device driver against kvsim: the nodes the catalogue names
// (node=) open with their attributes, answer TK_DRVCMD frames, and tell
// signalling changes from the looped span.
#include <cstring>

#include "kdv.h"
#include "sim_fixture.h"
#include "tki_otk.h"

namespace ttest {
namespace {

TEST_F(TrunkSim, CatalogueNodesOpenWithTheirAttributes) {
    struct Case {
        const char *node, *name;
        long subdevs, type;
    } cases[] = {{"/dev/dtB1", "tkB1", 24, 1}, {"/dev/dtB1T1", "tkB1T1", -1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        int h = open(c.node);
        ASSERT_GT(h, 0);
        EXPECT_EQ(get_tag(h), TK_TKI);
        EXPECT_STREQ(ATDV_NAMEP(h), c.name);
        EXPECT_EQ(ATDV_SUBDEVS(h), c.subdevs);
        EXPECT_EQ(ATDV_TYPE(h), c.type);
        EXPECT_EQ(ATDV_IRQNUM(h), 5);
        EXPECT_EQ(ATDV_DRVVER(h), 0x0301);
    }
    EXPECT_EQ(tk_open(const_cast<char *>("/dev/dtB1T3"), 0), -1) << "a slot without a node";
}

// The old driver's command frame for firmware command cmd with its data.
int fwcmd(int h, int cmd, unsigned char *data, int size, unsigned short reply) {
    TK_REPLY replies[4] = {{0, 137}, {0, 0}, {0x38, 160}, {0, reply}};
    return tk_sndcmd(_vc_leftluggage(h), TK_IOC_FWCMD, cmd, data, size, 4, replies, 0, -1);
}

TEST_F(TrunkSim, OldNodeSignalsAcrossTheLoop) {
    int old = open("/dev/dtB1T1");
    int far = open("tkB2T1");
    ASSERT_GT(old, 0);
    ASSERT_GT(far, 0);
    // The old slot sends A and C at once; the looped slot receives them.
    unsigned char bits = 0x05;
    ASSERT_EQ(fwcmd(old, 3, &bits, 1, 0), 0);
    EXPECT_EQ(ATTK_TSSGBIT(far), 0x05);
    unsigned char got = 0;
    ASSERT_EQ(fwcmd(old, 0x40 | 101, &got, 1, 5), 0);
    EXPECT_EQ(got, 0x11) << "transmitted A and C in the old layout (bits 0 and 4)";
    // The far slot sends B: the old node hears it as reply command 0x73.
    ASSERT_EQ(tk_settssig(far, TKB_BBIT, TKA_ADDMSK), 0);
    std::optional<Seen> e = event_of(old, 0x204D);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data, (kvfake::Bytes{0x22, 0x00}));
    EXPECT_EQ(ATTK_TSSGBIT(old), 0x52) << "through the old driver's attribute: sends A and C, receives B";
    ASSERT_EQ(fwcmd(old, 112, &bits, 1, 0), 0) << "clear A";
    EXPECT_EQ(ATTK_TSSGBIT(far), 0x24) << "receives C, sends B";
    ASSERT_EQ(tk_settssig(old, TKB_DBIT, TKA_ADDMSK), 0) << "the old driver's signalling operation";
    EXPECT_EQ(ATTK_TSSGBIT(far), 0x2C) << "receives C and D";
    unsigned char zero = 0;
    EXPECT_EQ(tk_sndcmd(_vc_leftluggage(old), TK_IOC_ATTR, 9, &zero, 1, 0, nullptr, 0, -1), -1)
        << "an attribute the driver does not know";
    EXPECT_EQ(ATDV_LASTERR(old), 7);
}

}  // namespace
}  // namespace ttest

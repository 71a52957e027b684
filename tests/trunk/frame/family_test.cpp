// The device families of the frame in the static twin: a program that names
// no ISDN function still finds the ISDN family registered, taking its
// messages of the shared stream and giving the texts of its result codes.
#include <gtest/gtest.h>

#include <cstring>

#include "family.h"

namespace {

// A view of a message whose control part has ident and first reply byte.
kvrn::drvmsg::View view(unsigned ident, unsigned char reply0, unsigned char *padded) {
    unsigned char ctl[KV_DRVCMD_SZ] = {};
    kvrn::put_u16le(ctl, KVD_FWIDENT, ident);
    ctl[KVD_RPY] = reply0;
    struct strbuf c {};
    c.len = sizeof ctl;
    c.buf = reinterpret_cast<char *>(ctl);
    return kvrn::drvmsg::make_view(&c, nullptr, padded);
}

TEST(TkiFamilies, TheIsdnFamilyTakesItsMessagesOfTheStream) {
    struct Case {
        unsigned ident;
        unsigned char reply0;
        bool isdn;
    } cases[] = {
        {0x2002, 5, true},  // an ISDN reply
        {0x2009, 0, true},  // the driver's messages of the line devices
        {0x200A, 0, true},  {0x200B, 0, true},  {0x2002, 2, false},  // a trunk reply
        {0x2008, 0, false}, {0x200C, 0, false},
    };
    for (const Case &c : cases) {
        unsigned char padded[KV_DRVCMD_BUFSZ];
        const tki::Family *f = tki::family_taking(view(c.ident, c.reply0, padded));
        SCOPED_TRACE(c.ident);
        if (!c.isdn) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name, "isdn");
        EXPECT_NE(f->basic_rate, nullptr);
    }
}

TEST(TkiFamilies, ResultTextsComeFromTheIsdnFamily) {
    const char *known = tki::family_result_text(0, 902);
    ASSERT_NE(known, nullptr);
    EXPECT_STREQ(known, "Null pointer error");
    const char *unknown = tki::family_result_text(0, 123456);
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown, "Unknown ISDN Error");
}

}  // namespace

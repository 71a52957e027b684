// The names of the ISDN message codes: one row per code and per name in the
// trace table, the public header's cc_CallAck messages among them, and the
// identifiers of expected replies built from the codes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "msgcodes.h"

namespace {

TEST(MsgCodes, EveryCodeAndNameOnce) {
    std::set<long> codes;
    std::set<std::string> names;
    for (const kvrn::NameRow &r : isdn::kMsgNames) {
        EXPECT_TRUE(codes.insert(r.key).second) << "code " << r.key << " twice";
        EXPECT_TRUE(names.insert(r.value).second) << r.value << " twice";
        EXPECT_TRUE(r.key > 0 && r.key < 256) << r.value;
    }
}

TEST(MsgCodes, NamesOfCodes) {
    struct Case {
        unsigned code;
        const char *name;
    };
    const Case cases[] = {
        {isdn::CALL_DISC, "CALL_DISC"},       {CALL_SETUP_ACK, "CALL_SETUP_ACK"}, {CALL_PROCEEDING, "CALL_PROCEEDING"},
        {isdn::ISDN_RESTART, "ISDN_RESTART"}, {isdn::ISDN_GETDEF, "ISDN_GETDEF"}, {99, "?"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(isdn::msg_name(c.code), c.name) << c.code;
}

TEST(MsgCodes, ReplyIdentifiers) {
    EXPECT_EQ(isdn::reply_id(isdn::ISDN_UNBLOCK_TS), 0x5F5);
    EXPECT_EQ(isdn::reply_id(isdn::BRI_TRK_BRDERR, 2), 0x260);
}

}  // namespace

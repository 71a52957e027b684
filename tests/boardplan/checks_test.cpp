// The tables, defaults and checks of the answers, in-process: value-list
// matching, running defaults, the range check before narrowing, the
// checkers against boards already described, and the derivation of module
// types and the bus encoding.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <fstream>

#include "bp_dialogue.h"
#include "temp_root.h"
#include "bp_writer.h"

namespace {

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        ClearBoardRecords();
        PhysBoards = 0;
        HdwIrq = NetIrq = PgmIrq = PgmAddr = 0;
        SelectedBustype = 0;
        TDBusEncoding = 0;
        ResetIntDefaults();
        std::fflush(stdout);
    }
    CfgBoard &add(uint32_t code) {
        CfgBoard &b = Board[PhysBoards++];
        b.code = code;
        b.name = "K";
        return b;
    }
};

TEST(ValueLists, Matching) {
    struct Case {
        const TableEntry *list;
        const char *answer;
        uint32_t code;
    } cases[] = {
        {ModtypeName, "S", 5},  // the first entry that begins with S
        {ModtypeName, "ST", 5},
        {ModtypeName, "T", 3},
        {ModtypeName, "3", 3},
        {ModtypeName, "X", 0xFFFF},
        {ModtypeName, "STANDALONEX", 0xFFFF},
        {ModtypeName, "", 0xFFFF},
        {ModtypeName, "-3", 0xFFFF},
        {ModtypeName, "99999999999999999999999", 0xFFFF},
        {PBXTypeName, "7", 7},
        {PBXTypeName, "PBXLU", 7},
        {PBXTypeName, "P", 1},
        {EncodingName, "U", 1},
        {XLINKClkModetype, "F", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetTableValue(c.list, c.answer), c.code) << c.answer;
    EXPECT_STREQ(GetTableString(ClocksrcName, 3), "LOOP");
    EXPECT_STREQ(GetTableString(ClocksrcName, 9), "");
}

TEST(ValueLists, PbxTypeNamesNameTheirFirmware) {
    for (int i = 0; i < 9; ++i) {
        std::string upper = PbxFirmwareName[i];
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper.rfind(std::string(PBXTypeName[i].text + 4), 0), 0u) << upper;
    }
}

TEST_F(Records, RunningDefaultsAdvance) {
    EXPECT_EQ(GetIntDefault(0x198C00, 0x800), 0x320u);
    SetIntDefault(0x800, 0x320);
    EXPECT_EQ(GetIntDefault(0x198C00, 0x800), 0x328u);
    SetIntDefault(0x800, 0x300);
    EXPECT_EQ(GetIntDefault(0x100C00, 0x800), 0x308u);
    // Encoding and ZKM time slots move each other.
    SetIntDefault(0x20000, 2);
    EXPECT_EQ(GetIntDefault(0x543825C, 0x4000000), 32u);
    SetIntDefault(0x4000000, 24);
    EXPECT_EQ(GetIntDefault(0x543825C, 0x20000), 1u);
    // A question with a bit the kind lacks has no default; a ZKM variant
    // has the plain question's.
    EXPECT_EQ(GetIntDefault(0x2A0, 0x800), kNone);
    EXPECT_EQ(GetIntDefault(0x198C00, 0x8088000), 3u);
    EXPECT_STREQ(GetDefaultString(0x8088000, 3), "TDBUS");
    EXPECT_EQ(GetDefaultString(0x800, kNone), nullptr);
    ResetIntDefaults();
    EXPECT_EQ(GetIntDefault(0x198C00, 0x800), 0x320u);
}

TEST_F(Records, RangeAndCheckers) {
    struct Case {
        uint32_t id;
        int64_t value;
        bool ok;
    } cases[] = {
        {0x1, 0x3FC, true},
        {0x1, 0x3FD, false},
        {0x1, 0x400, false},
        {0x110, 0x88000, true},
        {0x110, 0x8A000, false},
        // Nothing is narrowed before the range check.
        {0x80, 0x1000D0000LL, false},
        {0x4, 100000000, false},
        {0x4, -1, false},
        {0x4, kNone, false},
        // The ZKM bus carries 24 or 32 time slots, nothing between.
        {0x4000000, 24, true},
        {0x4000000, 28, false},
        {0x4000000, 32, true},
        {0x2, 0xBA000, true},
        {0x2, 0xB0000, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValueCheck(GetQuestion(c.id), c.value), c.ok) << std::hex << c.id << " " << c.value;
}

TEST_F(Records, ConflictsWithBoardsDescribed) {
    NetIrq = 5;
    EXPECT_STREQ(chk_hw_irq(5), "This IRQ is being used by other Kelvarin boards");
    EXPECT_EQ(chk_net_irq(9), kUseRowError);
    EXPECT_EQ(chk_hw_irq(9), nullptr);
    CfgBoard &corvel = add(0x27);
    corvel.port_id = 0x340;
    corvel.address = 0xD0000;
    CfgBoard &qlx = add(0x543825C);
    qlx.address = 0xD8000;
    EXPECT_STREQ(chk_port(0x340), "This I/O port is being used by another board");
    EXPECT_STREQ(chk_port(0x342), "I/O port must be a multiple of 4");
    EXPECT_EQ(AddressCheck(0x10, 0xD8000), nullptr);  // locator boards share one address
    EXPECT_STREQ(AddressCheck(0x10, 0xD0000), "This memory address is being used by an incompatible board");
    EXPECT_STREQ(AddressCheck(0x80, 0xD8000), "This memory address is being used by another board");
    qlx.port_id = 3;
    EXPECT_STREQ(chk_qlx_id(3), "This board locator ID is being used by another board");
}

TEST_F(Records, DerivationKeepsAnswers) {
    // A control-module board answered RESOURCE keeps it; what was not asked
    // takes the kind's fallback.
    CfgBoard &ccm = add(0x198C00);
    ccm.module_type = 1;
    ccm.asked_module_type = true;
    CfgBoard &trunk = add(0x110C00);
    SetBoardRecordData();
    EXPECT_EQ(ccm.module_type, 1u);
    EXPECT_EQ(ccm.encoding, 1u);
    EXPECT_EQ(trunk.module_type, 3u);
}

TEST_F(Records, BusEncodingVotes) {
    struct Case {
        std::vector<uint32_t> encodings;
        uint32_t bus;
    } cases[] = {{{1, 1, 2}, 1}, {{1, 1, 2, 2}, 1}, {{2, 2, 1}, 2}};
    for (const Case &c : cases) {
        SetUp();
        for (uint32_t e : c.encodings) {
            CfgBoard &b = add(0x20158);
            b.encoding = e;
        }
        SetBoardRecordData();
        EXPECT_EQ(TDBusEncoding, c.bus);
        const std::string text = BuildSections();
        EXPECT_NE(text.find(c.bus == 1 ? "\nPCMEncoding=ULAW\n" : "\nPCMEncoding=ALAW\n"), std::string::npos);
    }
}

TEST_F(Records, SectionNames) {
    CfgBoard &d = add(0x2A0);
    d.address = 0xD0000;
    EXPECT_EQ(GetBrdSectionStr(d), "[Firmpush - Address D0000]");
    CfgBoard &ccm = add(0x198C00);
    ccm.port_id = 0x320;
    EXPECT_EQ(GetBrdSectionStr(ccm), "[Firmpush - Port 320]");
    CfgBoard &pci = add(0x2A008);
    pci.port_id = 2;
    EXPECT_EQ(GetBrdSectionStr(pci), "[Firmpush - PCI ID 2]");
    CfgBoard &qlx = add(0x28358);
    qlx.port_id = 0xA;
    EXPECT_EQ(GetBrdSectionStr(qlx), "[Firmpush - ID A]");
}

TEST(FirmwareFiles, ChooseKindsInPassOrder) {
    // A conferencing file and D-type voice files, named as an installer may
    // (prefix, other case, further extension): the conferencing kinds come
    // first, the voice kinds last, whatever the directory order.
    kvrn::test::TempRoot root{"kvrn-bpfw"};
    for (const char *f : {"vx4.fwl", "old_QC32.FWL.bak", "mv4.fwl"})
        std::ofstream(root.path("usr/kelvarin/data/") + f) << "x";
    ClearKindList();
    EXPECT_EQ(SelectBoardsFromFWLs(root.path("usr/kelvarin/data").c_str()), 0);
    ASSERT_EQ(ConfigTypes, 6);
    EXPECT_EQ(BoardInfo[0]->code, 0x28158u);
    EXPECT_EQ(BoardInfo[5]->code, 0x2A0u);
    ClearKindList();
    EXPECT_EQ(SelectBoardsFromFWLs(root.path("usr/kelvarin/log").c_str()), 1);
    EXPECT_EQ(SelectBoardsFromFWLs(root.path("nowhere").c_str()), 1);
    EXPECT_EQ(ConfigTypes, 0);
}

TEST_F(Records, KindTablesAddedOnce) {
    ClearKindList();
    SelectBoardType(0x100, ISDNCONF_Info);
    SelectBoardType(0x100, ISDNCONF_Info);
    EXPECT_EQ(ConfigTypes, 2);
    SelectBoardType(0x80, XLINK_Info);
    SelectBoardType(0x200, XLINK_Info);
    EXPECT_EQ(ConfigTypes, 4);
    ClearKindList();
}

}  // namespace

// Board records made by the configuration: creation by address, id and
// port with ranges, the board-line fields, address and interrupt sharing,
// download passes, exclusion and completion from the global settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fp_fixture.h"

namespace {

// The tests feed configuration text to parse() and judge it by its return value, the printed
// output and the records left in BoardData. Those records are global, so a test that parses more
// than once calls fresh() in between.
class BoardRecordsTest : public FirmpushTest {
protected:
    // Lists the ports in table order, so a comparison checks the order of creation and the absence
    // of gaps as well as the values.
    std::vector<uint16_t> ports() const {
        std::vector<uint16_t> v;
        for (int i = 0; i < GetNumBoards(); ++i)
            v.push_back(BoardData[i].port);
        return v;
    }
};

TEST_F(BoardRecordsTest, PortRangesCreateOneBoardPerStep) {
    // Ports are hexadecimal and step by 4: 300 to 318 spans 0x18, which makes 0x18 / 4 + 1 = 7
    // boards. The address D0000 is stored as its segment, D000, without the last digit.
    ASSERT_EQ(parse("[Firmpush - All Boards]\nCorvelCardAddress = D0000\nCorvelCardPorts = 300 - 318\n"), 0) << output_;
    EXPECT_EQ(ports(), (std::vector<uint16_t>{0x300, 0x304, 0x308, 0x30C, 0x310, 0x314, 0x318}));
    for (int i = 0; i < GetNumBoards(); ++i) {
        EXPECT_EQ(BoardData[i].device_type, kDevPortMapped);
        EXPECT_EQ(BoardData[i].segment_address, 0xD000u);
        // A port-mapped board has no ID of its own in this text, so its port serves as the board
        // ID.
        EXPECT_EQ(BoardData[i].board_id, BoardData[i].port);
    }
}

// The largest range and the fullest table meet at 128: 100 - 2FC is 0x1FC / 4 + 1 = 128 boards,
// 100 - 300 would be 129 and is refused as a range, and one more port after a full range is
// refused as a board too many. CCM ports step by 8, so 300 - 310 makes 3 boards and 304 is off the
// step. Kx8D addresses step by 2000, which makes 3 of D0000 - D4000.
TEST_F(BoardRecordsTest, RangeLimits) {
    const struct {
        const char *text;
        int boards;  // boards made when the parse passes
        // Null marks a case that has to pass; only then is the board count compared.
        const char *message;  // error when it fails
    } cases[] = {
        {"CorvelCardPorts = 100 - 2FC", 128, nullptr},
        {"CorvelCardPorts = 100 - 2FC, 400", 0, "Too many boards configured"},
        {"CorvelCardPorts = 100 - 300", 0, "Range too large - 300"},
        {"CorvelCardPorts = 300, 308 - 30A", 0, "Invalid I/O port Address - 30A"},
        {"CCMPorts = 300 - 304", 0, "Invalid I/O port Address - 304"},
        {"CCMPorts = 300 - 310", 3, nullptr},
        {"CorvelCardPorts = 300 - 2F0", 0, "Right hand value less than left hand value - 2F0"},
        {"CorvelCardPorts = 302", 0, "Invalid I/O port address - 302"},
        {"CorvelCardPorts = 300, 300", 0, "Duplicate I/O port specified - 300"},
        {"Kx8DAddress = D0000 - D4000", 3, nullptr},
        {"Kx8DAddress = D0000, D0000", 0, "Duplicate address specified - D000"},
        {"SkipBoards = 3 - 1", 0, "Right hand value less than left hand value - 1"},
        {"SkipBoards = 3 - 40", 0, "Value out of proper range - 40"},
    };
    for (const auto &c : cases) {
        // Without a clean start, boards of the previous case would add to the count or turn up as
        // duplicates.
        fresh();
        const int r = parse(std::string("[Firmpush - All Boards]\nCorvelCardAddress = D0000\n") + c.text + "\n");
        if (!c.message) {
            EXPECT_EQ(r, 0) << c.text << output_;
            EXPECT_EQ(GetNumBoards(), c.boards) << c.text;
        } else {
            EXPECT_NE(r, 0) << c.text;
            EXPECT_TRUE(printed(c.message)) << c.text << "\n" << output_;
        }
    }
}

TEST_F(BoardRecordsTest, SkipBoardsRangesByKind) {
    // The step depends on the size of the values: small IDs go by 1, segments by 200. D000 - D400
    // thus covers D000, D200 and D400 but not D100, which lies between two steps.
    ASSERT_EQ(parse("[Firmpush - All Boards]\nSkipBoards = 1 - 3\nSkipBoards = D000 - D400\n"), 0) << output_;
    // BoardExcluded answers -1 for a board to skip and 0 for one to keep.
    for (uint16_t id : {1, 2, 3, 0xD000, 0xD200, 0xD400})
        EXPECT_EQ(BoardExcluded(id), -1) << std::hex << id;
    for (uint16_t id : {4, 0xD100, 0xD600})
        EXPECT_EQ(BoardExcluded(id), 0) << std::hex << id;
}

TEST_F(BoardRecordsTest, ASeventyThirdSkippedBoardIsAnError) {
    // Counted in steps of 4, the first range alone holds 0x120 / 4 + 1 = 73 ports, one above the
    // 72 that the message allows.
    EXPECT_NE(parse("[Firmpush - All Boards]\nSkipBoards = 100 - 220\nSkipBoards = 300 - 320\n"), 0);
    EXPECT_TRUE(printed("Too many boards to skip (at most 72)")) << output_;
}

TEST_F(BoardRecordsTest, ASeventeenthOldVoiceAddressIsAnError) {
    std::string list = "CorvelCardAddress = ";
    for (int i = 0; i < 17; ++i) {
        char seg[16];
        // Builds 80000, 82000 and so on up to A0000. The 17 addresses all differ, so the list
        // fails by its length and not by a duplicate. The longest piece, ", A0000", takes 7
        // characters of the 16.
        std::snprintf(seg, sizeof seg, "%s%X000", i ? ", " : "", 0x80 + 2 * i);
        list += seg;
    }
    std::string text = "[Firmpush - All Boards]\n" + list + "\n";
    EXPECT_NE(parse(text), 0);
    EXPECT_TRUE(printed("Too many CorvelCard addresses (at most 16)")) << output_;
}

TEST_F(BoardRecordsTest, BoardsWithoutAddressTakeTheNextListedOne) {
    // The list is filled directly here, so the values are segments, D000 and not D0000 as in
    // configuration text.
    ASSERT_EQ(AddOldVoiceAddress(0xD000), 0);
    ASSERT_EQ(AddOldVoiceAddress(0xD200), 0);
    // These boards get a type, a port and an ID but no address, which leaves the address for the
    // completion to fill in.
    for (uint16_t port : {0x300, 0x304, 0x308}) {
        BoardRecord *b = AllocateNewBoard();
        SetBoardType(b, kDevPortMapped);
        b->port = b->board_id = port;
    }
    // Keeps what the completion prints out of the test log; the captured text is dropped.
    testing::internal::CaptureStdout();
    // The order matters, as each completion takes the next unused address: D000 goes to the first
    // board and D200 to the second, and the third finds the list used up.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(WrapUpBoardConfigInfo(&BoardData[i]), 0);
    // A second completion changes nothing already set.
    ASSERT_EQ(WrapUpBoardConfigInfo(&BoardData[0]), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(BoardData[0].segment_address, 0xD000u);
    EXPECT_EQ(BoardData[1].segment_address, 0xD200u);
    EXPECT_EQ(BoardData[2].segment_address, 0xD200u);  // the last address serves the rest
    // The address is each board's first segment too.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoardData[i].segment_list[0], BoardData[i].segment_address) << i;
}

TEST_F(BoardRecordsTest, LocatorBoardsShareOneAddressAndTheDriverInterrupt) {
    const std::string text = "# two locator boards\nSRB: TYPE=QV12 ID=1 ADDR=D0000\nSRB: TYPE=QV24 ID=2 ADDR=D2000\n";
    // The interrupt of locator boards comes from the file .qlxirq and not from their lines, so
    // without that file the text is refused.
    EXPECT_NE(parse(text), 0);
    EXPECT_TRUE(printed("ERROR: Unable to open driver config file " + cfg_path(".qlxirq"))) << output_;
    fresh();
    write_file(cfg_path(".qlxirq"), "11\n");
    ASSERT_EQ(parse(text), 0) << output_;
    EXPECT_TRUE(printed("WARNING line 3: Address changed to match previous entry - D2000->D0000")) << output_;
    ASSERT_EQ(GetNumBoards(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(BoardData[i].segment_address, 0xD000u);
        EXPECT_EQ(BoardData[i].interrupt, 11);
        // The number is kept twice, in the record and in the boot command, and the two have to
        // agree.
        EXPECT_EQ(BoardData[i].boot_command[bootcmd::kIrq], 11);
    }
    EXPECT_EQ(BoardData[0].second_flags & 0x1000, 0x1000);  // interrupt termination on the first only
    EXPECT_EQ(BoardData[1].second_flags & 0x1000, 0);
    fresh();
    // A file that exists but holds no number is refused as well, with a message of its own.
    write_file(cfg_path(".qlxirq"), "none\n");
    EXPECT_NE(parse(text), 0);
    EXPECT_TRUE(printed("ERROR:.qlxirq contains invalid interrupt")) << output_;
}

TEST_F(BoardRecordsTest, PortMappedBoardsShareOneInterruptUnlessFreed) {
    const std::string text = "SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=5\nSRB: TYPE=CV1 PORT=304 ADDR=D0000 IRQ=7\n";
    // A differing interrupt is no error: the second board takes the 5 of the first, and its own 7
    // appears only in the warning.
    ASSERT_EQ(parse(text), 0) << output_;
    EXPECT_TRUE(printed("WARNING line 2: IRQ number changed to match previous entry - 7 -> 5")) << output_;
    EXPECT_EQ(BoardData[0].interrupt, 5);
    EXPECT_EQ(BoardData[1].interrupt, 5);
    fresh();
    // Has to be set before the parse, which acts on it while it reads the board lines. At 0 each
    // board keeps its own interrupt.
    ForceToSameAddress = 0;  // option -Oe
    ASSERT_EQ(parse(text), 0) << output_;
    EXPECT_FALSE(printed("WARNING")) << output_;
    EXPECT_EQ(BoardData[0].interrupt, 5);
    EXPECT_EQ(BoardData[1].interrupt, 7);
}

TEST_F(BoardRecordsTest, InterruptConflictsBetweenFamilies) {
    // Apart from the first case, where 16 is out of range, the first entry claims an interrupt and
    // a later one of another family asks for it. The message names the family that holds it, and
    // its wording differs between a board line and a keyword: 9 held by QLX is "used by QLX
    // boards" for the one and "used by newer voice boards" for the other.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=16\n", "Invalid IRQ value - 16"},
        {"CCM: TYPE=CN1 PORT=300 IRQ=5\nSRB: TYPE=CV1 PORT=308 ADDR=D0000 IRQ=5\n",
         "This IRQ has already been assigned to CCM boards - 5"},
        {"SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=5\nCCM: TYPE=CN1 PORT=308 IRQ=5\n",
         "This IRQ is being used by voice boards - 5"},
        {"QLXInterrupt = 9\nSRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=9\n", "This IRQ is being used by QLX boards - 9"},
        // The keywords of the two voice families' interrupts.
        {"CCM: TYPE=CN1 PORT=300 IRQ=5\nQLXInterrupt = 5\n", "This IRQ has already been assigned to CCM boards - 5"},
        {"SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=7\nQLXInterrupt = 7\n",
         "This IRQ is being used by older voice boards - 7"},
        {"CCM: TYPE=CN1 PORT=300 IRQ=5\n[Firmpush - All Boards]\nCorvelCardInterrupt = 5\n",
         "This IRQ has already been assigned to CCM boards - 5"},
        {"QLXInterrupt = 9\n[Firmpush - All Boards]\nCorvelCardInterrupt = 9\n",
         "This IRQ is being used by newer voice boards - 9"},
    };
    for (const auto &c : cases)
        expect_refused(c.text, c.message);
}

TEST_F(BoardRecordsTest, PassValues) {
    // The letter gives the extension pass and the digit the runtime pass, each one above its
    // position: B3 is 2 + 1 = 3 and 3 + 1 = 4. Either order will do, and a letter alone sets both,
    // so C gives 4 and 4. A digit alone is refused, and so is a letter that comes after the digit,
    // as in D2, where 4 is greater than 2. Accepted values run from 2 to 7, which leaves 0 free to
    // mark a refusal.
    const struct {
        const char *pass;
        uint32_t extension, runtime;  // 0: refused
        const char *message;
    } cases[] = {
        {"B3", 3, 4, nullptr},
        {"3B", 3, 4, nullptr},
        {"C", 4, 4, nullptr},
        {"F6", 7, 7, nullptr},
        {"E5", 6, 6, nullptr},
        {"A6", 2, 7, nullptr},
        {"G8", 0, 0, "PASS value must be between A1 and F6 - G8"},
        {"A7", 0, 0, "PASS value must be between A1 and F6 - A7"},
        {"G", 0, 0, "PASS value must be between A1 and F6 - G"},
        {"J9", 0, 0, "PASS value must be between A1 and F6 - J9"},
        {"3", 0, 0, "PASS value must be between A1 and F6 - 3"},
        {"D2", 0, 0, "PASS: KINDLER.FWL pass letter must be <= firmware pass # - D2"},
    };
    for (const auto &c : cases) {
        fresh();
        const int r = parse(std::string("SRB: TYPE=V4A ADDR=D0000 PASS=") + c.pass + "\n");
        if (c.message) {
            EXPECT_NE(r, 0) << c.pass;
            EXPECT_TRUE(printed(c.message)) << c.pass << "\n" << output_;
            // A refused line has no passes to compare.
            continue;
        }
        ASSERT_EQ(r, 0) << c.pass << output_;
        EXPECT_EQ(BoardData[0].extension_pass, c.extension) << c.pass;
        EXPECT_EQ(BoardData[0].runtime_pass, c.runtime) << c.pass;
        EXPECT_TRUE(BoardData[0].flags & 0x100);
    }
}

TEST_F(BoardRecordsTest, TypeNamesMatchByTheirBeginning) {
    // Characters after a known name are ignored, so V4Axyz is taken as V4A. Lower case is accepted
    // too.
    ASSERT_EQ(parse("SRB: TYPE=V4Axyz ADDR=D0000\nCCM: TYPE=ccn2 PORT=308\n"), 0) << output_;
    EXPECT_EQ(BoardData[0].device_type, kDevFourChannel);
    EXPECT_EQ(BoardData[0].class_code, 0x1001u);
    EXPECT_EQ(BoardData[1].device_type, kDevCcm);
    EXPECT_EQ(BoardData[1].class_code, 0x19001u);
    EXPECT_EQ(BoardData[1].segment_count, 4);
    fresh();
    EXPECT_NE(parse("CCM: TYPE=NOPE PORT=300\n"), 0);
    // The message goes on to list the valid names for the kind of line that failed, here the CCM
    // types.
    EXPECT_TRUE(printed("Unknown device name - NOPE\n\tValid CCM board types are:\n\t\tST1\n")) << output_;
}

TEST_F(BoardRecordsTest, BoardLineFieldRules) {
    // Which fields a line needs depends on its type: CV1 must have PORT and QV12 must have ID,
    // while V4A takes neither and CN1 refuses ADDR. In the last case a backslash continues the
    // board line, and the error names the physical line of the bad keyword, 2, not the line where
    // the board began.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"SRB: TYPE=CV1 ADDR=D0000\n", "Keyword missing - PORT"},
        {"SRB: TYPE=QV12 ADDR=D0000\n", "Keyword missing - ID"},
        {"SRB: TYPE=V4A ID=3\n", "ID is not a valid parameter for this board - 3"},
        {"SRB: TYPE=V4A PORT=300\n", "PORT is not a valid parameter for this board - 300"},
        {"CCM: TYPE=CN1 PORT=300 ADDR=D0000\n", "ADDR is not a valid parameter for this board - D000"},
        {"SRB: TYPE=QV12 ID=1 ADDR=D0000\nSRB: TYPE=QV12 ID=1 ADDR=D0000\n", "Duplicate board ID specified - 1"},
        {"QLXAddress = D0000\nSRB: TYPE=CV1 PORT=300 ADDR=D0000\n",
         "Address cannot be shared with QLX or Tessel boards - D000"},
        {"SRB: TYPE=V4A ADDR=D0000 \\\n  PASS=B3 NOSUCH=1\n", "ERROR line 2: Invalid Keyword - NOSUCH"},
    };
    for (const auto &c : cases) {
        fresh();
        // Written for every case, so that lines with QLX boards reach the rule under test instead
        // of failing for want of an interrupt.
        write_file(cfg_path(".qlxirq"), "9\n");
        EXPECT_NE(parse(c.text), 0) << c.text;
        EXPECT_TRUE(printed(c.message)) << c.text << "\n" << output_;
    }
}

// "-" is no special token on a whole board line; a field that switches it
// off for its own value leaves it off for the fields after it.
TEST_F(BoardRecordsTest, ADashStaysPlainAfterAFileNameField) {
    // The order of the fields varies so that a value with a dash follows different file name
    // fields; read as a token, the dash would break up values such as db-4.fwl or vx-1.
    const char *lines[] = {
        "SRB: TYPE=V4A ADDR=D0000 DBDNLD=db-4.fwl DNLD=v4-a.fwl NAME=vx-1\n",
        "SRB: TYPE=V4A ADDR=D0000 DNLD=v4-a.fwl DBDNLD=db-4.fwl NAME=vx-1\n",
        "SRB: TYPE=V4A ADDR=D0000 PARM=p-1.prm NAME=vx-1 DBDNLD=db-4.fwl\n",
    };
    for (const char *line : lines) {
        fresh();
        ASSERT_EQ(parse(line), 0) << line << output_;
        EXPECT_STREQ(BoardData[0].daughterboard_file, "db-4.fwl") << line;
        EXPECT_STREQ(BoardData[0].resource_name, "vx-1") << line;
    }
}

TEST_F(BoardRecordsTest, AnExcludedBoardLineGivesItsRecordBack) {
    ASSERT_EQ(parse("SkipBoards = 304\nSRB: TYPE=CV1 PORT=300 ADDR=D0000\nSRB: TYPE=CV1 PORT=304 ADDR=D0000\n"
                    "SRB: TYPE=CV1 PORT=308 ADDR=D0000\n"),
              0)
        << output_;
    // The skipped board stood in the middle, so 308 has to take the slot that 304 gave back. A
    // slot left in use would show here as a third port.
    EXPECT_EQ(ports(), (std::vector<uint16_t>{0x300, 0x308}));
}

TEST_F(BoardRecordsTest, SectionsCompleteBoardsFromTheGlobalSettings) {
    // Port 300 has no section of its own and is completed from the global settings alone, while
    // the section for port 304 overrides some of them.
    ASSERT_EQ(parse("[Firmpush - All Boards]\nCorvelCardAddress = D0000\nCorvelCardPorts = 300, 304\n"
                    "CorvelCardInterrupt = 10\nPCMEncoding = ALAW\nFrontEnd = DIGITAL\nDownload4ChanDb = NO\n"
                    "[Firmpush - Port 304]\nPCMEncoding = ULAW\nFirmwareFile = special-1.fwl\n"
                    "BriNetworkStations = 2, 5 - 7\n"),
              0)
        << output_;
    const BoardRecord &a = BoardData[0], &b = BoardData[1];
    EXPECT_EQ(a.interrupt, 10);
    // ALAW is stored as 2 and ULAW as 1, so the second board shows its own setting winning over
    // the global one.
    EXPECT_EQ(a.boot_command[bootcmd::kEnc], 2);
    EXPECT_EQ(b.boot_command[bootcmd::kEnc], 1);
    EXPECT_STREQ(b.firmware_file, "special-1.fwl");
    EXPECT_EQ(b.flags & 0x20000, 0x20000u);
    EXPECT_EQ(a.flags & 0x2000, 0x2000u);
    EXPECT_EQ(a.flags & 0x1000000, 0x1000000u);
    // Station n is bit n - 1: stations 2, 5, 6 and 7 give 0x02 + 0x10 + 0x20 + 0x40 = 0x72.
    EXPECT_EQ(GetBriNetworkStations(&b), 0x72);
    // The text sets no product ID, so the completed record carries its class code there.
    EXPECT_EQ(a.product_id, a.class_code);
}

TEST_F(BoardRecordsTest, ABoardSectionNeedsAKnownPort) {
    // A port section only refines a board that a port list has already made. No list comes before
    // it here, so the parse fails.
    EXPECT_NE(parse("[Firmpush - Port 300]\nCountry = US\n"), 0);
    EXPECT_TRUE(printed("Port number not on CorvelCard or CCM list - 300")) << output_;
}

TEST_F(BoardRecordsTest, PciSectionsMakePciBoards) {
    // Unlike a port section, a PCI section makes the board itself, with the number in its heading
    // as the board ID.
    ASSERT_EQ(parse("[Firmpush - PCI Board ID 5]\nCountry = DE\n"), 0) << output_;
    ASSERT_EQ(GetNumBoards(), 1);
    EXPECT_EQ(BoardData[0].device_type, kDevPci);
    EXPECT_EQ(BoardData[0].board_id, 5);
    EXPECT_STREQ(GetCountryCode(&BoardData[0]), "DE");
}

}  // namespace

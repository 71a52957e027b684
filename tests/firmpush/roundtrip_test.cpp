// The configuration writers read back: a file written in the section layout
// parses to the same board records and settings, and the line layout of
// boards with a product parses to the same types, addresses, ports and
// fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "fp_fixture.h"
#include "fp_seams.h"

namespace {

// Turns a list into text, so that two parses can be compared by content and not by pointers: "one"
// and "two" become "one;two;", or "one=ON;two=OFF;" with the state. The order of the list counts
// in the comparison, and entries marked NL_INTERNAL are left out of it.
std::string names(const NameListEntry *list, bool with_state = false) {
    std::string s;
    for (const NameListEntry *e = list; e; e = e->next) {
        if (e->flags & NL_INTERNAL)
            continue;
        s += e->name;
        if (with_state)
            s += (e->flags & NL_ON) ? "=ON" : "=OFF";
        s += ";";
    }
    return s;
}

// Holds copies of the values and no pointers into BoardData, because the table is reset before the
// second parse while the first snapshot is still needed.
struct Snapshot {
    uint32_t type;
    uint16_t id, port, irq, tslot, cfg_flags;
    uint32_t segment, flags, extension, runtime, bus_type;
    std::string bootcmd, firmware, resource, country, parm_files, parm_features, fwl_features, isdn;
    // Type and id together put the boards in order. Two boards that share both would have no fixed
    // order after the sort, so the configurations used here must not contain such a pair.
    auto key() const { return std::tie(type, id); }
    // The defaulted comparison covers all members, so a new one is compared without further code
    // once snapshot() fills it.
    bool operator==(const Snapshot &) const = default;
};

std::vector<Snapshot> snapshot() {
    std::vector<Snapshot> v;
    for (int i = 0; i < GetNumBoards(); ++i) {
        const BoardRecord &b = BoardData[i];
        // The values are given by position and must follow the declaration order in Snapshot.
        // Neighbours such as id, port and irq have the same type, so a swap would compile, and it
        // would go unnoticed because both snapshots would carry it. The boot command is copied
        // with its full length, as it is binary and may contain zero bytes.
        v.push_back({b.device_type, b.board_id, b.port, b.interrupt, b.base_time_slot, b.cfg_flags, b.segment_address,
                     b.flags, b.extension_pass, b.runtime_pass, b.bus_type,
                     std::string(reinterpret_cast<const char *>(b.boot_command), bootcmd::kSize), b.firmware_file,
                     b.resource_name, GetCountryCodeForDisplay(&b) ? GetCountryCodeForDisplay(&b) : "-",
                     names(b.parm_files), names(b.parm_features), names(b.fwl_features, true), b.isdn_protocol});
    }
    // Sorting makes the comparison independent of the order in which the written file lists the
    // boards.
    std::sort(v.begin(), v.end(), [](const Snapshot &a, const Snapshot &b) { return a.key() < b.key(); });
    return v;
}

// The program-wide counterpart of Snapshot, with text in place of the lists for the same reason.
// globals() fills it by position as well.
struct Globals {
    uint16_t qlx;
    uint8_t enc, sig, nts, alarm;
    uint32_t flags, bus;
    int ignore;
    std::string country, features, parm_files, fwl;
    bool operator==(const Globals &) const = default;
};

Globals globals() {
    // A null board asks for the program-wide value. The result may itself be null, which a
    // std::string cannot be built from, so "-" stands in for it.
    const char *c = GetCountryCodeForDisplay(nullptr);
    return {GetQlxSegment(),
            Global.encoding,
            Global.signalling,
            Global.time_slots,
            Global.xmit_net_alarm,
            Global.flags,
            GetGlobalBusType(),
            GetIgnoreMissingBoards(nullptr),
            c ? c : "-",
            names(GetGlobalParmFeatures()),
            names(GetGlobalParmFileList()),
            names(GetGlobalFwlFeatures(), true)};
}

class RoundTripTest : public FirmpushTest {
protected:
    // Parses the file at path again from a clean program state.
    int reparse(const std::string &path) {
        // The reset has to come before the file is parsed, or records and settings left from the
        // first parse could make the comparison pass. The file name is set after it, so that the
        // reset cannot drop the name.
        fresh();
        EXPECT_EQ(OverrideDefaultConfigFile(path.c_str()), 0);
        return run_parse();
    }
};

TEST_F(RoundTripTest, TheSectionLayoutReadsBackToTheSameRecords) {
    write_file(cfg_path(".qlxirq"), "11\n");
    // Several settings appear both globally and in a section with another value, such as
    // PCMEncoding ALAW and ULAW, or Country NONE, DE and JP. A writer that put a global value in a
    // board's section, or the reverse, would show up as a difference.
    const std::string text =
        "[Firmpush - All Boards]\n"
        "QLXAddress = D8000\nPCMEncoding = ALAW\nZKMSignalling = D4\nTotalBusTimeSlots = 32\n"
        "Country = NONE\nIgnoreMissingBoards = YES\nFeatures = one, two\nParameterFile = net-a.prm\n"
        "Halvex = ON\nTransmitNetAlarm = BLUE\nFrontEnd = DIGITAL\nBusType = TDBUS\n"
        "CorvelCardAddress = D0000\nCorvelCardPorts = 300 - 308\nCCMPorts = 340, 348\n"
        "Kx8DAddress = D2000, D4000\n"
        "[Firmpush - Port 304]\n"
        "PCMEncoding = ULAW\nFirmwareFile = my-fw.fwl\nVoiceResourceName = vox\nZKMBaseTimeslot = 9\n"
        "ClockSource = LOOP\nZKMModuleType = NETWORK\nConf = HIGHEND\nKATAKANA = OFF\nIgnoreMissingBoards = NO\n"
        "Country = DE\nISDNProtocol = 5ess\nParameterFile = b.prm\n"
        "[Firmpush - ID 3]\nCountry = JP\nFeatures = three\n"
        "[Firmpush - PCI ID 7]\nDownload4ChanDb = YES\nBusType = H100\n";
    ASSERT_EQ(parse(text), 0) << output_;
    const std::vector<Snapshot> before = snapshot();
    const Globals gbefore = globals();
    // Nine boards: ports 300, 304 and 308, the two CCM ports, the two Kx8D addresses, and the
    // boards with ID 3 and PCI ID 7, which are named by their sections alone.
    ASSERT_EQ(before.size(), 3u + 2u + 2u + 2u);

    // The output goes to a file of its own, so the second parse reads what was written and not the
    // input.
    const std::string out = root_.path("usr/kelvarin/cfg/NEWKELV.CFG");
    ASSERT_EQ(SetKelvarinCfgOutputName(out.c_str()), 0);
    OutputKelvarinConfigFile();
    const std::string written = read_file(out);
    EXPECT_NE(written.find("[Firmpush - PCI ID 7]"), std::string::npos) << written;
    // The input said D4, but the writer uses the longer form D4/CEPT, so the parser has to take
    // both spellings for the same value.
    EXPECT_NE(written.find("  ZKMSignalling        = D4/CEPT\n"), std::string::npos) << written;
    EXPECT_NE(written.find("# The original input configuration file was: " + cfg_path()), std::string::npos);

    ASSERT_EQ(reparse(out), 0) << output_ << "\n" << written;
    const std::vector<Snapshot> after = snapshot();
    // The sizes are asserted first because the loop below indexes both vectors with one counter.
    ASSERT_EQ(after.size(), before.size()) << written;
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(before[i] == after[i]) << "board " << i << "\n" << written;
    EXPECT_TRUE(gbefore == globals()) << written;
}

TEST_F(RoundTripTest, NoGlobalValuesNoGlobalSection) {
    // A trunk board over the port protocol is listed by no global keyword.
    ASSERT_EQ(parse("CCM: TYPE=ST1 PORT=300\n"), 0) << output_;
    const std::string out = root_.path("usr/kelvarin/cfg/NEWKELV.CFG");
    SetKelvarinCfgOutputName(out.c_str());
    OutputKelvarinConfigFile();
    const std::string written = read_file(out);
    EXPECT_EQ(written.find("All Boards"), std::string::npos) << written;
    EXPECT_NE(written.find("[Firmpush - Port 300]"), std::string::npos) << written;
}

TEST_F(RoundTripTest, BoardsFoundBySlotGetNoSection) {
    ASSERT_EQ(parse("SRB: TYPE=V4A ADDR=D0000\nSRB: TYPE=V4A ADDR=D2000\n"), 0) << output_;
    // The type is changed by hand after the parse, so that the second of two ordinary boards
    // becomes one the writer gives no section.
    BoardData[1].device_type = kDevVme;
    SetKelvarinCfgOutputName(cfg_path("out.cfg").c_str());
    OutputKelvarinConfigFile();
    const std::string written = read_file(cfg_path("out.cfg"));
    EXPECT_EQ(written.find("Slot"), std::string::npos) << written;
    // The file must still parse without an error although one of the two boards is left out of it.
    EXPECT_EQ(reparse(cfg_path("out.cfg")), 0) << output_;
}

TEST_F(RoundTripTest, OutputNamesDefaultAndAreBounded) {
    testing::internal::CaptureStdout();
    // An empty name is accepted and selects the default one.
    EXPECT_EQ(SetKelvarinCfgOutputName(""), 0);
    // A name of 120 characters is refused, and the refusal must not disturb the default, since the
    // output below is expected under that name.
    EXPECT_NE(SetKelvarinCfgOutputName(std::string(120, 'n').c_str()), 0);
    testing::internal::GetCapturedStdout();
    OutputKelvarinConfigFile();  // the default name, in the configuration directory
    EXPECT_TRUE(std::filesystem::exists(cfg_path("NEWKELV.CFG")));
}

TEST_F(RoundTripTest, TheLineLayoutReadsBackToTheSameFields) {
    write_file(cfg_path(".qlxirq"), "11\n");
    // The first entry runs over two lines, joined by the backslash at the end of the first, and
    // gives PARM twice, so both names have to end up in one list in this order.
    const std::string text =
        "SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=5 DNLD=cv-1.fwl NAME=vx1 ENCODING=ALAW FrontEnd=ANALOG \\\n"
        "     PARM=a.prm, PARM=b.prm\n"
        "SRB: TYPE=V4B ADDR=D2000 TSLOT=9 CLOCKSRC=LOOP MODTYPE=NETWORK NUMTS=32 CONF=LOWEND\n"
        "CCM: TYPE=CN2 PORT=308 IRQ=10\n"
        "SRB: TYPE=QV12 ID=1 ADDR=D4000 IRQ=11\n";
    ASSERT_EQ(parse(text), 0) << output_;
    // The line writer skips boards without a product, so one is attached to each record by hand.
    // The array is static because the records keep pointers into it.
    static const ProductInfo products[] = {
        {.class_name = "CV1"}, {.class_name = "V4B"}, {.class_name = "CN2"}, {.class_name = "QV12"}};
    ASSERT_EQ(GetNumBoards(), 4);
    // Products are matched to boards by position, so the array must keep the order of the entries
    // in the text above.
    for (int i = 0; i < 4; ++i)
        BoardData[i].product = &products[i];
    // Snapshot has no product member, so the products attached by hand cannot cause a difference
    // from the second parse, which runs without them.
    const std::vector<Snapshot> before = snapshot();

    ASSERT_EQ(EnableOldStyleConfigFile(cfg_path("lines.cfg").c_str()), 0);
    MakeOldStyleCFGfile();
    const std::string written = read_file(cfg_path("lines.cfg"));
    // The input gave PORT before ADDR; the writer has an order of its own, which is why the fields
    // are compared after parsing and not as text.
    EXPECT_NE(written.find("\nSRB: TYPE=CV1  ADDR=D0000 PORT=300 IRQ=5"), std::string::npos) << written;
    EXPECT_NE(written.find("  \\\n"), std::string::npos) << written;  // a continuation past column 74

    ASSERT_EQ(reparse(cfg_path("lines.cfg")), 0) << output_ << "\n" << written;
    const std::vector<Snapshot> after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(before[i] == after[i]) << "board " << i << "\n" << written;
}

TEST_F(RoundTripTest, ABoardWithoutProductIsNotWrittenAsALine) {
    ASSERT_EQ(parse("SRB: TYPE=V4A ADDR=D0000\n"), 0) << output_;
    EnableOldStyleConfigFile(cfg_path("lines.cfg").c_str());
    MakeOldStyleCFGfile();
    // The board leaves a remark in place of its entry. It is named by its segment, the address
    // divided by 16: D0000 becomes D000.
    EXPECT_NE(read_file(cfg_path("lines.cfg")).find("\n#Board D000 not downloaded!"), std::string::npos);
}

}  // namespace

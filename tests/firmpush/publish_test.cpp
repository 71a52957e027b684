// What firmpush publishes at the end of a run, in the test process: the
// board-id file, the store records kept run after run, the device-map units
// with their attributes (read from the stand-ins' journal file) and the
// driver configuration files.
#include <gtest/gtest.h>

#include <coffer.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coffer_temp_store.h"
#include "fp_config.h"
#include "fp_drvfiles.h"
#include "fp_publish.h"
#include "fp_run.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "isolated.h"
#include "kvbytes.h"
#include "temp_root.h"

namespace {

// Four-channel PCI voice boards: the board-type and driver type names of
// the product table's row for them.
const ProductInfo kVoiceProduct{"PV4", nullptr, nullptr, nullptr, nullptr, "VOX", "VOXD", nullptr, 0, 0};
// It differs from kVoiceProduct only by the id-display flag. The two tests that assign ids through
// the LED board calls use this row; the other tests keep the plain one.
const ProductInfo kIdDisplayProduct{"PV4", nullptr, nullptr, nullptr,         nullptr,
                                    "VOX", "VOXD",  nullptr, kPFlagIdDisplay, 0};

// A file that cannot be opened gives an empty string rather than an error, so callers notice it
// through their size or content checks. Binary mode matters because the board-id and information
// files hold NUL bytes.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal_ = store_.dir() + "/journal.txt";
        env_.set("KVRN_QN5_JOURNAL", journal_);
        env_.set("KVRN_TAGISSUER_STANDIN", store_.dir() + "/tagissuer.script");
        env_.set("KVRN_HOSTREG_STANDIN", store_.dir() + "/hostreg.script");
        fresh();
    }
    void TearDown() override { ResetFirmpushState(); }
    // Tests also call this in mid-test to imitate a new run: the boards in memory go, the files in
    // the store directory stay. An ASSERT that fails here only leaves fresh(), not the test that
    // called it.
    void fresh() {
        ResetFirmpushState();
        ASSERT_EQ(DetermineConfigFilePath(), 0);
    }
    std::string cfg(const std::string &name) const { return store_.dir() + "/" + name; }
    // A PCI voice board of one virtual board with four channels.
    BoardRecord *voice_board(uint16_t id, const char *serial, uint16_t slot, const ProductInfo *p = &kVoiceProduct) {
        // The record is an entry of the global BoardData, so the pointer is good only until the
        // next ResetFirmpushState(). Tests may change its fields before they call the publishing
        // code.
        BoardRecord *b = AllocateNewBoard();
        b->board_id = id;
        b->device_type = kDevPci;
        b->download_mode = kModeSharedMemory;
        b->bus_type = 3;
        b->pci_bus = 1;
        b->slot = slot;
        b->segment_count = 1;
        // Each slot gets its own 64K step, so addresses in the output can be traced to a board:
        // slot 2 gives 0xFE000000 + 2 * 0x10000 = 0xFE020000.
        b->memory_base = b->segment_list[0] = 0xFE000000u + slot * 0x10000u;
        b->board_name = "TestVox";
        b->product = p;
        std::snprintf(b->serial_number, sizeof b->serial_number, "%s", serial);
        // The technology block is read as little-endian words: the class at 0, the number of
        // virtual boards at 2 and the channels at 4. Tests that need another class or two virtual
        // boards overwrite the first two words afterwards.
        kvrn::put_u16le(b->technology, 0, 0);
        kvrn::put_u16le(b->technology, 2, 1);
        kvrn::put_u16le(b->technology, 4, 4);
        return b;
    }
    std::vector<std::string> journal(const std::string &call) const {
        std::vector<std::string> out;
        std::istringstream in(read_file(journal_));
        for (std::string l; std::getline(in, l);)
            if (l.find(" " + call + "(") != std::string::npos)
                out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    // Returns what fn prints to standard output. GoogleTest allows one such capture at a time, so
    // fn must not start another one itself.
    template <class Fn> std::string capture(Fn fn) {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    coffer_test::StoreRoot store_;
    kvrn::test::EnvGuard env_;
    std::string journal_;
};

// ---- board-id file ----

TEST_F(PublishTest, BoardIdFileIsWrittenWhole) {
    // This test has written no board-id file yet, and reading still returns 0: a first run is not
    // an error.
    ASSERT_EQ(ReadBoardFile(), 0);
    // The record comes with id 2, but no entry in the file backs that id, so it is not kept: the
    // assigned id 0 is expected below.
    voice_board(2, "KVP1", 4, &kIdDisplayProduct);
    BoardRecord *b = &BoardData[0];
    capture([&] {
        // The order counts. The ids in use are gathered first, the serial number check then marks
        // boards the file does not know, and only after that can a free id be given out and the
        // table written.
        CollectUsedIdsData();
        VerifySerialNumberOfLEDBoards();
        // Not in the file: the board needs an id (bit 14 of its second flags).
        EXPECT_EQ(b->second_flags & kSecondNeedsId, kSecondNeedsId);
        AssignIdsToLEDBoards();
        EXPECT_EQ(WriteBoardFile(), 0);
    });
    EXPECT_EQ(b->second_flags & kSecondNeedsId, 0);
    const std::string data = read_file(cfg(".bentry.cfg"));
    // The file has a fixed size whatever the number of boards: 128 entries of 16 bytes make 2048.
    ASSERT_EQ(data.size(), 2048u);
    struct stat st {};
    ASSERT_EQ(::stat(cfg(".bentry.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The board needed an id and took the lowest free one, 0.
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    // An entry holds the id at 0, the bus at 2, the slot at 4 and the serial number from 6 on.
    // That leaves 10 bytes for the serial number, nine characters and the NUL.
    EXPECT_EQ(kvrn::get_u16le(p, 0), 0u);
    EXPECT_EQ(kvrn::get_u16le(p, 2), 1u);
    EXPECT_EQ(kvrn::get_u16le(p, 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + 6)), "KVP1");
    // Every other entry is free.
    EXPECT_EQ(kvrn::get_u16le(p + 16, 2), 0xFFFFu);
    EXPECT_EQ(p[16 + 6], 0);
}

TEST_F(PublishTest, AMovedBoardKeepsItsIdThroughItsSerialNumber) {
    // One whole run of the program against the file left by the run before. It returns the id by
    // value, because the next fresh() discards the record.
    auto run = [&](uint16_t slot) {
        fresh();
        EXPECT_EQ(ReadBoardFile(), 0);
        // The probe carries only bus and slot, so this first lookup cannot succeed through the
        // serial number.
        BoardRecord probe{};
        probe.pci_bus = 1;
        probe.slot = slot;
        const uint16_t filed = SearchBoardFileForId(&probe);
        // The 9 is just a starting id for a board not found by its place. When the run still ends
        // with 0, as in the moves to slot 6, the id must have come from the later serial number
        // and assignment steps.
        BoardRecord *b = voice_board(filed == 0xFFFF ? 9 : filed, "KVP7", slot, &kIdDisplayProduct);
        capture([] {
            CollectUsedIdsData();
            VerifySerialNumberOfLEDBoards();
            AssignIdsToLEDBoards();
            WriteBoardFile();
        });
        return b->board_id;
    };
    EXPECT_EQ(run(4), 0);  // first run: assigned
    EXPECT_EQ(run(4), 0);  // found by bus and slot
    EXPECT_EQ(run(6), 0);  // moved: found by serial number, entry follows
    // Reading the file again replaces the table in memory, so the checks below see what the last
    // run wrote to disk.
    ASSERT_EQ(ReadBoardFile(), 0);
    EXPECT_EQ(BoardFileEntryOf(0)->slot, 6);
    EXPECT_EQ(std::string(BoardFileEntryOf(0)->serial), "KVP7");
}

TEST_F(PublishTest, ShortOrUnterminatedBoardFilesAreSafe) {
    // Too short to hold every entry: an empty table.
    std::ofstream(cfg(".bentry.cfg"), std::ios::binary) << std::string(100, 'x');
    // The 100 bytes fall short of the 2048 needed, and nothing of them is taken over, not even the
    // entries that would have fitted.
    EXPECT_EQ(ReadBoardFile(), 0);
    EXPECT_EQ(BoardFileEntryOf(0)->bus, 0xFFFF);
    // Serial numbers without their NUL are cut to nine characters.
    std::ofstream(cfg(".bentry.cfg"), std::ios::binary) << std::string(2048, 'A');
    // Here every entry has bus 0x4141, which is not the free mark 0xFFFF, so the whole table
    // counts as filled. The tenth byte of each serial number gives way to the NUL.
    EXPECT_EQ(ReadBoardFile(), 0);
    EXPECT_EQ(std::string(BoardFileEntryOf(5)->serial), "AAAAAAAAA");
    // Valid ids are 0 to 127. Beyond them there is no entry to point at, and the two queries below
    // answer "present" and "not available", so that such an id is not offered to a board.
    EXPECT_EQ(BoardFileEntryOf(128), nullptr);
    EXPECT_TRUE(IsPresent(200));
    EXPECT_FALSE(IsIdAvailable(128));
}

// ---- store records ----

struct StoredBoard {
    std::string serial;
    // Here id is the instance id the store gave the record, not the board id. Comparing it between
    // runs shows whether a record was kept or made anew.
    uint32_t id = 0, admin = 0;
};
// Walks the store from the root to the family and then over its boards. A store that does not
// open, or one without a family, gives an empty list, which the callers' size checks turn into a
// failure.
std::vector<StoredBoard> stored_boards() {
    std::vector<StoredBoard> out;
    char root[COFFER_NAME_SIZE];
    uint32_t root_id = 0;
    if (CofferOpenStorage(root, &root_id) != COFFER_OK)
        return out;
    uint32_t fam = 0;
    // Only the first family is visited, so the boards counted are those filed under it.
    if (CofferGetFirstInstance("Family", "root", root_id, &fam) != COFFER_OK)
        return out;
    char name[30] = {};
    // The buffer starts zeroed, so a read that fails leaves an empty name and the comparison below
    // reports it.
    CofferGetDataValue("Family", fam, 0, 30, name);
    EXPECT_STREQ(name, "CORVEL4SPAN");
    uint32_t id = 0;
    for (CofferReturnCode rc = CofferGetFirstInstance("Board", "Family", fam, &id); rc == COFFER_OK;
         rc = CofferGetNextInstance(&id)) {
        uint8_t data[bci::kSize];
        CofferGetDataValue("Board", id, 0, sizeof data, data);
        // Offset 588 is where the administrative status lies in the record; the test writes to the
        // same offset when it plays the monitoring tool.
        out.push_back({reinterpret_cast<const char *>(data + bci::kSerNum), id, kvrn::get_u32le(data, 588)});
    }
    return out;
}

// The store tests run in fresh processes: a process keeps the store it
// opened first.
TEST_F(PublishTest, StoreKeepsOneRecordPerBoardRunAfterRun) {
    KVRN_REEXEC_WITH_ENV({"KVRN_FRESH_STORE=1"});
    auto run = [&] {
        // Starting from empty memory makes the store the only link between runs. The data types
        // have to exist before AddPrivateInfoToCoffer() can add records of them.
        fresh();
        capture([] { EXPECT_EQ(CreateStorageDataTypes(), 1); });
        // The firmware name: the display name as it stands, or the file's
        // name without directory and extension when there is none.
        std::snprintf(voice_board(1, "KVP00001", 2)->firmware_name, 64, "v2.1.board");
        // Only the directory and the last extension are cut, so "/fw/pv4.v3.fwl" becomes "pv4.v3"
        // with its inner dot. This board and the next have no serial number, so their records have
        // to be found again by something else.
        std::snprintf(voice_board(2, "", 3)->firmware_file, 256, "/fw/pv4.v3.fwl");
        voice_board(3, "", 4);
        capture([] { EXPECT_EQ(AddPrivateInfoToCoffer(), 1); });
    };
    run();
    auto first = stored_boards();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].serial, "KVP00001");
    // The monitoring tool sets the administrative status of the first board.
    const uint32_t admin = 7;
    // The value goes straight into the store, past firmpush, so the next run can only know it by
    // reading the old record.
    ASSERT_EQ(CofferSetDataValue("Board", first[0].id, 588, 4, &admin), COFFER_OK);
    // Two more runs would leave nine records if each run added its own; three show that the old
    // ones are reused. Running twice also shows that the kept status survives being carried over
    // more than once.
    run();
    run();
    auto later = stored_boards();
    ASSERT_EQ(later.size(), 3u);
    // The administrative status is the one value of the old record that must outlive the run.
    EXPECT_EQ(later[0].admin, 7u);
    EXPECT_EQ(later[1].id, first[1].id);
    EXPECT_EQ(later[2].id, first[2].id);
    // The record of the run carries everything else anew.
    uint8_t data[bci::kSize];
    CofferGetDataValue("Board", later[0].id, 0, sizeof data, data);
    EXPECT_STREQ(reinterpret_cast<const char *>(data), "CM1.0_BCI_Struct");
    EXPECT_STREQ(reinterpret_cast<const char *>(data + bci::kModel), "TestVox");
    EXPECT_EQ(kvrn::get_u32le(data, bci::kType), 2u);
    EXPECT_EQ(kvrn::get_u32le(data, bci::kPCISlotID), 2u);
    EXPECT_EQ(kvrn::get_u32le(data, bci::kOperStatus), 2u);
    // The board has no device names yet, so both ranges of the token are zero.
    EXPECT_STREQ(reinterpret_cast<const char *>(data + bci::kPingToken), "v0,v0,l0,l0");
    // A display name is taken whole: ".board" is not treated as an extension, unlike the end of a
    // file name.
    EXPECT_STREQ(reinterpret_cast<const char *>(data + bci::kFWName), "v2.1.board");
    CofferGetDataValue("Board", later[1].id, 0, sizeof data, data);
    EXPECT_STREQ(reinterpret_cast<const char *>(data + bci::kFWName), "pv4.v3");
    CofferGetDataValue("Board", later[2].id, 0, sizeof data, data);
    EXPECT_STREQ(reinterpret_cast<const char *>(data + bci::kFWName), "");
}

TEST_F(PublishTest, WithoutAStoreLocationTheRunGoesOn) {
    KVRN_REEXEC_WITH_ENV({"KVRN_FRESH_STORE=1"});
    // The configuration path was already settled in SetUp(), so removing the variable now takes
    // away only the place of the store.
    env_.unset("KVRNCFGPATH");
    // The result is 1 with and without a store, so the warning is the only sign that no store was
    // made.
    const std::string out = capture([] { EXPECT_EQ(CreateStorageDataTypes(), 1); });
    EXPECT_NE(out.find("WARNING: Coffer storage for Cardminder was not created."), std::string::npos);
    voice_board(1, "A", 2);
    // With no store to write to, adding the board is still reported as done, and the run can go on
    // to its other files.
    EXPECT_EQ(AddPrivateInfoToCoffer(), 1);
}

TEST_F(PublishTest, PingTokenGivesTheDeviceRanges) {
    BoardRecord *b = voice_board(1, "A", 2);
    // The list holds names ended by '$'. The token takes the number of the first and of the last
    // name, here 5 and 7.
    std::snprintf(b->voice_devices, sizeof b->voice_devices, "vcxxB5$vcxxB6$vcxxB7$");
    char token[64] = "unchanged";
    EXPECT_STREQ(MakePingToken(b, token, sizeof token - 1), "v5,v7,l0,l0");
    // Network names replace the second pair: "l0,l0" stands for an empty list, and the names tkiB2
    // and tkiB3 turn it into "t2,t3".
    std::snprintf(b->network_devices, sizeof b->network_devices, "tkiB2$tkiB3$");
    EXPECT_STREQ(MakePingToken(b, token, sizeof token - 1), "v5,v7,t2,t3");
    char small[8] = "keep";
    // "v5,v7,t2,t3" has 11 characters and does not fit into 7. The result is then a null pointer
    // and the buffer stays as it was, rather than holding part of a token.
    EXPECT_EQ(MakePingToken(b, small, 7), nullptr);
    EXPECT_STREQ(small, "keep");
}

// ---- device map and driver files ----

TEST_F(PublishTest, HeadersOnlyInformationFileWhenNoBootLoaderStarted) {
    voice_board(1, "A", 2);
    // EnableInfFileBoardData() is left out on purpose: without it the information file has its two
    // headers and no board records.
    capture([] {
        CreateDriverConfigurationFiles();
        CloseConfigurationFiles();
    });
    const std::string inf = read_file(cfg("kelvarin.inf"));
    // The two headers are 64 and 32 bytes long. Each begins with its own length as a little-endian
    // word, 0x40 here and 0x20 at offset 64.
    ASSERT_EQ(inf.size(), 96u);
    // The literal is split because "\x02" followed by "a" would be read as one longer hex escape.
    // The explicit length keeps the NUL bytes in the string.
    EXPECT_EQ(inf.substr(0, 10),
              std::string("\x40\x00\x90\x00\x04\x02"
                          "arin",
                          10));
    EXPECT_EQ(inf.substr(16, 32), "Kelvarin System Information File");
    EXPECT_EQ(inf.substr(64, 4), std::string("\x20\x00\x91\x00", 4));
    // The first of these words, at offset 70, is the one that counts two boards in the next test.
    EXPECT_EQ(inf.substr(70, 8), std::string(8, '\0'));  // zero counts
    EXPECT_EQ(inf.substr(80, 8), std::string("KELVARIN", 8));
}

TEST_F(PublishTest, BoardsAreNamedRegisteredAndListed) {
    voice_board(1, "KVP1", 2);
    BoardRecord *failed = voice_board(2, "KVP2", 3);
    // An error code alone makes the board a failed one. It stays in the information file and in
    // the device map but gets no device names.
    failed->error_code = 5;
    // The order is fixed: the first call opens the files, the second adds the board records and
    // the last closes them. The files are read only after that, when everything has been written
    // out.
    capture([] {
        CreateDriverConfigurationFiles();
        EnableInfFileBoardData();
        CloseConfigurationFiles();
    });
    const std::string vox = read_file(cfg(".voxcfg"));
    // Searching backwards from position 0 is a test for a prefix. The total is 1 because the
    // failed board's virtual board is not counted.
    EXPECT_EQ(vox.rfind("#\n# Kelvarin Generic Configuration File\n#\n#\n# Total number of virtual boards - 1\n", 0),
              0u)
        << vox;
    EXPECT_NE(vox.find("# Board Type - TestVox\n"), std::string::npos) << vox;
    EXPECT_NE(vox.find("# Board Type - TestVox failed download or skipped per user\n"), std::string::npos) << vox;
    // One voice line, for the good board: name, 4 devices, bus/slot/instance, letter, address.
    std::istringstream lines(vox);
    int voice_lines = 0;
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("vcxxB", 0) != 0)
            continue;
        ++voice_lines;
        char name[16], letter[4], type[16];
        unsigned channels = 0, where = 0, address = 0, length = 0, id = 0;
        // All eight fields must be read. A missing column would otherwise shift the later values
        // and leave zeros in the last ones.
        ASSERT_EQ(std::sscanf(l.c_str(), "%15s %u %x %3s %x %x %x %15s", name, &channels, &where, letter, &address,
                              &length, &id, type),
                  8)
            << l;
        EXPECT_EQ(channels, 4u);
        // The bus is in the top byte and the slot in the next: bus 1 and slot 2 give 0x01000000 +
        // 0x00020000, with instance 0 below.
        EXPECT_EQ(where, 0x1020000u);
        EXPECT_STREQ(letter, "C");
        EXPECT_EQ(address, 0xFE020000u);
        EXPECT_EQ(length, 0x2000u);
        EXPECT_STREQ(type, "VOX");
    }
    EXPECT_EQ(voice_lines, 1);
    // Both boards are blades of the host with their six attributes in order;
    // only the good board's virtual board is named and registered.
    const auto adds = journal("dm_addAU");
    // Two blades and one virtual board make three units. The virtual board comes second, so a
    // board's own units are added before the next blade.
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_NE(adds[0].find("(1,200,TestVox #1 in slot 1/2,0"), std::string::npos) << adds[0];
    EXPECT_NE(adds[1].find(",501,vcxxB"), std::string::npos) << adds[1];
    const auto attrs = journal("dm_setAttributes");
    // Two calls for three units: only the blades carry attributes.
    ASSERT_EQ(attrs.size(), 2u);
    // Each attribute is written as name, length and bytes in memory order. The serial number
    // "KVP1" is 5 bytes with its NUL, and slot 2 shows as 02000000 because the number is
    // little-endian.
    for (const char *part : {",6,FAMILY:4:50563400,CTPLATFORM:7:434f5256454c00,SERIAL_NUMBER:5:4b56503100,",
                             "Board Id (QLX ID):4:01000000,SLOT_NUMBER:4:02000000,BUS_NUMBER:4:01000000 -> 0"})
        EXPECT_NE(attrs[0].find(part), std::string::npos) << attrs[0];
    EXPECT_EQ(journal("dnd_allocateDeviceName").size(), 1u);
    // The information file holds both boards' records.
    const std::string inf = read_file(cfg("kelvarin.inf"));
    EXPECT_GT(inf.size(), 96u);
    // The count lies 6 bytes into the second header, which starts at 64. The failed board is
    // included, unlike in the driver file's total.
    EXPECT_EQ(kvrn::get_u16le(reinterpret_cast<const uint8_t *>(inf.data()) + 64, 6), 2u);
}

// The virtual boards of a field-replaceable unit are named after one
// allocated base name, which is text and never a format.
TEST_F(PublishTest, FruVirtualBoardsShareOneAllocatedBaseName) {
    BoardRecord *b = voice_board(1, "A", 2);
    kvrn::put_u16le(b->technology, 0, kClassFru);
    kvrn::put_u16le(b->technology, 2, 2);
    // Each virtual board needs a memory segment of its own; the second starts 0x2000 after the
    // first.
    b->segment_count = 2;
    b->segment_list[1] = b->segment_list[0] + 0x2000;
    capture([] {
        CreateDriverConfigurationFiles();
        EnableInfFileBoardData();
        CloseConfigurationFiles();
    });
    const auto allocated = journal("dnd_allocateDeviceName");
    ASSERT_EQ(allocated.size(), 1u);
    // The journal shows the result after "-> " and before the closing parenthesis. The start skips
    // the 3 characters of the arrow, and the length leaves out those and the parenthesis, so
    // "(fruB%d -> fruB1)" would give "fruB1".
    const std::string base =
        allocated[0].substr(allocated[0].find("-> ") + 3, allocated[0].size() - allocated[0].find("-> ") - 4);
    EXPECT_EQ(base.rfind("fruB", 0), 0u) << base;
    const std::string vox = read_file(cfg(".voxcfg"));
    // The blank after the name makes this a whole-name match, so "sd1" is not found inside "sd10".
    EXPECT_NE(vox.find(base + "sd1 "), std::string::npos) << vox;
    EXPECT_NE(vox.find(base + "sd2 "), std::string::npos) << vox;
    EXPECT_NE(vox.find("FRU-TDM"), std::string::npos) << vox;
    const auto adds = journal("dm_addAU");
    // One blade and two virtual boards, although only one name was allocated.
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_NE(adds[1].find(",515," + base + "sd1,"), std::string::npos) << adds[1];
}

// The basic-rate line number that ends a span-named line counts the lines
// of one board: every board starts again at 0.
TEST_F(PublishTest, LineNumbersOfSpanNamedBoardsStartAtZeroOnEveryBoard) {
    // The board records keep a pointer to this row, and TearDown() resets them after the test body
    // has ended, so the row is static to outlive the body.
    static const ProductInfo kBriProduct{"PB8", nullptr, nullptr, nullptr, nullptr, "BRID", "bri", nullptr,
                                         0x20000000, 0};
    for (uint16_t id : {1, 2}) {
        BoardRecord *b = voice_board(id, id == 1 ? "A" : "B", static_cast<uint16_t>(id + 1), &kBriProduct);
        kvrn::put_u16le(b->technology, 0, kClassBri);
        kvrn::put_u16le(b->technology, 2, 2);
    }
    capture([] {
        CreateDriverConfigurationFiles();
        EnableInfFileBoardData();
        CloseConfigurationFiles();
    });
    const std::string vox = read_file(cfg(".voxcfg"));
    std::istringstream lines(vox);
    // Two boards with two virtual boards each give four lines; their last fields are gathered in
    // file order.
    std::vector<unsigned> numbers;
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("bri", 0) != 0)
            continue;
        char name[16], letter[4], type[16];
        unsigned channels = 0, where = 0, address = 0, length = 0, id = 0, line = 0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%15s %u %x %3s %x %x %x %15s %x", name, &channels, &where, letter, &address,
                              &length, &id, type, &line),
                  9)
            << l;
        // The letter after "bri" marks a span-named line, the kind that carries the ninth field.
        EXPECT_EQ(name[3], 'S') << l;
        numbers.push_back(line);
    }
    // A count running over all boards would give 0, 1, 2, 3 instead.
    EXPECT_EQ(numbers, (std::vector<unsigned>{0, 1, 0, 1})) << vox;
}

TEST_F(PublishTest, NoAttributesAfterAFailedAdd) {
    std::ofstream(store_.dir() + "/hostreg.script") << "dm_addAU 4\n";
    BoardRecord *b = voice_board(1, "A", 2);
    // The error message names the device, so the record needs a name before the call.
    std::snprintf(b->device_map_name, sizeof b->device_map_name, "blade");
    uint32_t unit = 0;
    const std::string out = capture([&] { EXPECT_EQ(addBladeToDevMap(b, 1, &unit), 1); });
    EXPECT_NE(out.find("Error calling dm_addAU(); it returned: 4\n   when adding device: blade.\n"), std::string::npos);
    // Attributes belong to a unit, and a failed add has produced none to attach them to.
    EXPECT_TRUE(journal("dm_setAttributes").empty());
}

TEST_F(PublishTest, AllocatorFailureEndsTheRunWithStatusOne) {
    std::ofstream(store_.dir() + "/tagissuer.script") << "dnd_allocateDeviceName 3\n";
    // EXPECT_EXIT runs its block in a child process, so the exit does not end the test program.
    // The child starts with this board in place.
    voice_board(1, "A", 2);
    EXPECT_EXIT(
        {
            CreateDriverConfigurationFiles();
            CloseConfigurationFiles();
        },
        ::testing::ExitedWithCode(1), "");
    // The child's memory is gone, but the journal is a file and can be read here. A scripted 3 is
    // journaled as the negative result -3.
    const std::string log = read_file(journal_);
    EXPECT_NE(log.find("dnd_allocateDeviceName(vcxxB%d -> -3)"), std::string::npos) << log;
}

// The error record carries the failure's subcode and its first three
// details, not the report's copy of the error code.
TEST_F(PublishTest, ErrorRecordHoldsSubcodeAndDetails) {
    BoardRecord *b = voice_board(1, "A", 2);
    b->error_code = 17;
    // Only the words at index 1 to 4 reach the record: subcode 3 and the details 0x40, 0x20 and
    // 0x1234. The last three words are distinct values, so a copy that ran too far would show.
    const uint16_t block[8] = {17, 3, 0x40, 0x20, 0x1234, 0x5555, 0x6666, 0x7777};
    std::memcpy(b->error_block, block, sizeof block);
    uint8_t rec[inf::kError];
    // The filler shows that the zeros expected at the end are written by the function and were not
    // there before.
    std::memset(rec, 0xAA, sizeof rec);
    CreateErrorInfoRecord(rec, b);
    // The first word, 32, equals these eight words plus the 16 zero bytes checked below.
    const uint16_t want[] = {32, 150, 256, 17, 3, 0x40, 0x20, 0x1234};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(kvrn::get_u16le(rec, 2 * i), want[i]) << "offset " << 2 * i;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec) + 16, 16), std::string(16, '\0'));
}

TEST_F(PublishTest, FruAllocatorFailureNamesItsType) {
    std::ofstream(store_.dir() + "/tagissuer.script") << "dnd_allocateDeviceName 3\n";
    BoardRecord *b = voice_board(1, "A", 2);
    // The class decides which name pattern is asked for: fruB%d here, where the voice board of the
    // earlier test asks for vcxxB%d.
    kvrn::put_u16le(b->technology, 0, kClassFru);
    const std::string log = store_.dir() + "/fp.log";
    EXPECT_EXIT(
        {
            OpenLogFile(log.c_str());
            CreateDriverConfigurationFiles();
            CloseConfigurationFiles();
        },
        ::testing::ExitedWithCode(1), "");
    // The log is written in the child process and read in the parent. It gives the error as a
    // positive 3, while the journal has the raw -3.
    EXPECT_NE(read_file(log).find("Error calling dnd_allocateDeviceName(); it returned: 3\n"
                                  "   when allocating Tagissuer Type: fruB%d\n"),
              std::string::npos)
        << read_file(log);
}

TEST_F(PublishTest, FeatureIdsStopAtSixteenCharacters) {
    BoardRecord *b = voice_board(1, "A", 2);
    uint8_t t[16] = {};
    // The count is at index 6 and the ids follow from 7, so nine ids fill the block exactly up to
    // index 15.
    t[6] = 9;  // nine feature ids that each give two characters
    for (int i = 0; i < 9; ++i)
        t[7 + i] = 50;
    uint8_t out[24];
    std::memset(out, 0xAA, sizeof out);
    // Nine ids of two characters would need 18. Output stops at 16, and the filler at index 16
    // shows that nothing was written behind it.
    EXPECT_EQ(SetFeatId(out, b, t), 16u);
    EXPECT_EQ(out[16], 0xAA);
}

}  // namespace

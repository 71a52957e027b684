// firmpush against kvsim's port and memory driver: the sample boards are
// found and their boot loaders acknowledge their start, the journal holds
// every request, each fault of the catalogue (or set on the running driver)
// gives its board's error and the report's lines, the runtime firmware
// answers its messages, and malformed requests are refused.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "fp_discovery.h"
#include "fp_product.h"
#include "fp_corvel.h"
#include "fp_qlx.h"
#include "fp_run.h"
#include "fp_seams.h"
#include "kvbytes.h"
#include "kvos.h"
#include "kvsim_control.h"
#include "sim_fixture.h"

namespace {

const char *const kAllBoards = "[Firmpush - All Boards]\n  BusType = TDBUS\n  PCMEncoding = ULAW\n";

BoardRecord *board_with_id(uint16_t id) {
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard())
        if (b->board_id == id)
            return b;
    return nullptr;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class SimBoards : public SimBoardTest {
protected:
    // Parses cfg, then runs the start-up tests and sets the boot-loader pointers.
    void find(const std::string &cfg) {
        ASSERT_EQ(parse(cfg), 0) << output_;
        output_ = capture([] {
            TestAllBoards();
            InitializeSRAMPointers();
        });
    }
    // The PCI board of id 5 that the catalogue line describes, found, its
    // boot loader started and its runtime firmware running (its control
    // area then window 0's); null after a failure.
    BoardRecord *running_board(const std::string &line) {
        start(line);
        find(kAllBoards);
        BoardRecord *b = board_with_id(5);
        if (!b)
            return nullptr;
        boot(b);
        if (SendCommandToKindler(b, 1) != 0)
            return nullptr;
        WaitAckNak(b);
        if (b->error_code != 0)
            return nullptr;
        b->control_area = b->memory_base + 0xEF;
        return b;
    }
};

TEST_F(SimBoards, SampleBoardsAreFoundAndEachBootLoaderAcknowledgesItsStart) {
    start(read_text(SAMPLE_CATALOGUE));
    ASSERT_EQ(parse(std::string(kAllBoards) + "  CCMPorts = 340\n  QLXAddress = D8000\n"), 0) << output_;
    // The locator board's record as the locator search makes it, and the
    // Corvelcard's with its window.
    ASSERT_NE(CreateNewQlxBoardRecord(nullptr, 7, 7, 4, 0, 0, 0), nullptr);
    BoardRecord *cvcd = AllocateNewBoard();
    ASSERT_NE(cvcd, nullptr);
    SetBoardType(cvcd, kDevPortMapped);
    cvcd->port = cvcd->board_id = 0x300;
    cvcd->download_mode = kModeSharedMemory;
    cvcd->segment_list[0] = 0xD000;
    cvcd->segment_count = 1;
    cvcd->flags |= 0x200;
    output_ = capture([] {
        TestAllBoards();
        InitializeSRAMPointers();
    });
    uint16_t found[8] = {};
    capture([&] { EXPECT_EQ(QLX_FindBoards(found), 1); });
    EXPECT_EQ(found[0], 7);
    EXPECT_TRUE(QLX_IsInstalled(7));
    EXPECT_FALSE(QLX_Is8KBoard(7));

    struct Expect {
        uint16_t id;
        int device_type;
        const char *serial;
        uint32_t product;
        const char *name;
    };
    const Expect boards[] = {
        // The first base board of a pair is named by its second's product.
        {0x340, kDevCcm, "KVM00340", 0x18100, "CT1/24"},       {2, kDevPci, "KVP00002", 0x100492, "QVN1/24"},
        {0x12, kDevPci, "KVP00002", 0x100492, "PQ2T/24"},      {0x22, kDevPci, "KVP00002", 0x100492, "PQ2T/24"},
        {0x32, kDevPci, "KVP00002", 0x100492, "PQ2T/24"},      {7, kDevQlx, "KVQ00007", 0x492, "VX12/24"},
        {0x300, kDevPortMapped, "KVC00300", 0x2001, "VX4/24"},
    };
    for (const Expect &e : boards) {
        BoardRecord *b = board_with_id(e.id);
        ASSERT_NE(b, nullptr) << std::hex << e.id;
        EXPECT_EQ(b->device_type, e.device_type) << std::hex << e.id;
        ASSERT_EQ(b->error_code, 0) << std::hex << e.id << output_;
        output_ = capture([&] { boot(b); });
        EXPECT_EQ(b->error_code, 0) << std::hex << e.id << output_;
        EXPECT_STREQ(b->serial_number, e.serial) << std::hex << e.id;
        // The boot loader filled its status area from the board's profile.
        uint8_t status[58] = {};
        DisableOverlappingSRAM(b);
        memread_str(b, status, b->boot_area + 0x1EC0, sizeof status);
        EXPECT_EQ(kvrn::get_u32le(status, 16), e.product) << std::hex << e.id;
        ReadKindlerStatusArea(b);
    }
    // Each board is identified by its boot loader's product id.
    capture([] { NameThoseBoards(); });
    for (const Expect &e : boards) {
        const BoardRecord *b = board_with_id(e.id);
        EXPECT_EQ(b->product_id, e.product | (e.device_type == kDevPci ? 0x100000u : 0u)) << std::hex << e.id;
        EXPECT_STREQ(b->board_name, e.name) << std::hex << e.id;
    }
    EXPECT_EQ(board_with_id(2)->second_base_board, board_with_id(0x12));
    EXPECT_EQ(board_with_id(0x12)->first_base_board, board_with_id(2));
    EXPECT_EQ(board_with_id(2)->daughterboard, board_with_id(0x22));

    // Every request is journaled; one more request is one more line.
    const auto lines = journal();
    for (const char *kind : {"2 ", "3 ", "4 ", "5 ", "6 000D8000 128 E0E1E2", "7 00000340 ", "15 ", "16 ", "17 "}) {
        bool seen = false;
        for (const auto &l : lines)
            seen = seen || l.rfind(kind, 0) == 0;
        EXPECT_TRUE(seen) << kind;
    }
    EXPECT_GE(inp(0x341), 0);
    const auto after = journal();
    ASSERT_EQ(after.size(), lines.size() + 1);
    EXPECT_EQ(after.back(), "2 00000341 1 FF");
}

// The catalogue's faults: each gives its board's error and the report's
// lines, and the run's report ends with status 1.
TEST_F(SimBoards, EachFaultGivesItsBoardsErrorAndReportLines) {
    struct Case {
        const char *name;
        const char *catalogue;
        const char *cfg;  // beyond the global settings
        uint16_t id;
        bool send_start;  // a test sends "start runtime firmware" after the start
        uint16_t code, subcode;
        const char *lines[2];
    };
    const Case cases[] = {
        {"CCM board stuck in reset",
         "device ccm 1 ccmbd port=0x300 fault=reset\n",
         "  CCMPorts = 300\n",
         0x300,
         false,
         11,
         0,
         {"WCQ0011: ", "(port 300) download failed - Incorrect port address"}},
        {"boot loader never starting",
         "device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 fault=reset\n",
         "",
         5,
         false,
         1,
         3,
         {"WCQ0301: ", "download failed - Timeout while waiting for ack"}},
        {"refusal 36 at the start",
         "device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 fault=refuse:36\n",
         "",
         5,
         false,
         3,
         36,
         {"WCQ3603: ", "download failed - General Download Error"}},
        {"CCM acknowledge 0x24",
         "device ccm 1 ccmbd port=0x300 fault=ack:0x24\n",
         "  CCMPorts = 300\n",
         0x300,
         false,
         5,
         1,
         {"WCQ0105: ", "download failed - CCM protocol violation"}},
        {"mailbox never taking a command",
         "device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 fault=notake\n",
         "",
         5,
         true,
         22,
         1,
         {"WCQ0122: ", "- Timeout while waiting to send msg"}},
    };
    const char *details[] = {nullptr, "from KINDLER: \"Ack/Nak\"", "Checksum error during download",
                             "following write command; error code: 24", "to KINDLER: \"Start runtime firmware\""};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        restart();
        start(c.catalogue);
        find(std::string(kAllBoards) + c.cfg);
        BoardRecord *b = nullptr;
        for (int k = 0; k < NumBoards; ++k)
            if (BoardData[k].board_id == c.id)
                b = &BoardData[k];
        ASSERT_NE(b, nullptr) << output_;
        output_ = capture([&] {
            boot(b);
            if (c.send_start)
                SendCommandToKindler(b, 1);
        });
        EXPECT_EQ(b->error_code, c.code) << output_;
        EXPECT_EQ(b->error_block[1], c.subcode);
        int status = 0;
        const std::string out = report(status);
        EXPECT_EQ(status, 1);
        for (const char *line : c.lines)
            EXPECT_TRUE(contains(out, line)) << line << "\n" << out;
        if (details[i]) {
            EXPECT_TRUE(contains(out, details[i])) << details[i] << "\n" << out;
        }
    }
}

TEST_F(SimBoards, FaultsSetOnTheRunningDriverTakeEffectAndBadOnesAreRefused) {
    start("device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000\n");
    find(kAllBoards);
    BoardRecord *b = board_with_id(5);
    ASSERT_NE(b, nullptr);
    boot(b);
    ASSERT_EQ(b->error_code, 0);
    EXPECT_EQ(kvsim::control("gpio fault pci noreply"), "ok");
    EXPECT_EQ(SendCommandToKindler(b, 1), 0);
    capture([&] { WaitAckNak(b); });
    EXPECT_EQ(b->error_code, 1);
    EXPECT_EQ(b->error_block[1], 3);

    for (const char *bad : {"gpio fault pci bogus", "gpio fault pci refuse:0", "gpio fault pci refuse:x",
                            "gpio fault nosuch none", "gpio fault pci", "gpio other"})
        EXPECT_EQ(kvsim::control(bad).rfind("error: ", 0), 0u) << bad;
    // Cleared again, the next start is acknowledged.
    EXPECT_EQ(kvsim::control("gpio fault pci none"), "ok");
    b->error_code = 0;
    boot(b);
    EXPECT_EQ(b->error_code, 0);
}

TEST_F(SimBoards, BootLoaderWarningIsShownBeforeTheAcknowledge) {
    start("device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 warning=3 serial=ABCDEFGH\n");
    find(kAllBoards);
    BoardRecord *b = board_with_id(5);
    ASSERT_NE(b, nullptr);
    const std::string out = capture([&] { boot(b); });
    EXPECT_EQ(b->error_code, 0);
    EXPECT_TRUE(contains(out, "Warning: Clock signals not detected on pri. & sec. lines")) << out;
    EXPECT_STREQ(b->serial_number, "ABCDEFGH");
}

// The runtime firmware, started by the boot loader's command 1, answers
// the message block; its faults give the runtime errors.
TEST_F(SimBoards, RuntimeFirmwareAnswersItsMessagesAndItsFaultsGiveTheirErrors) {
    struct Case {
        const char *fault;
        uint16_t code, subcode;
    };
    const Case cases[] = {{"none", 0, 0}, {"fwnotready", 22, 2}, {"fwnoreply", 1, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        restart();
        BoardRecord *b =
            running_board(std::string("device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 "
                                      "features=0500010101 netfeatures=7071 daughters=310100D000007E003201000000000000 "
                                      "fwcaps=3 fault=") +
                          c.fault + "\n");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(memreadb(b, b->memory_base + 0x1E5), 3);
        uint8_t query[fwmsg::kSize] = {};
        query[fwmsg::kClass] = 0x40;
        query[fwmsg::kCommand] = ' ';
        query[fwmsg::kCount] = 0xFF;
        capture([&] { WriteSRAMMessage(b, query); });
        EXPECT_EQ(b->error_code, c.code);
        EXPECT_EQ(b->error_block[1], c.subcode);
        if (c.code != 0)
            continue;
        // Each message the runtime firmware knows, and its answer.
        struct Msg {
            uint8_t cls, command, reply_command;
            uint16_t word10;
            kvsim::Bytes data;
        };
        const Msg msgs[] = {
            {0x40, ' ', '!', 0, {5, 0, 1, 1, 1, 0}},
            {2, 'p', 'p', 0, {0x70, 0x71, 0}},
            {17, 1, 1, 2, {0x31, 1, 0, 0xD0, 0, 0, 0x7E, 0, 0x32}},
            {2, 21, 21, 0, {0, 0}},
            {2, '<', '<', 0, {0, 0}},
        };
        for (const Msg &m : msgs) {
            uint8_t msg[fwmsg::kSize] = {};
            msg[fwmsg::kClass] = m.cls;
            msg[fwmsg::kCommand] = m.command;
            msg[fwmsg::kCount] = 0xFF;
            capture([&] { EXPECT_EQ(WriteSRAMMessage(b, msg), 0); });
            EXPECT_EQ(b->error_code, 0) << int(m.command);
            EXPECT_EQ(msg[fwmsg::kReplyClass], m.cls);
            EXPECT_EQ(msg[fwmsg::kReplyCommand], m.reply_command);
            EXPECT_EQ(kvrn::get_u16le(msg, fwmsg::kReplyWord10), m.word10);
            EXPECT_EQ(kvsim::Bytes(msg + fwmsg::kReplyDataAt, msg + fwmsg::kReplyDataAt + m.data.size()), m.data)
                << int(m.command);
        }
    }
}

// Identification asks the runtime firmware for the board's features: the
// reply of the catalogue gives the features and the channel count.
TEST_F(SimBoards, RuntimeFirmwareFeatureReplyIdentifiesTheBoard) {
    // Two entries: feat id 32 (devnum 9, effcnt 24) and feat id 1 (devnum 0x14).
    start("device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 features=0500010102"
          "2000000000000000090000181800"
          "0100000000000000140000000000\n");
    find(kAllBoards);
    BoardRecord *b = board_with_id(5);
    ASSERT_NE(b, nullptr) << output_;
    boot(b);
    ASSERT_EQ(SendCommandToKindler(b, 1), 0);
    WaitAckNak(b);
    ASSERT_EQ(b->error_code, 0);
    b->control_area = b->memory_base + 0xEF;
    output_ = capture([&] { GetSRAMFeatures(b); });
    EXPECT_EQ(b->error_code, 0) << output_;
    const uint8_t *t = b->technology;
    EXPECT_EQ(std::vector<uint8_t>(t + tech::kFeatures, t + tech::kFeatures + t[tech::kFeatCount]),
              (std::vector<uint8_t>{221, 0x14}));
    EXPECT_EQ(kvrn::get_u16le(t, tech::kChannels), 24);
    EXPECT_EQ(b->segment_count, 1);
}

TEST_F(SimBoards, LocatorBoardsAnswerOnlyOnceLocatedAndTheQuickStartRuns) {
    start("device qlx7 1 qlxbd id=7 segments=4\ndevice qlx3 2 qlxbd id=3 segments=1\n");
    ASSERT_EQ(QLX_InitializeAddress(0xD800), 0);
    // Nothing answers at the window before the locate.
    EXPECT_EQ(gpio_readmemoryUCHAR(0xD8000), 255);
    QLX_ClearIdList();
    for (uint16_t id : {3, 5, 7})
        QLX_AddIdToList(id);
    capture([] { EXPECT_EQ(QLX_CheckForConflict(0), 0); });
    capture([] { EXPECT_EQ(QLX_LocateBoardsOnIdList(), 0); });
    uint16_t found[8] = {};
    capture([&] { EXPECT_EQ(QLX_FindBoards(found), 2); });
    EXPECT_EQ(found[0], 3);
    EXPECT_EQ(found[1], 7);
    EXPECT_TRUE(QLX_Is8KBoard(3));
    EXPECT_FALSE(QLX_Is8KBoard(7));
    EXPECT_TRUE(QLX_IsVerified8KBoard(3));  // its quick start ran
    EXPECT_FALSE(QLX_IsInstalled(5));
}

TEST_F(SimBoards, CorvelcardPortsMapItsWindowInAndOut) {
    start("device cvcd 1 cvcd port=0x300 segments=2 hp=1\n");
    EXPECT_EQ(CVCD_VerifyPort(0x300), 0);
    EXPECT_EQ(CVCD_VerifyPort(0x310), -1);
    EXPECT_EQ(CVCD_GetNumSegments(0x300), 2);
    EXPECT_EQ(CVCD_IsHpVersion(0x300), 1);
    uint32_t segments[4] = {0xD400, 0, 0, 0};
    capture([&] { EXPECT_EQ(CVCD_LocateBoard(0x300, segments), 0); });
    EXPECT_EQ(segments[1], 0xD600u);
    CVCD_MapBoardIn(0x300);
    ASSERT_EQ(gpio_writememoryUCHAR(0xD6000 + 5, 0x5A), 0);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xD6005), 0x5A);
    CVCD_MapBoardOut(0x300);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xD6005), 255);
    CVCD_MapBoardIn(0x300);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xD6005), 0x5A);  // the board kept it
}

// A Corvelcard named by the configuration is located at its configured
// address and starts like the others.
TEST_F(SimBoards, ConfiguredCorvelcardIsLocatedAtItsAddress) {
    start("device cvcd 1 cvcd port=0x300 segments=1 serial=KVC00300 product=0x2001\n");
    find(std::string(kAllBoards) + "  CorvelCardAddress = D0000\n  CorvelCardPorts = 300\n");
    BoardRecord *b = board_with_id(0x300);
    ASSERT_NE(b, nullptr) << output_;
    EXPECT_EQ(b->error_code, 0) << output_;
    EXPECT_EQ(b->segment_list[0], 0xD000u);
    output_ = capture([&] { boot(b); });
    EXPECT_EQ(b->error_code, 0) << output_;
    EXPECT_STREQ(b->serial_number, "KVC00300");
}

// Requests the driver cannot carry out are refused with EINVAL (or ENXIO
// for a PCI board not in the list); nothing is changed.
TEST_F(SimBoards, MalformedRequestsAreRefused) {
    start("device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000\n");
    const int fd = kv_open("/dev/gpioDRV", O_RDWR);
    ASSERT_GE(fd, 0);
    auto send = [&](int cmd, std::vector<uint8_t> block) {
        struct strioctl io;
        io.ic_cmd = cmd;
        io.ic_timout = 0;
        io.ic_len = static_cast<int>(block.size());
        io.ic_dp = block.empty() ? nullptr : reinterpret_cast<char *>(block.data());
        errno = 0;
        const int r = kv_ioctl(fd, I_STR, &io);
        return r == -1 ? errno : r;
    };
    std::vector<uint8_t> too_long(8 + 16, 0);
    kvrn::put_u32le(too_long.data(), 0, 0xFE000000u);
    kvrn::put_u32le(too_long.data(), 4, 9209);
    std::vector<uint8_t> short_count(8 + 4, 0xAB);
    kvrn::put_u32le(short_count.data(), 0, 0xFE000010u);
    kvrn::put_u32le(short_count.data(), 4, 5);
    EXPECT_EQ(send(4, too_long), EINVAL);
    EXPECT_EQ(send(5, short_count), EINVAL);
    EXPECT_EQ(send(2, {0, 3, 0, 0}), EINVAL);
    EXPECT_EQ(send(8, std::vector<uint8_t>(8, 0)), EINVAL);
    EXPECT_EQ(send(14, {}), EINVAL);
    std::vector<uint8_t> index(36, 0);
    index[8] = 1;
    EXPECT_EQ(send(15, index), ENXIO);
    kv_close(fd);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xFE000010), 0);  // the refused write left nothing
    uint8_t d[28];
    EXPECT_EQ(gpio_GetPciBoardAddress(1, d), 255);
    EXPECT_EQ(gpio_GetPciBoardAddress(0, d), 0);
    EXPECT_EQ(kvrn::get_u32le(d, 0), 1651u);
}

// A basic-rate PCI board passes the register test and gets its record; a
// board of another type is not tested and is no basic-rate board.
TEST_F(SimBoards, BasicRatePciBoardIsIdentifiedAndOthersAreNot) {
    start("device bri 1 pcibd type=1651 id=5 windows=1 address=0xFE000000\n"
          "device quad 2 pcibd type=1669 id=2 address=0xFE100000\n");
    find(kAllBoards);
    BoardRecord *bri = board_with_id(5), *quad = board_with_id(2);
    ASSERT_NE(bri, nullptr) << output_;
    ASSERT_NE(quad, nullptr) << output_;
    EXPECT_EQ(bri->error_code, 0);
    EXPECT_EQ(bri->flags & 0x40, 0x40u);
    EXPECT_EQ(bri->class_code, 0x107001u);
    EXPECT_EQ(quad->error_code, 0);
    EXPECT_EQ(quad->flags & 0x40, 0u);
    // The register keeps bits 2 and 3 only; memory elsewhere keeps all.
    ASSERT_EQ(gpio_writememoryUCHAR(0xFE0000D0, 0xFF), 0);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xFE0000D0), 0x0C);
    ASSERT_EQ(gpio_writememoryUCHAR(0xFE0000D1, 0xFF), 0);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xFE0000D1), 0xFF);
}

// A block lands byte for byte where each of its addresses answers: across
// the end of one board's window into the next board's, and over a
// basic-rate board's line register, which keeps its own bits only.
TEST_F(SimBoards, ABlockWriteGoesWhereEachOfItsBytesAnswers) {
    start("device bri 1 pcibd type=1651 id=5 windows=1 address=0xFE000000\n"
          "device next 2 pcibd type=1669 id=2 windows=1 address=0xFE002000\n");
    ASSERT_EQ(gpio_writememoryUCHAR(0xFE0000E0, 5), 0);
    ASSERT_EQ(gpio_writememoryUCHAR(0xFE0020E0, 2), 0);
    uint8_t block[0x40], back[0x40];
    for (size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<uint8_t>(0x80 + i);
    ASSERT_EQ(gpio_writememory(0xFE001FE0, block, sizeof block), 0);
    ASSERT_EQ(gpio_readmemory(0xFE001FE0, back, sizeof back), 0);
    EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
    ASSERT_EQ(gpio_readmemory(0xFE002000, back, 0x20), 0);
    EXPECT_EQ(std::memcmp(back, block + 0x20, 0x20), 0);

    std::memset(block, 0xFF, 0x20);
    ASSERT_EQ(gpio_writememory(0xFE0000C8, block, 0x20), 0);
    ASSERT_EQ(gpio_readmemory(0xFE0000C8, back, 0x20), 0);
    for (size_t i = 0; i < 0x20; ++i)
        EXPECT_EQ(back[i], i == 8 ? 0x0C : 0xFF) << "at +0x" << std::hex << 0xC8 + i;
}

TEST_F(SimBoards, BoardWithABadAttributeIsLeftOut) {
    start("device bad 1 pcibd type=zz\ndevice good 2 pcibd type=1651 id=5 address=0xFE000000\n"
          "device badfault 3 pcibd type=1651 fault=sometimes\n");
    EXPECT_EQ(gpio_GetNumPciBoards(), 1);
}

// A host that never reads fills the CCM board's output only up to what the
// board holds; what waits is whole replies, readable byte by byte.
TEST_F(SimBoards, CcmBoardHoldsABoundedOutput) {
    start("device ccm 1 ccmbd port=0x340\n");
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(outp(0x347, 0x40), 0);  // get board status, twelve bytes each
    int waiting = 0;
    while ((inp(0x340) & 0x01) && waiting < 5000) {
        inp(0x342);
        ++waiting;
    }
    EXPECT_EQ(waiting, 4092);  // 341 replies of 12 bytes
}

}  // namespace

// Parameters as one firmware message each (a board of an older firmware
// format): the runtime firmware answers 7 for a number it does not know,
// which is reported and does not fail the board.
TEST_F(SimBoards, ParameterMessagesAreAnsweredAndAWrongNumberIsReported) {
    BoardRecord *b = running_board(
        "device pci 1 pcibd type=1651 id=5 windows=1 address=0xFE000000 maxparam=100 journal=gpio.journal\n");
    ASSERT_NE(b, nullptr);
    b->fwl_format = 0x10F;
    write_file(root_.path("usr/kelvarin/data/old.prm"), "PARAM 12: (WORD) 1000 2000\nPARAM 200: 1\n");
    ExtendNameList(&b->parm_files, "old.prm", 0);
    const std::string out = capture([&] { ParseParameterFile(b, nullptr, 0); });
    EXPECT_EQ(b->error_code, 0) << out;
    EXPECT_NE(out.find("Board 5: WARNING! Incorrect FW parameter number - 200"), std::string::npos) << out;
    EXPECT_EQ(out.find("parameter number - 12"), std::string::npos) << out;
    // The first message as written: header, then its four value bytes.
    bool seen = false;
    for (const std::string &l : journal())
        seen = seen ||
            l.find(" FE001400 8 40"
                   "0C00"
                   "04"
                   "0010"
                   "05"
                   "FF") != std::string::npos;
    EXPECT_TRUE(seen);
}

// The download passes on the fake port driver: the boot image around the
// boot command area, the boot loader's status messages and the DSP dump
// and host-interface test they drive, the CSP count, the hex records of a
// trunk board and the time-slot program runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fp_diag.h"
#include "fp_fwl.h"
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_product.h"
#include "fw_fake.h"
#include "fwl_files.h"
#include "kvos.h"

using kvsim::Bytes;

namespace {

// A boot loader on the fake: each start (1 at +0xFE) and each command
// (0xF0 at C+18) is answered with the next scripted reply words.
class DownloadTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        board_->flags = 0x200;
        board_->pci_device_type = 1654;
        board_->download_buffer = kK + 0x200;
        fake_.set_after_write([this](const GpioCall &c, GpioFake::Memory &m) {
            const bool start = c.address() == kBoard + 0xFE && c.data() == Bytes{1};
            const bool command = c.address() == kC + 18 && c.data() == Bytes{0xF0};
            if (command)
                m[kC + 18] = 0;
            if ((start || command || (c.address() == kC + 17 && c.data() == Bytes{0})) && !replies_.empty()) {
                if (c.address() == kC + 17 && m[kC + 17] != 0)
                    return;
                const std::vector<uint16_t> r = replies_.front();
                replies_.erase(replies_.begin());
                for (uint32_t i = 0; i < 16; ++i)
                    m[kK + 0x1F10 + i] = 0;
                for (size_t i = 0; i < r.size(); ++i) {
                    m[kK + 0x1F10 + static_cast<uint32_t>(2 * i)] = static_cast<uint8_t>(r[i]);
                    m[kK + 0x1F11 + static_cast<uint32_t>(2 * i)] = static_cast<uint8_t>(r[i] >> 8);
                }
                m[kC + 17] = 0xF0;
            }
        });
        AckNakWaitSecs = 1;
    }
    std::string data_path(const std::string &name) { return root_.path("usr/kelvarin/data/" + name); }
    std::vector<std::vector<uint16_t>> replies_;
};

TEST_F(DownloadTest, BootImageGoesAroundTheBootCommandAreaAndStopsAtTheParameters) {
    // An image that claims more than the area holds: nothing of it reaches
    // K+0x1E80 or beyond, and K+0xE0..0xFF stay for the boot command area.
    fwlfiles::write(data_path("kindler.bin"), fwlfiles::boot_file(0x2000, 0x12345678));
    replies_ = {{0, 0}};
    BoardRecord *list[] = {board_, nullptr};
    capture_begin();
    ASSERT_EQ(InputBootFile(), 0);
    EXPECT_EQ(KindlerStartAddress(), 0x12345678u);
    PrepBoardForBootFirmware(board_);
    EXPECT_EQ(DownloadFWLs(list), 1);
    capture_end();
    EXPECT_EQ(board_->error_code, 0) << output_;
    Bytes low(224), high(0x1E80 - 256);
    for (size_t i = 0; i < low.size(); ++i)
        low[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = static_cast<uint8_t>(256 + i);
    EXPECT_EQ(fake_.peek(kK, 224), low);
    for (uint32_t a = kK + 0xE0; a < kK + 0x100; ++a)
        EXPECT_FALSE(fake_.written(a)) << std::hex << a;
    EXPECT_EQ(fake_.peek(kK + 0x100, high.size()), high);
    for (uint32_t a = kK + 0x1E80; a < kK + 0x1EA0; ++a)
        EXPECT_FALSE(fake_.written(a)) << std::hex << a;
}

TEST_F(DownloadTest, BootFileProblemsEndThePassesAndFailTheBoards) {
    struct Case {
        const char *what;
        Bytes file;
        const char *message;
    };
    Bytes old = fwlfiles::boot_file(16);
    old[5] = 'x';
    const Case cases[] = {
        {"missing", {}, "Cannot find"},
        {"old", old, "ERROR: KINDLER.BIN is version 1.10 or earlier - too old!"},
        {"bad record", Bytes{1, 0, 0}, "ERROR: KINDLER.BIN is version 1.10 or earlier - too old!"},
    };
    for (const Case &c : cases) {
        std::remove(data_path("kindler.bin").c_str());
        if (!c.file.empty())
            fwlfiles::write(data_path("kindler.bin"), c.file);
        board_->error_code = 0;
        board_->boot_pass = 1;
        board_->extension_pass = board_->runtime_pass = 2;
        capture_begin();
        EXPECT_EQ(LoadBoards(0, 7), 1) << c.what;
        capture_end();
        EXPECT_TRUE(printed(c.message)) << c.what << output_;
        // The board was never loaded: it is reported failed.
        EXPECT_NE(board_->error_code, 0) << c.what;
        EXPECT_EQ(fake_.calls().empty() ? 0 : 1, 0) << c.what;
        fake_.clear();
    }
}

TEST_F(DownloadTest, CspChannelsAreCountedFromTheBootLoadersReply) {
    replies_ = {{0xFF, 6, 0x77}, {4, 0x435, 24}};
    capture_begin();
    QueryCSPChannels(board_);
    EXPECT_EQ(CountCSPChannels(board_), 0);
    capture_end();
    EXPECT_EQ(board_->csp_channels, 24);
    // The query: words 4, 0x435 and the time.
    const Bytes sent = fake_.peek(kK + 0x1F00, 4);
    EXPECT_EQ(sent, (Bytes{4, 0, 0x35, 0x04}));
    replies_.clear();
    capture_begin();
    EXPECT_EQ(CountCSPChannels(board_), 1);
    capture_end();
    EXPECT_EQ(board_->error_code, 37);
    EXPECT_EQ(board_->error_block[1], 3);
    EXPECT_EQ(board_->error_block[2], 4);
}

TEST_F(DownloadTest, StatusMessagesByKind) {
    board_->device_type = kDevQlx;
    fake_.poke(kK + 0x40, Bytes{'D', 'S', 'P', '1', 0});
    struct Case {
        std::vector<uint16_t> words;
        const char *text;
    };
    const Case cases[] = {
        {{0xFF, 5}, "\n[Board 3] KINDLER started"},
        {{0xFF, 6, 0x1A}, "KINDLER execution mark 0x1a"},
        // Each mask is high word : low word, the higher-numbered word high.
        {{0xFF, 4, 1, 2, 3, 4, 5, 6}, "ZKMMASK: 0x00040003, PIDMASK: 0x00020001, FEATMASK: 0x00060005"},
        {{0xFF, 3, 0, 0, 0x21, 0x40},
         "\"DSP1\" is being skipped because:\n      - doesn't support product ID"
         "\n      - it has already been downloaded"},
        {{0xFF, 2, 7, 0, 0, 0x1FF0}, "\"\" is being downloaded via KEM(0x7).download"},
        {{0xFF, 32, 0x4B56, 0x3030, 0x3130, 0x3233}, "Serial number: <4b56303031303233>"},
        {{0xFF, 99, 1, 2, 3, 4, 5, 6}, "Unknown status msg:0063 0001 0002 0003 0004 0005 0006"},
    };
    for (const Case &c : cases) {
        uint16_t m[8] = {};
        std::copy(c.words.begin(), c.words.end(), m);
        capture_begin();
        gl_dostatus(board_, m);
        capture_end();
        EXPECT_NE(output_.find(c.text), std::string::npos) << c.text << "\n" << output_;
    }
    board_->device_type = kDevPci;
    board_->slot = 4;
    board_->pci_bus = 1;
    uint16_t m[8] = {0xFF, 5};
    capture_begin();
    gl_dostatus(board_, m);
    capture_end();
    EXPECT_NE(output_.find("\n[Board 3 Slot 4 Bus 1] KINDLER started"), std::string::npos) << output_;
}

// A name at the end of the window is read only up to the window's end.
TEST_F(DownloadTest, ModuleNameStaysInTheWindow) {
    uint16_t m[8] = {0xFF, 2, 0, 0, 0, 0x1FF8};
    char name[32];
    capture_begin();
    GetModuleName(board_, m, name);
    m[5] = 0xFFFF;
    GetModuleName(board_, m, name);
    capture_end();
    for (const auto &c : fake_.calls())
        if (c.cmd == kGpioReadMemory) {
            EXPECT_LE(c.address() + c.count(), kK + 0x2000) << std::hex << c.address();
        }
}

class DspDumpTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        char here[512];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        cwd_ = here;
        ASSERT_EQ(::chdir(root_.path("").c_str()), 0);
    }
    void TearDown() override {
        ResetDiagState();
        EXPECT_EQ(::chdir(cwd_.c_str()), 0);
        DownloadTest::TearDown();
    }
    void status(std::vector<uint16_t> words) {
        uint16_t m[8] = {};
        std::copy(words.begin(), words.end(), m);
        gl_dostatus(board_, m);
    }
    std::string cwd_;
};

TEST_F(DspDumpTest, DumpWritesTriplesHighByteFirst) {
    fake_.poke(kK + 0x200, Bytes{1, 2, 3, 4, 5, 6});
    capture_begin();
    status({0xFF, 18, 1});
    status({0xFF, 19, 6});
    status({0xFF, 20});
    capture_end();
    EXPECT_NE(output_.find("Board 3: Dumping DSP X to DSPX3.DMP..."), std::string::npos) << output_;
    EXPECT_NE(output_.find("Dump completed"), std::string::npos);
    const std::string dump = read_file(root_.path("DSPX3.DMP"));
    EXPECT_NE(dump.find("0000 : 030201 060504 "), std::string::npos) << dump;
    // A count beyond the window reads no further than the window.
    board_->download_buffer = kK + 0x1FFA;
    capture_begin();
    status({0xFF, 18, 2});
    status({0xFF, 19, 0xFFFF});
    status({0xFF, 20});
    capture_end();
    for (const auto &c : fake_.calls())
        if (c.cmd == kGpioReadMemory) {
            EXPECT_LE(c.address() + c.count(), kK + 0x2000) << std::hex << c.address();
        }
    EXPECT_TRUE(std::filesystem::exists(root_.path("DSPZ3.DMP")));
}

// The host-interface test reads its command from standard input: with
// input at its end it ends instead of asking again; a valid line sets the
// test in the boot-loader area.
TEST_F(DspDumpTest, HostInterfaceTestEndsAtEndOfInput) {
    struct Case {
        const char *input;
        const char *printed;
        Bytes area;  // bytes 23..27 of the test area
    };
    const Case cases[] = {
        {"", "TEST: ", {}},
        {"bad\n cvr 0x10\n", "Invalid command - re-enter", {1, 0x10, 0, 0, 0}},
        {"seq 0x5 0x7\n", "Running HTX sequence test with dsp delay 0x5, 186 delay 0x7...", {2, 5, 0, 0, 0}},
    };
    const int saved = ::dup(0);
    for (const Case &c : cases) {
        const std::string in = root_.path("stdin");
        write_file(in, c.input);
        const int fd = ::open(in.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::dup2(fd, 0);
        ::close(fd);
        fake_.clear();
        capture_begin();
        status({0xFF, 23});
        capture_end();
        EXPECT_NE(output_.find(c.printed), std::string::npos) << c.input << output_;
        // Only the sequence test has a host delay.
        EXPECT_EQ(fake_.written(kK + 0x1EA0 + 13), c.area.size() && c.area[0] == 2) << c.input;
        if (c.area.empty()) {
            EXPECT_FALSE(fake_.written(kK + 0x1EA0 + 23));
        } else {
            EXPECT_EQ(fake_.peek(kK + 0x1EA0 + 23, 5), c.area) << c.input;
        }
    }
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_NE(read_file(root_.path("DSPHIT.LOG")).find("Running CVR test 0x10 times..."), std::string::npos);
}

// The dump and the host-interface log have fixed names in the current
// folder: a link planted there is not followed, the program ends as when
// the file cannot be made, and the link's target is left as it was.
TEST_F(DspDumpTest, PlantedLinkIsNotFollowed) {
    // The fake driver's thread is running: the child that exits is a fresh
    // run of this test (a forked copy would hold the thread's memory
    // without the thread, which the leak checker reports).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        std::vector<uint16_t> words;
    } cases[] = {{"DSPHIT.LOG", {0xFF, 23}}, {"DSPX3.DMP", {0xFF, 18, 1}}};
    for (const auto &c : cases) {
        const std::string target = root_.path("elsewhere");
        write_file(target, "kept");
        std::filesystem::remove(root_.path(c.name));
        std::filesystem::create_symlink(target, root_.path(c.name));
        EXPECT_EXIT(status(c.words), testing::ExitedWithCode(1), "") << c.name;
        EXPECT_EQ(read_file(target), "kept") << c.name;
        std::filesystem::remove(root_.path(c.name));
    }
}

// The time-slot program runs once per class, in order, each waited for; a
// program that cannot be started ends its child only.
TEST_F(DownloadTest, SlotplanRunsPerClass) {
    const std::string journal = root_.path("qn5.journal");
    ::setenv("KVRN_QN5_JOURNAL", journal.c_str(), 1);
    const long counts[6] = {0, 24, 4, 0, 1, 0};
    std::filesystem::create_directories(root_.path("usr/kelvarin/bin"));
    std::filesystem::copy_file(SLOTPLAN_BIN, root_.path("usr/kelvarin/bin/slotplan"));
    capture_begin();
    EXPECT_EQ(update_scts(counts), 0);
    const long with_link[6] = {2, 0, 0, 5, 0, 1};
    EXPECT_EQ(update_scts(with_link), 0);
    capture_end();
    EXPECT_EQ(read_file(journal),
              "slotplan 24 busroute -d\nslotplan 4 busroute -v\nslotplan 0 busroute -r\n"
              "slotplan 0 busroute -l\nslotplan 0 busroute -d\nslotplan 0 busroute -v\n"
              "slotplan 2 busroute -r\nslotplan 5 busroute -a\nslotplan -1 xlinkts -x\n");
    std::filesystem::remove(root_.path("usr/kelvarin/bin/slotplan"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_scts(1, "busroute", "-d"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error executing execv: "), std::string::npos) << err;
    ::unsetenv("KVRN_QN5_JOURNAL");
}

TEST_F(DownloadTest, DaughterboardDigitsAreRestoredFromTheTenthColumn) {
    const std::string path = root_.path("db.hex");
    write_file(path, ":10000000" + std::string("0123") + "\n:1");
    FileBlock block{};
    block.file = ::open(path.c_str(), O_RDONLY);
    uint8_t buffer[64];
    block.buffer = buffer;
    block.buffer_size = sizeof buffer;
    const int n = ReadDBFileIntoBuffer(board_, &block);
    ::close(block.file);
    ASSERT_EQ(n, 16);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 9), ":10000000");
    for (int i = 9; i < 13; ++i)
        EXPECT_EQ(buffer[i], DbDigit(static_cast<uint8_t>("0123"[i - 9]))) << i;
    EXPECT_EQ(block.column, 2u);  // the second line's count goes on in the next buffer
}

}  // namespace

namespace {

// A board whose runtime firmware never gets ready fails with 2, and the
// report shows the assert its firmware left.
TEST_F(DownloadTest, FirmwareNeverReadyShowsItsAssert) {
    ParameterWait = 1;
    fake_.poke(kC + 18, Bytes{0xFF});
    Bytes area(50, 0);
    area[0] = area[2] = 1;
    area[28] = 120;
    area[30] = 0x20;
    area[33] = 0x10;
    area[34] = 'A', area[35] = 'B', area[36] = 'C';
    fake_.poke(kK + 0x1E00, area);
    board_->board_name = "Board";
    capture_begin();
    EXPECT_EQ(wait_init_sram(board_), 1);
    ReportStatus();
    capture_end();
    EXPECT_EQ(board_->error_code, 2);
    EXPECT_NE(output_.find("\tFirmware assert occurred at 120 (0x78) in module ABC (1000:0020)"), std::string::npos)
        << output_;
}

}  // namespace

namespace {

// Under -Gt the boot loader's status messages before its acknowledge are
// shown as they come.
TEST_F(DownloadTest, StatusMessageShownUnderKindlerTrace) {
    board_->device_type = kDevQlx;
    ASSERT_EQ(ProcessKindlerOptions("t"), 0);
    replies_ = {{0xFF, 5}, {0, 0}};
    capture_begin();
    memmovb(board_, kBoard + 0xFE, 1);
    WaitAckNak(board_);
    capture_end();
    EXPECT_EQ(board_->error_code, 0) << output_;
    EXPECT_NE(output_.find("[Board 3] KINDLER started"), std::string::npos) << output_;
}

}  // namespace

namespace {

// A daughterboard's file: the header texts decide the start and version;
// an id without a firmware row, a missing file and a bad header each give
// their error; the unlink goes to the base board's runtime firmware.
TEST_F(FirmwareTest, DaughterboardFileHeaderAndUnlink) {
    const std::string data = root_.path("usr/kelvarin/data/");
    std::string good("arin\0"
                     "80\0"
                     "x\0"
                     "1A2B\0",
                     15);
    good.resize(76, '\0');
    write_file(data + "good.hex", good + ":00000001FF\n");
    std::string extra("arinx\0"
                      "80\0",
                      9);
    extra.resize(76, '\0');
    write_file(data + "extra.hex", extra);
    // Header texts that run to the end of the 76 bytes without their ends.
    write_file(data + "unended.hex", std::string("arin\0", 5) + std::string(71, '7'));
    struct Case {
        const char *file;  // configured daughterboard file, or "" for the id's row
        uint8_t id;
        uint16_t error;
    };
    const Case cases[] = {
        {"good.hex", 0x14, 0},     {"", 0x99, 27}, {"missing.hex", 0x14, 26}, {"extra.hex", 0x14, 28},
        {"unended.hex", 0x14, 28},
    };
    for (const Case &c : cases) {
        board_->error_code = 0;
        std::snprintf(board_->daughterboard_file, sizeof board_->daughterboard_file, "%s", c.file);
        board_->daughterboard_id = c.id;
        script({FwReply{}});
        capture_begin();
        PrepareFor4ChanDnld(board_);
        capture_end();
        EXPECT_EQ(board_->error_code, c.error) << c.file << output_;
    }
    board_->error_code = 0;
    std::snprintf(board_->daughterboard_file, sizeof board_->daughterboard_file, "good.hex");
    fake_.clear();
    script({FwReply{}});
    capture_begin();
    EXPECT_EQ(PrepareFor4ChanDnld(board_), 0);
    capture_end();
    EXPECT_EQ(board_->file_start, 80);
    EXPECT_EQ(board_->daughterboard_version, 0x1A2Bu);
    EXPECT_STREQ(board_->daughterboard_fw_name, "GOOD");
    EXPECT_EQ(board_->piece_size, 48);
    const auto s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Bytes{17, 0, 0, 0x14, 0, 0, 2, 0xFF}));
}

}  // namespace

namespace {

// The span preload marks the parameter area of the board's last virtual
// board's window, not the word after the control-area address.
TEST_F(DownloadTest, SpanPreloadMarksTheLastVirtualBoardsWindow) {
    ProductInfo span;
    span.flags = 0x4;
    board_->product = &span;
    board_->segment_count = 2;
    board_->vboard_windows[0] = kBoard;
    board_->vboard_windows[1] = kBoard + 0x2000;
    PreloadSpanNetworkParms(board_);
    EXPECT_EQ(fake_.peek(kBoard + 0x2000 + 0x1E00, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_FALSE(fake_.written(kBoard + 0x1E00));
    EXPECT_EQ(board_->flags & pflag::kPreload, 0u);
}

}  // namespace

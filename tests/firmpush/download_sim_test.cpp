// The download passes against kvsim: two boards loading one file together
// get the same pieces in turn, with their word sums under -Oc; a piece the
// driver corrupts is refused with 36 and named under -Dd; a refusal 19
// loads the board again in pass 6; the extension file's version rule; the
// runtime file's version each board reports; and the hex records of a trunk
// CCM board.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "fp_fwl.h"
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_run.h"
#include "fwl_files.h"
#include "kvsim_control.h"
#include "sim_fixture.h"

namespace {

const char *const kCfg = "[Firmpush - All Boards]\n  BusType = TDBUS\n  PCMEncoding = ULAW\n";

std::string two_boards(const std::string &fault_a = "none") {
    return "device pciA 420 pcibd type=1669 id=2 address=0xFE000000 config=0xFE100000 bus=1 slot=4 irq=11 "
           "product=0x100492 bufsize=1536 fault=" +
        fault_a +
        "\n"
        "device pciB 421 pcibd type=1669 id=3 address=0xFE200000 config=0xFE300000 bus=1 slot=5 irq=11 "
        "product=0x100492 bufsize=1536\n";
}

struct Piece {
    unsigned seq, length, answer;
    std::string sum;
};
struct Report {
    unsigned boots = 0;
    std::vector<Piece> pieces;
};

// The pieces kvsim recorded for a board's (first) module.
Report pieces_of(const std::string &device) {
    Report r;
    for (size_t total = 1; r.pieces.size() < total;) {
        const std::string command = "gpio pieces " + device + " " + std::to_string(r.pieces.size());
        std::string answer = kvsim::control(command);
        for (int retry = 0; retry < 3 && answer.rfind("error: no answer", 0) == 0; ++retry)
            answer = kvsim::control(command);
        if (answer.rfind("ok boots=", 0) != 0) {
            ADD_FAILURE() << command << ": " << answer;
            return r;
        }
        std::istringstream in(answer);
        std::string word;
        in >> word;  // ok
        in >> word;
        r.boots = static_cast<unsigned>(std::stoul(word.substr(6)));
        in >> word;
        total = std::stoul(word.substr(7));
        while (in >> word) {
            Piece p{};
            std::istringstream f(word);
            std::string part;
            std::getline(f, part, ':');
            p.seq = static_cast<unsigned>(std::stoul(part));
            std::getline(f, part, ':');
            p.length = static_cast<unsigned>(std::stoul(part));
            std::getline(f, p.sum, ':');
            std::getline(f, part, ':');
            p.answer = static_cast<unsigned>(std::stoul(part));
            r.pieces.push_back(p);
        }
    }
    return r;
}

class SimDownload : public SimBoardTest {
protected:
    void SetUp() override {
        SimBoardTest::SetUp();
        fwlfiles::write(data("kindler.bin"), fwlfiles::boot_file(0x400));
        fwlfiles::write(data("kindler.fwl"), fwlfiles::fwl_of_size(64512));
        fwlfiles::write(data("runtime.fwl"), fwlfiles::fwl_of_size(100000));
    }
    std::string data(const std::string &name) { return root_.path("usr/kelvarin/data/" + name); }
    // Finds the boards of the catalogue and runs all passes.
    int run(const std::string &catalogue) {
        start(catalogue);
        EXPECT_EQ(parse(kCfg), 0) << output_;
        EXPECT_EQ(SetGlobalDownloadFile("runtime.fwl"), 0);
        int r = -1;
        output_ = capture([&] {
            TestAllBoards();
            InitializeSRAMPointers();
            r = LoadBoards(0, 7);
        });
        return r;
    }
    BoardRecord *board(uint16_t id) {
        for (BoardRecord *b = GetFirstBoard(); b; b = GetNextBoard())
            if (b->board_id == id)
                return b;
        return nullptr;
    }
};

TEST_F(SimDownload, TwoBoardsTakeTheSamePiecesInTurnWithTheirSums) {
    ChecksumTestEnabled = 1;
    ASSERT_EQ(run(two_boards()), 0) << output_;
    ASSERT_NE(board(2), nullptr);
    EXPECT_EQ(board(2)->error_code, 0) << output_;
    EXPECT_EQ(board(3)->error_code, 0) << output_;
    const Report a = pieces_of("pciA"), b = pieces_of("pciB");
    EXPECT_EQ(a.boots, 1u);
    // 64,512 bytes of extension: 42 pieces, none empty; then 100,000 bytes
    // of runtime firmware: 65 of 1536 and one of 160.
    ASSERT_EQ(a.pieces.size(), 42u + 66u);
    ASSERT_EQ(b.pieces.size(), a.pieces.size());
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        const unsigned want = i == a.pieces.size() - 1 ? 160 : 1536;
        EXPECT_EQ(a.pieces[i].length, want) << i;
        EXPECT_EQ(b.pieces[i].length, want) << i;
        EXPECT_EQ(a.pieces[i].answer, 0u) << i;
        EXPECT_EQ(a.pieces[i].sum, b.pieces[i].sum) << i;
        EXPECT_NE(a.pieces[i].sum[0], '-') << "flagged " << i;
        // Board by board: each piece reaches both before the next one.
        EXPECT_LT(a.pieces[i].seq, b.pieces[i].seq) << i;
        if (i + 1 < a.pieces.size()) {
            EXPECT_LT(b.pieces[i].seq, a.pieces[i + 1].seq) << i;
        }
    }
}

TEST_F(SimDownload, CorruptedPieceIsRefusedAndNamed) {
    ChecksumTestEnabled = 1;
    SetDebugFlag(DBIT(6));
    ASSERT_EQ(run(two_boards("corrupt:3")), 0);
    EXPECT_EQ(board(2)->error_code, 3);
    EXPECT_EQ(board(2)->error_block[1], 36);
    EXPECT_EQ(board(3)->error_code, 0);
    EXPECT_NE(output_.find("\n\nData mismatch at: 0x"), std::string::npos) << output_;
    EXPECT_NE(output_.find("\nChecksum mismatch: Proper: 0x"), std::string::npos);
    const Report a = pieces_of("pciA");
    ASSERT_EQ(a.pieces.size(), 3u);
    EXPECT_EQ(a.pieces[2].answer, 36u);
}

TEST_F(SimDownload, PiecesWithoutChecksumsAreNotFlagged) {
    ASSERT_EQ(run(two_boards("corrupt:3")), 0);
    EXPECT_EQ(board(2)->error_code, 0) << output_;
    for (const Piece &p : pieces_of("pciA").pieces)
        EXPECT_EQ(p.sum, "-0000");
}

TEST_F(SimDownload, RefusalNineteenLoadsTheBoardAgainInPassSix) {
    ASSERT_EQ(run(two_boards("redownload:5")), 0) << output_;
    EXPECT_EQ(board(2)->error_code, 0) << output_;
    EXPECT_EQ(board(2)->runtime_pass, 6u);
    const Report a = pieces_of("pciA");
    EXPECT_EQ(a.boots, 2u);
    EXPECT_EQ(a.pieces.size(), 5u + 42u + 66u);
    EXPECT_EQ(a.pieces[4].answer, 19u);
}

TEST_F(SimDownload, ExtensionVersions) {
    struct Case {
        uint32_t version;
        bool no_check;
        bool loads;
    };
    const Case cases[] = {
        {0x01400000, false, true},
        {0x21400001, false, true},
        {0x01390000, false, false},
        {0x01390000, true, true},
    };
    for (const Case &c : cases) {
        restart();
        fwlfiles::write(data("kindler.fwl"), fwlfiles::fwl({}, 100, c.version));
        DisableVersionNumberCheck = c.no_check ? 1 : 0;
        const int r = run(two_boards());
        const Report a = pieces_of("pciA");
        if (c.loads) {
            EXPECT_EQ(r, 0) << std::hex << c.version << output_;
            EXPECT_EQ(board(2)->error_code, 0) << std::hex << c.version << output_;
            EXPECT_EQ(a.pieces.size(), 1u + 66u) << std::hex << c.version;
        } else {
            EXPECT_EQ(r, 1) << std::hex << c.version;
            EXPECT_NE(output_.find("ERROR: Incorrect KINDLER.FWL version - too old!"), std::string::npos) << output_;
            EXPECT_TRUE(a.pieces.empty());
            EXPECT_NE(board(2)->error_code, 0);
            EXPECT_NE(board(3)->error_code, 0);
        }
    }
}

// A board reports the version and build of the runtime firmware file it
// took, whatever its catalogue gives before a download; the boot-loader
// extension (a boot-loader file, or one of the runtime kind loaded before
// the runtime file) does not stay as its version.
TEST_F(SimDownload, BoardsReportTheVersionOfTheRuntimeFileTheyTook) {
    struct Case {
        const char *catalogue;  // attributes added to both boards
        uint8_t extension_type;
        uint32_t version;
        uint16_t build;
    };
    const Case cases[] = {
        {"", 3, 0x02100000, 0},
        {" fwver=0x01230000 expver=5", 3, 0x32100304, 0x42},
        {"", 0, 0x02100000, 7},
    };
    for (const Case &c : cases) {
        restart();
        fwlfiles::Bytes ext = fwlfiles::header(0x100, 0x01400000, 1, c.extension_type);
        ext.resize(3000, 0x55);
        fwlfiles::write(data("kindler.fwl"), ext);
        fwlfiles::Bytes runtime = fwlfiles::header(0x111, c.version, c.build);
        fwlfiles::append(runtime, fwlfiles::host_config({}));
        runtime.resize(20000, 0xAA);
        fwlfiles::write(data("runtime.fwl"), runtime);
        std::string catalogue = two_boards();
        for (size_t at = catalogue.find('\n'); at != std::string::npos; at = catalogue.find('\n', at + 1)) {
            catalogue.insert(at, c.catalogue);
            at += std::strlen(c.catalogue);
        }
        ASSERT_EQ(run(catalogue), 0) << output_;
        for (uint16_t id : {2, 3}) {
            ASSERT_NE(board(id), nullptr) << c.catalogue;
            EXPECT_EQ(board(id)->error_code, 0) << output_;
            EXPECT_EQ(board(id)->firmware_version, c.version) << std::hex << c.version << " board " << id;
            EXPECT_EQ(board(id)->build, c.build) << std::hex << c.version << " board " << id;
        }
    }
}

}  // namespace

namespace {

// A trunk board over the port protocol takes its Intel-HEX file as one
// message per data record; a bad checksum, or a record the file ends
// inside, stops it with the line's number.
TEST_F(SimDownload, TrunkBoardTakesHexRecords) {
    struct Case {
        const char *file;
        unsigned records;
        const char *printed;
        int status;
    };
    const Case cases[] = {
        {":0400000001020304F2\r\n:00000001FF\r\n", 1, "1 Kelvarin Board Successfully Installed", 0},
        {":0400000001020304F3\n:00000001FF\n", 0, "WCQ0033: Board 340 - Bad checksum! read: F3 calc: F2 on line #1", 1},
        // A file cut inside its last record: that record is a bad line.
        {":0400000001020304F2\n:0400000001", 1,
         "WCQ0033: Board 340 - Bad record format - line too short on line #2", 1},
    };
    for (const Case &c : cases) {
        restart();
        write_file(data("trunk.hex"), c.file);
        start("device ccmT 422 ccmbd port=0x340 ram=32 boardtype=0x00 journal=gpio.journal\n");
        ASSERT_EQ(parse(std::string(kCfg) + "  CCMPorts = 340\n"), 0) << output_;
        ASSERT_EQ(SetGlobalDownloadFile("trunk.hex"), 0);
        int status = -1;
        output_ = capture([&] {
            TestAllBoards();
            LoadBoards(0, 7);
            status = ReportStatus();
        });
        EXPECT_NE(output_.find(c.printed), std::string::npos) << output_;
        EXPECT_EQ(status, c.status);
        const Report r = pieces_of("ccmT");
        ASSERT_EQ(r.pieces.size(), c.records);
        // The data record's message, byte by byte, went to the board's
        // data port; the end record sent nothing.
        std::string sent;
        for (const auto &l : journal())
            if (l.rfind("7 00000340 ", 0) == 0)
                sent += l.substr(l.rfind(' ') + 1);
        EXPECT_EQ(sent.find("0304000A000001020304") != std::string::npos, c.records == 1) << sent;
        EXPECT_EQ(sent.find("0300"), std::string::npos) << sent;
        if (c.records) {
            EXPECT_EQ(r.pieces[0].length, 4u);
            EXPECT_EQ(r.pieces[0].sum, "000A");
            EXPECT_EQ(r.pieces[0].answer, 0u);
        }
    }
}

}  // namespace

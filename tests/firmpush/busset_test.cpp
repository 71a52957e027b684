// The bus derivations over the good boards: default bus type, modes, span
// daughterboards, the clock master, the encoding and the ZKM time slots.
#include <gtest/gtest.h>

#include <deque>
#include <tuple>

#include "fp_busset.h"
#include "fp_fixture.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "kvbytes.h"

namespace {

// Builds small sets of boards and runs one bus derivation at a time over them, checking the
// globals and the fields left in the board records. A test makes its boards, sets what else they
// need, calls seal() to attach the product records, and only then runs the derivation. Boards and
// products are paired by position, so a test with several rounds calls fresh() and clears both
// lists together before it makes new boards. Modes 3 and 6 put a board on the bus, and mode 0
// means that none has been chosen yet.
class BusTest : public FirmpushTest {
protected:
    // A good board with product flags (and second flags) of its own.
    BoardRecord *board(uint16_t id, uint32_t flags, uint8_t mode = 0, uint32_t second = 0) {
        // The record comes from the program's own allocator, so the derivations find it without
        // being handed a list.
        BoardRecord *b = AllocateNewBoard();
        b->board_id = b->port = id;
        SetBoardType(b, kDevQlx);
        products_.push_back({.type_name = "P", .flags = flags, .second_flags = second});
        b->product = nullptr;
        pending_.push_back(b);
        SetModeType(b, mode);
        return b;
    }
    // The product records are fixed once all boards are made.
    void seal() {
        // The two lists grow together in board(), so entry i of one belongs to entry i of the
        // other. Until this runs the product pointers are null.
        for (size_t i = 0; i < pending_.size(); ++i)
            pending_[i]->product = &products_[i];
    }
    uint8_t mode(const BoardRecord *b) const { return GetModeType(b); }
    // A deque does not move its elements when more are added at the end, so pointers handed out by
    // seal() stay good until the list is cleared.
    std::deque<ProductInfo> products_;
    std::vector<BoardRecord *> pending_;
};

TEST_F(BusTest, DefaultBusTypeByVotes) {
    const struct {
        const char *name;
        // A mode already set outweighs flags: mode 3 gives bus 3 and mode 5 gives bus 1, although
        // another board has 0x2000. In the last two rows two boards with 0x4000 against one with
        // 0x400 give 3, while one against two leaves 0.
        std::vector<std::pair<uint32_t, uint8_t>> boards;  // product flags, mode
        uint32_t bus;
    } cases[] = {
        {"no votes", {{0, 0}, {0x400, 0}}, 0},
        {"a TD-bus mode", {{0x2000, 0}, {0, 3}}, 3},
        {"standalone before ZKM", {{0x2000, 0}, {0, 5}}, 1},
        {"ZKM modes", {{0, 1}, {0, 4}}, 2},
        {"TD-bus flag", {{0x8000 | 0x2000, 0}}, 3},
        {"none flag", {{0x800, 0}, {0x1000, 0}}, 1},
        {"more TD-capable than resource", {{0x4000, 0}, {0x4400, 0}}, 3},
        {"as many resource", {{0x4400, 0}, {0x400, 0}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        products_.clear();
        pending_.clear();
        for (const auto &[f, m] : c.boards)
            board(static_cast<uint16_t>(pending_.size() + 1), f, m);
        seal();
        DetermineDefaultBusType();
        EXPECT_EQ(GetGlobalBusType(), c.bus);
    }
    // A configured bus type stays.
    fresh();
    // The 0x8000 board below would lead to type 3 by itself, so a 2 at the end shows that the
    // votes were not applied.
    SetGlobalBusType(2);
    products_.clear();
    pending_.clear();
    board(1, 0x8000);
    seal();
    DetermineDefaultBusType();
    EXPECT_EQ(GetGlobalBusType(), 2u);
}

TEST_F(BusTest, ModeByBusTypeAndFlags) {
    const struct {
        uint32_t bus, flags, second;
        // The same flag leads to different modes by bus: 0x4000 gives nothing on bus 1 and mode 3
        // on bus 3. With second flag 2 it gives mode 6 on bus 3 and bus 4, but without it bus 4
        // leaves the mode at 0.
        uint8_t mode;
    } cases[] = {
        {1, 0x1, 0, 5},    {1, 0x4, 0, 2},    {1, 0x8, 0, 2},    {1, 0x4000, 0, 0}, {2, 0x2004, 0, 0},
        {2, 0x8, 0, 2},    {2, 0x1000, 0, 1}, {3, 0x4000, 0, 3}, {3, 0x4000, 2, 6}, {3, 0x4, 0, 0},
        {4, 0x4000, 2, 6}, {4, 0x4000, 0, 0}, {0, 0x400, 0, 5},  {0, 0x4000, 0, 3},
    };
    for (const auto &c : cases) {
        fresh();
        products_.clear();
        pending_.clear();
        BoardRecord *b = board(1, c.flags, 0, c.second);
        b->bus_type = c.bus;
        seal();
        DetermineModuleType();
        EXPECT_EQ(mode(b), c.mode) << "bus " << c.bus << " flags " << std::hex << c.flags;
    }
    // The global bus type stands in; a set mode, a trunk board on the CCM
    // interface and a failed board are left alone; leave-running makes
    // standalone-capable boards standalone.
    fresh();
    products_.clear();
    pending_.clear();
    SetGlobalBusType(1);
    // The first four boards share flag 0x4, which gives mode 2 on bus 1, so any other result means
    // that the board was passed over. The fifth has 0x1 and starts in mode 1, to show that
    // leave-running replaces even a mode already set.
    BoardRecord *by_global = board(1, 0x4), *set = board(2, 0x4, 3), *ccm = board(3, 0x4), *failed = board(4, 0x4),
                *standalone = board(5, 0x1001, 1);
    SetBoardType(ccm, kDevTrunkCcm);
    failed->error_code = 8;
    seal();
    LeaveKindlerRunning = 1;
    DetermineModuleType();
    // The global type is also stored in the board, not just used for the choice.
    EXPECT_EQ(by_global->bus_type, 1u);
    EXPECT_EQ(mode(by_global), 2);
    EXPECT_EQ(mode(set), 3);
    EXPECT_EQ(mode(ccm), 0);
    EXPECT_EQ(mode(failed), 0);
    EXPECT_EQ(mode(standalone), 5);
}

TEST_F(BusTest, SpanDaughterboardsTakeTheirBaseBoardsLaw) {
    BoardRecord *t1 = board(1, 0x10), *e1 = board(2, 0x20), *other = board(3, 0);
    // The last board sits on a T1 base like the first but is in mode 3, so it must be left out.
    BoardRecord *d1 = board(0x21, 0), *d2 = board(0x22, 0), *d3 = board(0x23, 0), *on_bus = board(0x24, 0, 3);
    d1->base_board = t1;
    d2->base_board = e1;
    d3->base_board = other;
    on_bus->base_board = t1;
    // Time slots already set are kept while the encoding is still filled in; the first
    // daughterboard starts at 0 and gets 1.
    d2->boot_command[bootcmd::kNts] = 5;
    seal();
    FixSpanDaughterboards();
    EXPECT_EQ(d1->boot_command[bootcmd::kEnc], 1);
    EXPECT_EQ(d1->boot_command[bootcmd::kNts], 1);
    EXPECT_EQ(d2->boot_command[bootcmd::kEnc], 2);
    EXPECT_EQ(d2->boot_command[bootcmd::kNts], 5);
    EXPECT_EQ(d3->boot_command[bootcmd::kEnc], 0);
    EXPECT_EQ(on_bus->boot_command[bootcmd::kEnc], 0);
}

TEST_F(BusTest, ClockMasterChoice) {
    const struct {
        const char *name;
        // Flag 128 comes before 64 even when the 64 board has the lower id 0, and 512 also comes
        // before 64. Among equals the lowest id wins, as 2 does over 4. A nonzero clocking value
        // beats them all, even on a board without flags.
        std::vector<std::tuple<uint16_t, uint32_t, uint8_t>> boards;  // id, flags, clocking
        uint16_t master;
    } cases[] = {
        {"smallest network board", {{3, 128, 0}, {1, 128, 0}, {0, 64, 0}}, 1},
        {"clocking already set wins", {{3, 128, 0}, {5, 0, 2}, {1, 128, 0}}, 5},
        {"bus-link board", {{4, 512, 0}, {2, 64, 0}}, 4},
        {"clocking board", {{4, 64, 0}, {2, 64, 0}}, 2},
        {"none capable", {{4, 0, 0}}, 0xFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        products_.clear();
        pending_.clear();
        for (const auto &[id, f, clk] : c.boards)
            board(id, f, 3)->boot_command[bootcmd::kClk] = clk;
        seal();
        DetermineTDbusClocking();
        // No board in the table has this id, so it stands for no master found and lets the loop
        // notice a second one.
        uint16_t master = 0xFFFF;
        for (BoardRecord *b : pending_)
            if (b->second_flags & kSecondClockMaster) {
                EXPECT_EQ(master, 0xFFFF) << "two masters";
                master = b->board_id;
            }
        EXPECT_EQ(master, c.master);
    }
}

// A board that cannot be master only stands in until one that can is met.
TEST_F(BusTest, BoardThatCannotBeMaster) {
    // Board 1 would win by its lower id if its product were able to be master, so the choice of
    // board 4 comes from the product id alone.
    BoardRecord *old = board(1, 64, 3), *good = board(4, 64, 3);
    old->product_id = 0x100482;
    seal();
    DetermineTDbusClocking();
    EXPECT_FALSE(old->second_flags & kSecondClockMaster);
    EXPECT_TRUE(good->second_flags & kSecondClockMaster);
    // Named by the operator: error 34.
    fresh();
    products_.clear();
    pending_.clear();
    old = board(1, 64, 3);
    old->product_id = 0x484;
    seal();
    // An operator's choice is not quietly passed on to another board: the named board gets the
    // error instead.
    SetPrimaryMaster(1);
    testing::internal::CaptureStdout();
    DetermineTDbusClocking();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(old->error_code, 34);
    EXPECT_NE(out.find("cannot be TDM bus clock master"), std::string::npos) << out;
    // Revision 1 can.
    old->error_code = 0;
    // The revision is read from the saved status bytes, so it has to be there before the choice is
    // run again.
    kvrn::put_u16le(old->status_copy, statusarea::kHwRevision, 1);
    DetermineTDbusClocking();
    EXPECT_TRUE(old->second_flags & kSecondClockMaster);
}

TEST_F(BusTest, OperatorsClockMaster) {
    // Board 1 has the network flag and would be the automatic choice; the operator's setting has
    // to override it.
    BoardRecord *a = board(1, 128, 3), *b = board(2, 512, 6);
    b->extension_pass = 3;
    seal();
    SetPrimaryMaster(2);
    DetermineTDbusClocking();
    EXPECT_FALSE(a->second_flags & kSecondClockMaster);
    EXPECT_TRUE(b->second_flags & kSecondClockMaster);
    // Being master moves the board to pass 2, down from the 3 set above for its extension pass.
    EXPECT_EQ(b->extension_pass, 2u);
    EXPECT_EQ(b->runtime_pass, 2u);
    // The mark from the first run is removed by hand, so that the checks below see only what the
    // later runs set.
    b->second_flags = 0;
    SetPrimaryMaster(9);
    testing::internal::CaptureStdout();
    DetermineTDbusClocking();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nWARNING: Board chosen to be TDM bus clock master (id 9) is not being downloaded\n");
    EXPECT_FALSE(a->second_flags & kSecondClockMaster);
    // With this setting no board becomes master, although board 1 would be eligible.
    SetPrimaryMaster(0xFFF0);
    DetermineTDbusClocking();
    EXPECT_FALSE(a->second_flags & kSecondClockMaster);
    EXPECT_FALSE(b->second_flags & kSecondClockMaster);
}

TEST_F(BusTest, ClockSourceConversions) {
    // The two conversions are not full inverses. Clock values 2 and 3 survive a round trip through
    // sources 1 and 2, but 1 and 4 both become source 0 and come back as 0.
    const std::pair<uint8_t, uint8_t> to_source[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}};
    for (const auto &[clk, src] : to_source)
        EXPECT_EQ(TDbusClockSource2PrimaryMasterClockSource(clk), src) << int(clk);
    const std::pair<uint8_t, uint8_t> to_clock[] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto &[src, clk] : to_clock)
        EXPECT_EQ(PrimaryMasterClockSource2TDbusClockSource(src), clk) << int(src);
}

TEST_F(BusTest, EncodingOfTheBusBoards) {
    const struct {
        const char *name;
        const char *country;
        // In the first row the explicit 2 on the second board wins over its own flag 0x10, which
        // would imply 1, and over the later 1. An encoding of 0 means not set, so that board is
        // skipped.
        std::vector<std::tuple<uint32_t, uint8_t, uint8_t>> boards;  // flags, mode, encoding
        uint8_t global;
    } cases[] = {
        {"first board's encoding", "DE", {{0, 3, 0}, {0x10, 6, 2}, {0, 3, 1}}, 2},
        {"implied by flags", "DE", {{0x10, 3, 0}, {0x20, 3, 0}}, 1},
        {"US default", "US", {{0, 3, 0}}, 1},
        {"rest of world", "DE", {{0, 3, 0}}, 2},
        {"off-bus boards do not vote", "DE", {{0x10, 1, 1}, {0, 3, 0}}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        products_.clear();
        pending_.clear();
        ASSERT_EQ(SetCountryCode(nullptr, c.country), 0);
        for (const auto &[f, m, e] : c.boards)
            board(static_cast<uint16_t>(pending_.size() + 1), f, m)->boot_command[bootcmd::kEnc] = e;
        seal();
        DetermineTDbusEncoding();
        EXPECT_EQ(Global.encoding, c.global);
        for (BoardRecord *b : pending_) {
            // Only boards on the bus must end up with an encoding; the mode 1 board is left out of
            // this check.
            if (IsEitherTDBusOrCTBus(b)) {
                EXPECT_NE(b->boot_command[bootcmd::kEnc], 0);
            }
        }
    }
    // The conferencing product off the bus takes part with mu-law.
    fresh();
    products_.clear();
    pending_.clear();
    BoardRecord *conf = board(1, 0, 1);
    conf->product_id = 0x106021;
    // This board has no encoding or flags of its own, so its 1 has to come from the conferencing
    // board.
    BoardRecord *bus = board(2, 0, 3);
    seal();
    DetermineTDbusEncoding();
    EXPECT_EQ(conf->boot_command[bootcmd::kEnc], 1);
    EXPECT_EQ(Global.encoding, 1);
    EXPECT_EQ(bus->boot_command[bootcmd::kEnc], 1);
}

TEST_F(BusTest, ZkmParameters) {
    ASSERT_EQ(SetCountryCode(nullptr, "DE"), 0);
    BoardRecord *standalone = board(1, 0x1001, 5), *net_db = board(2, 0x1008, 2), *rec = board(3, 0x1000, 1),
                *old = board(4, 0x200000 | 0x1000, 1), *dnld = board(5, 0x1000 | 0x20000, 1);
    // Both start nonzero, so the zeros checked later show that standalone mode cleared them.
    standalone->boot_command[bootcmd::kNts] = 1;
    standalone->boot_command[bootcmd::kEnc] = 1;
    rec->product_id = 0x301;
    // This preset 2 must also be gone afterwards: the product ends with 0 time slots.
    rec->boot_command[bootcmd::kNts] = 2;
    dnld->product_id = 0x1A001;
    seal();
    testing::internal::CaptureStdout();
    DetermineZKMParameters();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nWARNING: board 1: PCMEncoding = ULAW is not valid in standalone mode."), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n         Encoding for this board will be A-LAW.\n"), std::string::npos);
    EXPECT_EQ(standalone->boot_command[bootcmd::kEnc], 0);
    EXPECT_EQ(standalone->boot_command[bootcmd::kNts], 0);
    EXPECT_EQ(net_db->boot_command[bootcmd::kNts], 2);
    EXPECT_EQ(rec->boot_command[bootcmd::kNts], 0);
    // The extension pass comes before the runtime pass for this product.
    EXPECT_EQ(dnld->extension_pass, 3u);
    EXPECT_EQ(dnld->runtime_pass, 4u);
    // One 32 vote (the network daughterboard) against one 24 vote: the
    // country decides; only the 0x200000 board without time slots takes it.
    EXPECT_EQ(old->boot_command[bootcmd::kNts], 2);
    EXPECT_EQ(dnld->boot_command[bootcmd::kNts], 0);
}

}  // namespace

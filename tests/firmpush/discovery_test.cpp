// Finding PCI boards on the fake port driver: the requests per board, the
// records made from the descriptions (second base boards, daughterboard
// records, configured records filled), unknown types, failing requests and
// configured boards not found; the window pointers of shared-memory boards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "fp_discovery.h"
#include "fp_fixture.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "gpio_fake.h"
#include "kvbytes.h"

using kvsim::Bytes;

namespace {

struct PciBoard {
    uint16_t bus, slot;
    uint32_t type, id, address, config, irq, instance;
};

class DiscoveryTest : public FirmpushTest {
protected:
    // The driver lists these boards; the indexes in fail_ refuse command 17.
    void list(std::vector<PciBoard> boards) {
        boards_ = std::move(boards);
        // A basic-rate board's register at +0xD0 keeps only bits 2 and 3;
        // the boards in defective_ keep every bit.
        std::set<uint32_t> registers;
        for (const PciBoard &b : boards_)
            if (b.type >= 1651 && b.type <= 1653 && !defective_.count(b.address))
                registers.insert(b.address + 0xD0);
        fake_.set_after_write([registers](const GpioCall &c, GpioFake::Memory &m) {
            if (registers.count(c.address()))
                m[c.address()] &= 0x0C;
        });
        fake_.set_override([this](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
            kvsim::IoctlAnswer a{0, 0, c.bytes};
            if (c.cmd == kGpioPciCount) {
                a.bytes.at(8) = static_cast<uint8_t>(boards_.size());
                return a;
            }
            if (c.cmd != kGpioPciBusSlot && c.cmd != kGpioPciAddress)
                return std::nullopt;
            const unsigned i = c.bytes.at(8);
            if (i >= boards_.size() || (c.cmd == kGpioPciBusSlot && fail_.count(i)))
                return kvsim::IoctlAnswer{16, 0, {}};
            const PciBoard &b = boards_[i];
            if (c.cmd == kGpioPciBusSlot) {
                kvrn::put_u16le(a.bytes.data(), 8, b.bus);
                kvrn::put_u16le(a.bytes.data(), 12, b.slot);
            } else {
                const uint32_t words[] = {b.type, b.id, b.slot, b.address, b.config, b.irq, b.instance};
                for (unsigned k = 0; k < 7; ++k)
                    kvrn::put_u32le(a.bytes.data(), 8 + 4 * k, words[k]);
            }
            return a;
        });
    }
    int find() {
        testing::internal::CaptureStdout();
        const int n = FindPciBoards();
        output_ = testing::internal::GetCapturedStdout();
        return n;
    }
    BoardRecord *rec(uint16_t id) { return FindBoardRecord(id); }

    GpioFake fake_;
    std::vector<PciBoard> boards_;
    std::set<unsigned> fail_;
    std::set<uint32_t> defective_;
};

TEST_F(DiscoveryTest, RecordsFromTheDescriptions) {
    // The basic-rate board fails its register test here, so its record
    // keeps what the description gives (basic-rate setup: BasicRatePciBoards).
    defective_ = {0xF2000000};
    list({{1, 5, 1669, 3, 0xF0000000, 0xF1000000, 11, 0},
          {1, 6, 1651, 5, 0xF2000000, 0xF3000000, 10, 1},
          {2, 7, 1234, 7, 0xF4000000, 0xF5000000, 9, 2}});
    EXPECT_EQ(find(), 2);
    EXPECT_TRUE(printed("\nWARNING: Unrecognized Kelvarin PCI board found - type 4D2\n")) << output_;

    // The requests: the count, then bus and slot and the description of
    // each index, with the index in the first data byte.
    std::vector<std::pair<int, Bytes>> pci;
    for (const auto &c : fake_.calls())
        if (c.cmd >= kGpioPciAddress && c.cmd <= kGpioPciBusSlot)
            pci.emplace_back(c.cmd, c.bytes);
    ASSERT_EQ(pci.size(), 7u);
    EXPECT_EQ(pci[0].first, kGpioPciCount);
    for (unsigned i = 0; i < 3; ++i) {
        Bytes busslot(16, 0), desc(36, 0);
        busslot[4] = 8;
        desc[4] = 28;
        busslot[8] = desc[8] = static_cast<uint8_t>(i);
        EXPECT_EQ(pci[1 + 2 * i], std::make_pair(int(kGpioPciBusSlot), busslot)) << i;
        EXPECT_EQ(pci[2 + 2 * i], std::make_pair(int(kGpioPciAddress), desc)) << i;
    }

    BoardRecord *first = rec(3), *second = rec(0x13), *db = rec(0x23), *bri = rec(5);
    ASSERT_TRUE(first && second && db && bri);
    EXPECT_EQ(first->device_type, kDevPci);
    EXPECT_EQ(first->class_code, 0x100492u);
    EXPECT_EQ(first->pci_device_type, 1669u);
    EXPECT_EQ(first->pci_bus, 1);
    EXPECT_EQ(first->slot, 5);
    EXPECT_EQ(first->interrupt, 11);
    EXPECT_EQ(first->pci_window, 0xF1000000u);
    EXPECT_EQ(first->memory_base, 0xF0000000u);
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(first->segment_list[k], 0xF0000000u + 0x2000u * k) << k;
        EXPECT_EQ(first->vboard_windows[k], 0xF0000000u + 0x2000u * k) << k;
    }
    EXPECT_EQ(first->flags & 0xE80u, 0xE80u);  // shared window, boot loader, feature checks, daughterboard
    EXPECT_EQ(first->second_base_board, second);
    EXPECT_EQ(second->first_base_board, first);
    EXPECT_EQ(second->pci_device_type, 1669u);
    EXPECT_EQ(second->memory_base, 0xF0000000u);
    EXPECT_EQ(second->extension_pass, 3u);
    EXPECT_EQ(second->runtime_pass, 4u);

    EXPECT_EQ(db->class_code, 0x504u);
    EXPECT_EQ(db->base_board, first);
    EXPECT_EQ(first->daughterboard, db);
    EXPECT_EQ(db->port, 0x23);
    EXPECT_EQ(db->segment_count, 4);
    EXPECT_EQ(db->flags & 0x820u, 0x20u);
    EXPECT_EQ(kvrn::get_u16le(db->technology, tech::kVboards), 4);
    EXPECT_EQ(kvrn::get_u16le(db->technology, tech::kChannels), 16);
    EXPECT_NE(db->index, first->index);
    ASSERT_TRUE(rec(0x33));
    EXPECT_EQ(rec(0x33)->base_board, second);

    EXPECT_EQ(bri->class_code, 0x107001u);
    EXPECT_EQ(bri->pci_device_type, 1651u);
    EXPECT_EQ(bri->segment_count, 1);
    EXPECT_EQ(bri->pci_instance, 1);
    EXPECT_EQ(kvrn::get_u16le(bri->technology, tech::kVboards), 1);
    EXPECT_EQ(kvrn::get_u16le(bri->technology, tech::kChannels), 4);
    EXPECT_EQ(rec(7), nullptr);
    EXPECT_EQ(GetNumBoards(), 5);
}

TEST_F(DiscoveryTest, FailingRequestSkipsTheIndex) {
    fail_ = {0};
    list({{1, 5, 1651, 3, 0xF0000000, 0xF1000000, 11, 0}, {1, 6, 1651, 5, 0xF2000000, 0xF3000000, 10, 1}});
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(rec(3), nullptr);
    EXPECT_NE(rec(5), nullptr);
}

TEST_F(DiscoveryTest, ConfiguredRecordsAreFilledOrMarkedMissing) {
    BoardRecord *cfg5 = AllocateNewBoard();
    SetBoardType(cfg5, kDevPci);
    cfg5->board_id = 5;
    BoardRecord *cfg9 = AllocateNewBoard();
    SetBoardType(cfg9, kDevPci);
    cfg9->board_id = 9;
    list({{1, 6, 1651, 5, 0xF2000000, 0xF3000000, 10, 1}});
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(GetNumBoards(), 2);
    EXPECT_EQ(rec(5), cfg5);
    EXPECT_EQ(cfg5->memory_base, 0xF2000000u);
    EXPECT_EQ(cfg5->slot, 6);
    EXPECT_EQ(cfg5->error_code, 0);
    EXPECT_EQ(cfg9->error_code, 8);
}

// The daughterboard record takes its base board's settings except for the
// module type off the TD and CT bus, which becomes RESOURCE, and the clocking.
TEST_F(DiscoveryTest, DaughterboardRecordModeAndClocking) {
    const struct {
        uint8_t base_mode, db_mode;
    } cases[] = {{0, 0}, {2, 1}, {5, 1}, {3, 3}, {6, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.base_mode));
        InitializeBoardRecords();
        BoardRecord *base = AllocateNewBoard();
        SetBoardType(base, kDevPci);
        base->board_id = base->port = 3;
        base->flags = 0x800;
        base->boot_command[bootcmd::kMod] = c.base_mode;
        base->boot_command[bootcmd::kClk] = 3;
        CreateDaughterboardRecord(base);
        BoardRecord *db = base->daughterboard;
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->board_id, 0x23);
        EXPECT_EQ(db->boot_command[bootcmd::kMod], c.db_mode);
        EXPECT_EQ(db->boot_command[bootcmd::kClk], 0);
        EXPECT_EQ(base->boot_command[bootcmd::kMod], c.base_mode);
        EXPECT_EQ(base->boot_command[bootcmd::kClk], 3);
    }
}

// A board whose own id already has bit 4 set would give its second base
// board the same id: the second one takes an id no other board uses and is
// linked to the board made with it.
TEST_F(DiscoveryTest, SecondBaseBoardGetsItsOwnId) {
    list({{1, 5, 1669, 0x12, 0xF0000000, 0xF1000000, 11, 0}});
    EXPECT_EQ(find(), 1);
    std::map<uint16_t, int> ids;
    for (int i = 0; i < GetNumBoards(); ++i)
        ++ids[BoardData[i].board_id];
    for (const auto &[id, n] : ids)
        EXPECT_EQ(n, 1) << "id " << id;
    BoardRecord *first = rec(0x12);
    ASSERT_TRUE(first && first->second_base_board);
    EXPECT_NE(first->second_base_board->board_id, 0x12);
    EXPECT_EQ(first->second_base_board->first_base_board, first);
    EXPECT_EQ(first->second_base_board->slot, 5);
}

// The first base board's parameter files marked 16 move to the second base
// board (and leave the daughterboard record's copy); the rest stay.
TEST_F(DiscoveryTest, MarkedParameterFilesMoveToTheSecondBaseBoard) {
    BoardRecord *cfg = AllocateNewBoard();
    SetBoardType(cfg, kDevPci);
    cfg->board_id = 3;
    ExtendNameList(&cfg->parm_files, "a.prm", 16);
    ExtendNameList(&cfg->parm_files, "b.prm", 0);
    list({{1, 5, 1669, 3, 0xF0000000, 0xF1000000, 11, 0}});
    EXPECT_EQ(find(), 1);
    BoardRecord *second = rec(0x13), *db = rec(0x23);
    ASSERT_TRUE(second && db && second->parm_files);
    EXPECT_STREQ(second->parm_files->name, "a.prm");
    EXPECT_EQ(second->parm_files->next, nullptr);
    for (const BoardRecord *b : {static_cast<const BoardRecord *>(cfg), static_cast<const BoardRecord *>(db)}) {
        std::vector<std::string> kept;
        for (const NameListEntry *e = b->parm_files; e; e = e->next)
            if (!(e->flags & NL_REMOVED))
                kept.push_back(e->name);
        EXPECT_EQ(kept, std::vector<std::string>{"b.prm"}) << b->board_id;
    }
}

// Device types 1378 and 1408: bits 0 and 6 of the configuration register at
// +0x4C are cleared and written back as a word, with the board's window
// selected (its id at +0xE0) before the register is read.
TEST_F(DiscoveryTest, InterruptBitsOffForTypes1378And1408) {
    for (uint32_t type : {1378u, 1408u, 1651u}) {
        fresh();
        fake_.clear();
        fake_.poke(0xF100004C, {0xFF, 0xFF});
        list({{1, 6, type, 5, 0xF2000000, 0xF1000000, 10, 1}});
        EXPECT_EQ(find(), 1) << type;
        std::vector<Bytes> writes;
        bool selected = false;
        for (const auto &c : fake_.calls()) {
            if (c.cmd == kGpioWriteMemory && c.address() == 0xF20000E0)
                selected = c.data() == Bytes{0x05};
            if (c.cmd == kGpioReadMemory && c.address() == 0xF100004C) {
                EXPECT_TRUE(selected) << type;
            }
            if (c.cmd == kGpioWriteMemory && c.address() == 0xF100004C)
                writes.push_back(c.data());
        }
        if (type == 1651)
            EXPECT_TRUE(writes.empty());
        else
            EXPECT_EQ(writes, std::vector<Bytes>{Bytes({0xBE, 0x00})}) << type;
    }
}

TEST_F(DiscoveryTest, SegmentPointers) {
    const struct {
        uint8_t count;
        uint32_t segments[4];
        int result;
        uint16_t error;
        uint32_t base;
    } cases[] = {
        {1, {0xD000}, 0, 0, 0xD0000},
        {4, {0xD000, 0xD200, 0xD400, 0xD600}, 0, 0, 0xD0000},
        {2, {0xD000, 0}, 1, 31, 0},
    };
    for (const auto &c : cases) {
        BoardRecord b{};
        b.board_id = 4;
        b.device_type = kDevQlx;
        b.segment_count = c.count;
        std::copy(std::begin(c.segments), std::end(c.segments), b.segment_list);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CreateSegmentPointers(&b), c.result);
        output_ = testing::internal::GetCapturedStdout();
        EXPECT_EQ(b.error_code, c.error);
        EXPECT_EQ(b.memory_base, c.base);
        if (c.result == 0)
            for (unsigned k = 0; k < c.count; ++k)
                EXPECT_EQ(b.vboard_windows[k], c.segments[k] * 16);
        else
            EXPECT_TRUE(printed("\nERROR Board 4: Failed to generate address pointer for VB #2 at segment 0\n"))
                << output_;
    }
}

TEST_F(DiscoveryTest, BootLoaderAreas) {
    BoardRecord *shared = AllocateNewBoard();
    shared->board_id = 1;
    SetBoardType(shared, kDevQlx);
    shared->flags |= 0x200;
    shared->segment_count = 4;
    shared->memory_base = 0xD0000;
    for (unsigned k = 0; k < 4; ++k)
        shared->vboard_windows[k] = 0xD0000 + 0x2000 * k;
    BoardRecord *ccm = AllocateNewBoard();
    ccm->board_id = 2;
    SetBoardType(ccm, kDevCcm);
    ccm->flags |= 0x40;
    ccm->memory_base = 0x8000;
    BoardRecord *plain = AllocateNewBoard();
    plain->board_id = 3;
    SetBoardType(plain, kDevQlx);
    plain->memory_base = 0xE0000;
    InitializeSRAMPointers();
    EXPECT_EQ(shared->boot_area, 0xD6000u);
    EXPECT_EQ(shared->control_area, 0xD60EFu);
    EXPECT_EQ(ccm->boot_area, 0x8000u);
    EXPECT_EQ(ccm->control_area, 0x80EFu);
    EXPECT_EQ(plain->boot_area, 0u);
}

TEST(Redownload, AtMostTwice) {
    const struct {
        uint32_t pass;
        int result;
        uint32_t next;
    } cases[] = {{2, 0, 6}, {4, 0, 6}, {6, 0, 7}, {7, 1, 7}};
    for (const auto &c : cases) {
        BoardRecord b{};
        b.runtime_pass = b.extension_pass = b.boot_pass = c.pass;
        b.error_code = 29;
        b.error_block[7] = 5;
        EXPECT_EQ(MarkBoardForRedownload(&b), c.result) << c.pass;
        EXPECT_EQ(b.runtime_pass, c.next) << c.pass;
        EXPECT_EQ(b.extension_pass, c.next) << c.pass;
        EXPECT_EQ(b.error_code, c.result ? 29 : 0) << c.pass;
        EXPECT_EQ(b.error_block[7], c.result ? 5 : 0) << c.pass;
        EXPECT_EQ((b.flags & 0x100) != 0, c.result == 0) << c.pass;
    }
}

}  // namespace

namespace {

// A basic-rate PCI board is set up from its status area; lines by bits 6 and
// 7 of its hardware flags. A board that fails the register test is
// defective (36); a PCI record without an address has error 35.
TEST_F(DiscoveryTest, BasicRatePciBoards) {
    const struct {
        uint8_t hwf;
        uint16_t lines;
    } cases[] = {{0x00, 16}, {0x40, 8}, {0x80, 12}, {0xC0, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.hwf));
        fresh();
        Bytes st(58, 0);
        kvrn::put_u16le(st.data(), 14, 0x400);
        kvrn::put_u32le(st.data(), 16, 0x7001);
        st[40] = c.hwf;
        // The boot loader's area is the last window: 4 x 8K would be kind 4;
        // this type has one window.
        fake_.poke(0xF2000000 + 0x1EC0, st);
        list({{1, 6, 1651, 5, 0xF2000000, 0xF3000000, 10, 1}});
        EXPECT_EQ(find(), 1);
        BoardRecord *b = rec(5);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->error_code, 0);
        EXPECT_EQ(b->class_code, 0x107001u);
        EXPECT_EQ(b->flags & 0x640, 0x40u);
        EXPECT_EQ(b->boot_command[bootcmd::kIsd], 2);
        EXPECT_EQ(b->boot_command[bootcmd::kMod], 3);
        EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kClass), 12);
        EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kVboards), c.lines);
        EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kChannels), 2 * c.lines);
        EXPECT_EQ(b->product_id, 0x7001u);
        EXPECT_EQ(b->piece_size, 0x400);
    }
    fresh();
    defective_ = {0xF2000000};
    list({{1, 6, 1651, 5, 0xF2000000, 0xF3000000, 10, 1}});
    EXPECT_EQ(find(), 1);
    EXPECT_EQ(rec(5)->error_code, 36);
    BoardRecord none{};
    none.pci_device_type = 1651;
    EXPECT_EQ(PCI_BriCheck(&none), 0);
    EXPECT_EQ(none.error_code, 35);
}

}  // namespace

namespace {

// Only a yes tolerates a configured PCI board that is not there.
TEST_F(DiscoveryTest, MissingBoardsToleratedOnlyWhenSaidSo) {
    const std::pair<int, uint16_t> cases[] = {{0, 8}, {1, 255}, {2, 8}};
    for (const auto &[setting, error] : cases) {
        fresh();
        if (setting) {
            ASSERT_EQ(SetIgnoreMissingBoards(nullptr, setting), 0);
        }
        BoardRecord *cfg = AllocateNewBoard();
        SetBoardType(cfg, kDevPci);
        cfg->board_id = 9;
        list({});
        EXPECT_EQ(find(), 0);
        EXPECT_EQ(cfg->error_code, error) << setting;
    }
}

}  // namespace

// kvsim's generic driver: the answer of each request in each state (a
// sequence of requests through the library, and raw requests for sizes and
// commands the library does not send), the control commands, and the
// journal line of every request.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <functional>

#include "drv_fixture.h"
#include "gnctl.h"
#include "kvbytes.h"
#include "kvos.h"

namespace {

// One raw request: the ioctl's result.
int raw(int cmd, std::vector<uint8_t> block) {
    const int fd = kv_open("/dev/d_gn_cnfg", O_RDWR);
    // No request here is expected to answer -100, so a device that cannot be opened is not
    // mistaken for a refusal.
    if (fd < 0)
        return -100;
    // The block was passed by value, so anything written back lands in this copy and a test can
    // send the same table again. An empty block goes out as a null pointer with length 0.
    strioctl io{cmd, 0, static_cast<int>(block.size()),
                block.empty() ? nullptr : reinterpret_cast<char *>(block.data())};
    // Unlike the library's functions, which turn a refusal into -1 and gn_errno, this hands back
    // the bare result: a refusal code, or the module count for command 7.
    const int r = kv_ioctl(fd, I_STR, &io);
    kv_close(fd);
    return r;
}

std::vector<uint8_t> table_of(std::initializer_list<const char *> modules) {
    // A head of 16 bytes and 32 for each module, so two modules make 80. Everything but the count
    // and the names stays zero, which also ends each name.
    std::vector<uint8_t> t(gn::kTableHead + modules.size() * gn::kEntrySize, 0);
    kvrn::put_u32le(t.data(), static_cast<uint32_t>(modules.size()));
    size_t i = 0;
    for (const char *m : modules)
        std::memcpy(t.data() + gn::kTableHead + gn::kEntrySize * i++, m, std::strlen(m));
    return t;
}

std::vector<uint8_t> block_of(const char *module, std::initializer_list<const char *> boards) {
    // Two boards give 32 + 2 * 32 + 2 * 20 = 136 bytes and an information length of 40; no boards
    // give the bare head. The device count and the information entries stay zero.
    std::vector<uint8_t> b(gn::block_size(boards.size()), 0);
    std::memcpy(b.data(), module, std::strlen(module));
    kvrn::put_u32le(b.data() + gn::kEntryCount, static_cast<uint32_t>(boards.size()));
    kvrn::put_u32le(b.data() + gn::kEntryWord, static_cast<uint32_t>(gn::kInfoSize * boards.size()));
    size_t i = 0;
    for (const char *n : boards)
        std::memcpy(b.data() + gn::kEntrySize + gn::kBoardSize * i++, n, std::strlen(n));
    return b;
}

class GenDrv : public DrvTest {};

TEST_F(GenDrv, EachRequestIsAnsweredFromTheDriversState) {
    start_sim(2);
    // The steps hold these by reference, so they must outlive the loop.
    auto one = table_of({"sram"}), two = table_of({"sram", "tkim"});
    auto sram = block_of("sram", {"tkiB1", "tkiB2"}), other = block_of("nosuch", {});
    struct Step {
        const char *what;
        std::function<int()> call;
        int gn_errno_after;
        const char *state;  // the state after the step, or null
    };
    // The order matters: each step meets the state left by the ones before it, and a refused step
    // leaves that state as it was. Stopping a stopped board succeeds, while starting a started one
    // is refused with 0x100B. A board of a stopped module gets the same 0x1006 as an unknown
    // board, since boards become known with their module's start. The log level outlives the
    // driver's stop.
    const Step steps[] = {
        {"stop while stopped", [] { return gn_stopgndrv(); }, 0x1010, "ok stopped modules=2"},
        {"module start while stopped", [&] { return gn_startpm(sram.data()); }, 0x1010, nullptr},
        {"board start while stopped", [] { return gn_startbd("tkiB1"); }, 0x1010, nullptr},
        {"a table of one module", [&] { return gn_startgndrv(one.data()); }, 0x1007, "ok stopped modules=2"},
        {"start", [&] { return gn_startgndrv(two.data()); }, 0, "ok started modules=2 sram=stopped tkim=stopped"},
        {"start twice", [&] { return gn_startgndrv(two.data()); }, 0x100F, nullptr},
        {"an unknown module", [&] { return gn_startpm(other.data()); }, 0x1006, nullptr},
        {"a board of a stopped module", [] { return gn_startbd("tkiB1"); }, 0x1006, nullptr},
        {"module start", [&] { return gn_startpm(sram.data()); }, 0,
         "ok started modules=2 sram=started[tkiB1=stopped,tkiB2=stopped] tkim=stopped"},
        {"module start twice", [&] { return gn_startpm(sram.data()); }, 0x101A, nullptr},
        {"an unknown board", [] { return gn_startbd("tkiB9"); }, 0x1006, nullptr},
        {"board start", [] { return gn_startbd("tkiB2"); }, 0,
         "ok started modules=2 sram=started[tkiB1=stopped,tkiB2=started] tkim=stopped"},
        {"board start twice", [] { return gn_startbd("tkiB2"); }, 0x100B, nullptr},
        {"module stop with an active board", [&] { return gn_stoppm(sram.data()); }, 0x100C, nullptr},
        {"board stop", [] { return gn_stopbd("tkiB2"); }, 0, nullptr},
        {"board stop twice", [] { return gn_stopbd("tkiB2"); }, 0, nullptr},
        {"module stop", [&] { return gn_stoppm(sram.data()); }, 0, "ok started modules=2 sram=stopped tkim=stopped"},
        {"module stop twice", [&] { return gn_stoppm(sram.data()); }, 0x101D, nullptr},
        {"log level", [] { return gn_setlog(3); }, 0, "ok started modules=2 sram=stopped tkim=stopped log=3"},
        {"status", [] { return gn_status(); }, 0, nullptr},
        {"stop", [] { return gn_stopgndrv(); }, 0, "ok stopped modules=2 log=3"},
    };
    for (const Step &s : steps) {
        const int r = s.call();
        EXPECT_EQ(gn_errno, s.gn_errno_after) << s.what;
        // The status step is named apart because gn_status returns 0 even after a refusal; for the
        // others the result follows gn_errno.
        EXPECT_EQ(r, std::string(s.what) == "status" || s.gn_errno_after == 0 ? 0 : -1) << s.what;
        if (s.state) {
            EXPECT_EQ(state(), s.state) << s.what;
        }
    }
}

TEST_F(GenDrv, RawRequestsOfOtherSizesAndCommands) {
    start_sim(2);
    auto two = table_of({"sram", "tkim"});
    EXPECT_EQ(raw(7, {}), 2);
    auto cut = two;
    // Leaves 79 bytes under a count of 2, which calls for 80.
    cut.pop_back();
    EXPECT_EQ(raw(1, cut), 0x1005);  // the length differs from the count's
    // The driver runs from here on, so the size refusals below cannot be the 0x1010 of a stopped
    // driver.
    EXPECT_EQ(raw(1, two), 0);
    auto sram = block_of("sram", {"tkiB1"});
    // The head announces one board, 84 bytes in all, but the cut falls inside the board entry.
    EXPECT_EQ(raw(3, std::vector<uint8_t>(sram.begin(), sram.begin() + 60)), 0x1005);
    // A board request takes 32 bytes and a log level request 16; both are sent at half their size.
    EXPECT_EQ(raw(5, std::vector<uint8_t>(16, 0)), 0x1005);
    EXPECT_EQ(raw(8, std::vector<uint8_t>(8, 0)), 0x1005);
    EXPECT_EQ(raw(9, {}), 0);
    uint8_t stats[72] = {};
    EXPECT_EQ(gn_stats("sram", stats), 0);
    // The name travels in the last 8 of the 72 bytes and is still there after the answer.
    EXPECT_STREQ(reinterpret_cast<const char *>(stats + 64), "sram");
    EXPECT_EQ(raw(21, std::vector<uint8_t>(40, 0)), 0x1005);
    // The numbers just outside the served ranges 1 to 10 and 21, and one far away.
    for (int cmd : {0, 11, 20, 22, 999})
        EXPECT_EQ(raw(cmd, {}), 0x101F) << cmd;
}

TEST_F(GenDrv, ControlCommandsSetTheModulesRefuseRequestsAndShowTheState) {
    start_sim(0);
    EXPECT_EQ(raw(7, {}), 0);
    EXPECT_EQ(control("gn modules 3"), "ok");
    EXPECT_EQ(raw(7, {}), 3);
    EXPECT_EQ(state(), "ok stopped modules=3");
    // The next two requests of command 9 get the code, then the driver answers.
    EXPECT_EQ(control("gn refuse 9 0x1019 2"), "ok");
    EXPECT_EQ(raw(9, {}), 0x1019);
    EXPECT_EQ(raw(7, {}), 3);  // another command is not refused
    EXPECT_EQ(raw(9, {}), 0x1019);
    EXPECT_EQ(raw(9, {}), 0);
    // Without a count the refusal lasts for one request. The code may be negative and then comes
    // back as the ioctl's own -1.
    EXPECT_EQ(control("gn refuse 7 -1"), "ok");
    EXPECT_EQ(raw(7, {}), -1);
    EXPECT_EQ(raw(7, {}), 3);
    // Missing words, non-numbers, a module count out of range, a negative repeat and an unknown
    // word. Searching back from position 0 can match only at the start, so the reply must begin
    // with the error mark.
    for (const char *bad : {"gn", "gn modules", "gn modules x", "gn modules 65", "gn refuse 2", "gn refuse 2 x",
                            "gn refuse 2 1 -1", "gn start"})
        EXPECT_EQ(control(bad).rfind("error: ", 0), 0u) << bad;
}

TEST_F(GenDrv, EveryRequestIsALineOfTheJournal) {
    start_sim(1);
    EXPECT_EQ(raw(7, {}), 1);
    // Refused, as the driver was never started, but still written to the journal, as is the
    // unknown command 40 below.
    EXPECT_EQ(gn_startbd("tkiB1"), -1);
    // 258 is 0x102, so the journal's 02010000 shows the low byte going first.
    EXPECT_EQ(gn_setlog(258), 0);
    EXPECT_EQ(raw(40, {1, 2, 0xAB}), 0x101F);
    // Blocks are printed in full, two digits a byte: a 32-byte name block is 10 digits of name and
    // 54 zeros. A request without a block shows a dash.
    EXPECT_EQ(journal(),
              (std::vector<std::string>{
                  "d_gn_cnfg 7 0 -",
                  "d_gn_cnfg 5 32 746B694231" + std::string(54, '0'),
                  "d_gn_cnfg 8 16 02010000" + std::string(24, '0'),
                  "d_gn_cnfg 40 3 0102AB",
              }));
}

}  // namespace

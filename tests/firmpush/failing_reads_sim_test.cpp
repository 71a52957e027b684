// firmpush as the main job runs it, on the sample boards of kvsim, while
// the driver refuses the memory reads that cover one place of the locator
// board (gpio fail): once a single read, once every read. Each place is
// polled or read by another loop of the passes or of board access; every
// one of them ends, the locator board is reported failed on its WCQ line,
// the other three boards are installed and the run ends with status 1.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fwl_files.h"
#include "isolated.h"
#include "kvsim_control.h"
#include "kvsim_process.h"
#include "temp_root.h"

namespace {

using kvrn::test::ChildResult;

// The main job's configuration of the sample boards.
const char *const kMainJobCfg = "[Firmpush - All Boards]\n"
                                "  BusType              = TDBUS\n"
                                "  PCMEncoding          = ULAW\n"
                                "  CCMPorts             = 340\n"
                                "  QLXAddress           = D8000\n"
                                "  CorvelCardAddress    = D0000\n"
                                "  CorvelCardPorts      = 300\n";

// The locator board's 32K window at D8000: its boot-loader area K at
// DE000 with its control area C at K + 0xEF, and window 0's control area
// C' at D80EF once the runtime firmware runs. A read the driver refuses
// fails the board with 31 (subcode 2), unless the step it failed reports
// the board its own way: the boot loader's start (24 with that subcode)
// or the runtime firmware's feature reply, after which the board is loaded
// again in a later pass (where its boot loader then does not answer).
struct Place {
    const char *what;
    const char *address;
    const char *one_read;  // the start of the board's report line
    const char *every_read;
};
const Place kPlaces[] = {
    // Read as one block after each start; its buffer size sets the pieces.
    {"boot-loader status area (K + 0x1EC0)", "DFEC0", "WCQ0231: VX12/24 ", "WCQ0231: VX12/24 "},
    // Polled before each command to the boot loader.
    {"boot-loader command flag (C + 18)", "DE101", "WCQ0231: VX12/24 ", "WCQ0231: VX12/24 "},
    // Polled for each boot-loader reply.
    {"boot-loader reply flag (C + 17)", "DE100", "WCQ0224: VX12/24 ", "WCQ0224: VX12/24 "},
    // Read for each boot-loader reply, in the acknowledge loops.
    {"boot-loader reply (K + 0x1F10)", "DFF10", "WCQ0224: VX12/24 ", "WCQ0224: VX12/24 "},
    // Read once the runtime firmware was started.
    {"runtime start mark (C' + 14)", "D80FD", "WCQ0231: VX12/24 ", "WCQ0231: VX12/24 "},
    // Polled until the runtime firmware is ready for a message.
    {"runtime command flag (C' + 18)", "D8101", "WCQ0231: VX12/24 ", "WCQ0231: VX12/24 "},
    // Polled for each reply of the runtime firmware.
    {"runtime reply posted (C' + 0)", "D80EF", "WCQ0324: VX12/24 ", "WCQ0231: VX12/24 "},
    // Read for each reply of the runtime firmware.
    {"runtime reply (window 0 + 0x1408)", "D9408", "WCQ0324: VX12/24 ", "WCQ0231: VX12/24 "},
};

class FailingReads : public ::testing::Test {
protected:
    // The sample boards with the board files of the main job.
    void SetUp() override {
        std::ifstream in(SAMPLE_CATALOGUE, std::ios::binary);
        catalogue_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs firmpush -F runtime.fwl on a fresh root and driver after the
    // control command; the run is cut off (and reported) only when it
    // does not end at all.
    ChildResult run(const std::string &control, const std::string &catalogue) {
        kvrn::test::TempRoot root{"kvrn-fpfail"};
        std::ofstream(root.path("usr/kelvarin/cfg/kelvarin.cfg")) << kMainJobCfg;
        std::ofstream(root.path("usr/kelvarin/cfg/.qlxirq")) << "11\n";
        fwlfiles::write(root.path("usr/kelvarin/data/kindler.bin"), fwlfiles::boot_file(0x100));
        fwlfiles::write(root.path("usr/kelvarin/data/kindler.fwl"), fwlfiles::fwl_of_size(3000));
        fwlfiles::write(root.path("usr/kelvarin/data/runtime.fwl"), fwlfiles::fwl_of_size(20000));
        KvsimProcess sim(KVSIM_PATH, catalogue);
        if (!sim.ok()) {
            ADD_FAILURE() << "kvsim did not start";
            return {};
        }
        if (!control.empty()) {
            EXPECT_EQ(kvsim::control(control), "ok") << control;
        }
        return kvrn::test::run_with_env({FIRMPUSH_BIN, "-F", "runtime.fwl"},
                                        {"KVRN_ROOT=" + root.str(), "KVRN_DEVROOT=" + sim.dir(), "KVRN_TIMESCALE=0.01"},
                                        std::chrono::seconds(120));
    }
    // The locator board failed with the report line, the others installed.
    static void expect_only_locator_failed(const ChildResult &r, const std::string &wcq, const std::string &what) {
        ASSERT_FALSE(r.timed_out) << what << ": the run did not end";
        EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.output;
        EXPECT_NE(r.output.find("\n" + wcq), std::string::npos) << what << "\n" << r.output;
        EXPECT_EQ(r.output.find("VX12/24    (QLX 7) Download"), std::string::npos) << what << "\n" << r.output;
        for (const char *installed : {"CT1/24     (CCM 340) Download", "VX4/24     (CorvelCard 300) Download",
                                      "QVN1/24    (PCI 0) Download", "\n3 Kelvarin Boards Successfully Installed"})
            EXPECT_NE(r.output.find(installed), std::string::npos) << what << ": " << installed << "\n" << r.output;
    }
    std::string catalogue_;
};

TEST_F(FailingReads, WithoutFailureAllFourBoardsAreInstalled) {
    const ChildResult r = run("", catalogue_);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("\n4 Kelvarin Boards Successfully Installed"), std::string::npos) << r.output;
}

TEST_F(FailingReads, EveryLoopEndsWithTheBoardFailedAndTheOthersInstalled) {
    for (const Place &p : kPlaces) {
        const std::string fail = std::string("gpio fail ") + p.address;
        expect_only_locator_failed(run(fail + " 1", catalogue_), p.one_read, std::string(p.what) + ", one read");
        expect_only_locator_failed(run(fail, catalogue_), p.every_read, std::string(p.what) + ", every read");
    }
}

// A status area that gives a download buffer of 0 bytes: the board takes no
// piece of its file and would hold the file's other boards for ever.
TEST_F(FailingReads, BoardWithAnEmptyDownloadBufferFailsAlone) {
    std::string catalogue = catalogue_;
    const std::string locator = "serial=KVQ00007 product=0x492 bufsize=1024";
    const size_t at = catalogue.find(locator);
    ASSERT_NE(at, std::string::npos);
    catalogue.replace(at, locator.size(), "serial=KVQ00007 product=0x492 bufsize=0");
    const ChildResult r = run("", catalogue);
    EXPECT_NE(r.output.find("WARNING: download buffer size set to 0"), std::string::npos) << r.output;
    expect_only_locator_failed(r, "WCQ0107: VX12/24 ", "empty download buffer");
}

}  // namespace

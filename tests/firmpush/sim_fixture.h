// firmpush's board access against kvsim run as its own process: a fresh
// driver per test with the catalogue the test gives, the program state put
// back around each test, helpers that start boards as a download pass does
// and capture what firmpush prints, and the driver's journal of requests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fp_fixture.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "gpio.h"
#include "kvsim_process.h"

class SimBoardTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        // The installation's locator interrupt, which a locator board's
        // record takes.
        write_file(cfg_path(".qlxirq"), "11\n");
        gpio_closedriver();
        ASSERT_EQ(StartTick(), 0);
    }
    void TearDown() override {
        StopTick();
        gpio_closedriver();
        sim_.reset();
        FirmpushTest::TearDown();
    }
    // A clean program state within one test (its tick runs again).
    void restart() {
        StopTick();
        fresh();
        ASSERT_EQ(StartTick(), 0);
    }
    // Starts kvsim with this catalogue; every request goes to its journal.
    void start(const std::string &catalogue) {
        gpio_closedriver();
        sim_.reset();  // first: the old driver's end puts back the device root it found
        sim_ = std::make_unique<KvsimProcess>(KVSIM_PATH, catalogue);
        ASSERT_TRUE(sim_->ok());
    }
    static std::string read_text(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        std::istringstream in(read_text(sim_->dir() + "/gpio.journal"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // What fn prints.
    template <class Fn> std::string capture(Fn fn) {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
    // Resets and starts a board and waits for its boot loader's
    // acknowledge, as a download pass does after writing the boot loader.
    static void boot(BoardRecord *b) {
        ResetSRAMDevice(b);
        StartBoard(b, 0);
        WaitAckNak(b);
    }
    // The report of the run and its status.
    std::string report(int &status) {
        return capture([&] { status = ReportStatus(); });
    }

    std::unique_ptr<KvsimProcess> sim_;
};

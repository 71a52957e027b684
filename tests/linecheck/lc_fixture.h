// The fixture of linecheck's console tests: a kvsim of its own on the
// sample catalogue (with a journal), a private KVRN_ROOT holding the built
// framelens and recording fakes of the editor and the shell, and a fresh
// tmux server for each run of the program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eventually.h"
#include "farend_client.h"
#include "kvsim_process.h"
#include "temp_root.h"
#include "tmux_session.h"

using Screen = std::vector<std::string>;

// Upper-case hexadecimal of the bytes of text, as the journal writes them.
std::string hex_of(const std::string &text);
// True when some row holds text.
bool has_row(const Screen &s, const std::string &text);
// kvsim journals a message when it takes it from the program's stream,
// which can be after the screen shows that the program sent it: a test waits
// for what it expects in the journal (eventually) before it checks the
// journal exactly.
using kvrn::test::eventually;

class LinecheckConsole : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs linecheck with the given arguments in a fresh tmux server.
    TmuxSession &run(const std::vector<std::string> &args);

    // The kvsim journal: every message the boards received.
    std::string journal() const;
    // Journal lines that bind a device, and those that unbind one.
    int binds() const;
    bool bound(const std::string &name) const;
    int unbinds() const;
    int count_lines(const std::function<bool(const std::string &)> &pred) const;
    // The data parts (hex, "-" for none) of the ISDN commands code that the
    // journal shows for time slot ts of interface ifc (tkiB1 1, tkiB2 3),
    // in order. Arming a line for calls is command 245, for example.
    // With headers, each command's 8-byte header (hex) goes there too.
    std::vector<std::string> isdn_commands(int ifc, int code, int ts,
                                           std::vector<std::string> *headers = nullptr) const;
    // How many of the time slots first..last of interface ifc the journal
    // shows ISDN command code for.
    int slots_with(int ifc, int code, int first, int last) const;

    // The far end on this test's kvsim (driving tkiB2), started on first use.
    FarEndClient &farend();

    // Waits for the main menu with its prompt.
    bool main_menu(Screen *scr);

    kvrn::test::TempRoot room_{"linecheck-test", kvrn::test::TempRoot::Plain};
    std::string dir_, root_;
    std::unique_ptr<KvsimProcess> sim_;
    std::unique_ptr<TmuxSession> tmux_;
    std::unique_ptr<FarEndClient> farend_;
    int runs_ = 0;
};

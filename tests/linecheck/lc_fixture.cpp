// The fixture of linecheck's console tests (see lc_fixture.h).
#include "lc_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "kvsim_board.h"

namespace fs = std::filesystem;

namespace {

// The sample catalogue with a journal in the device root.
std::string catalogue() {
    std::ifstream in(SAMPLE_CATALOGUE);
    std::ostringstream out;
    std::string line;
    bool journal = false;
    while (std::getline(in, line)) {
        // Only the first line that starts with "device " gets the journal option; the flag leaves
        // later device lines as they are.
        if (!journal && line.rfind("device ", 0) == 0) {
            line += " journal=journal";
            journal = true;
        }
        // getline strips the newline, so it is put back here; the last line gets one even if the
        // sample file ends without it.
        out << line << '\n';
    }
    return out.str();
}

// A fake program that appends its name and arguments to calls.log beside it.
void write_fake(const fs::path &path) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the script is written and closed by the end of this statement,
    // before its mode is set. A file made by ofstream has no execute permission, and the fake
    // could not be started without the next line.
    std::ofstream(path) << "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/calls.log\"\n";
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

// Each byte gives two digits, high half first, so "A1" becomes "4131". The loop variable is
// unsigned because a byte above 0x7F held in a signed char would give a negative index into
// digits.
std::string hex_of(const std::string &text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : text) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

bool has_row(const Screen &s, const std::string &text) {
    for (const auto &row : s)
        if (row.find(text) != std::string::npos)
            return true;
    return false;
}

// The private root is filled before any program can run against it. kvsim starts last, and if it
// is not up the fatal assertion keeps the test body from running; TearDown still runs then, with
// farend_ and tmux_ empty.
void LinecheckConsole::SetUp() {
    dir_ = room_.str();
    root_ = dir_ + "/root";
    fs::create_directories(root_ + "/usr/kelvarin/bin");
    fs::copy_file(FRAMELENS_BIN, root_ + "/usr/kelvarin/bin/framelens");
    write_fake(root_ + "/usr/bin/vi");
    write_fake(root_ + "/bin/sh");
    sim_ = std::make_unique<KvsimProcess>(KVSIM_BIN, catalogue());
    ASSERT_TRUE(sim_->ok());
}

// The far end and linecheck both work on kvsim's directory, so they are ended before kvsim is.
// Resetting a pointer that was never filled does nothing.
void LinecheckConsole::TearDown() {
    farend_.reset();
    tmux_.reset();
    sim_.reset();
}

TmuxSession &LinecheckConsole::run(const std::vector<std::string> &args) {
    // The old session is ended before the next one starts, so a reference returned by an earlier
    // run() is no longer valid. The counter gives each run its own directory: tmux1, then tmux2.
    tmux_.reset();
    const std::string tdir = dir_ + "/tmux" + std::to_string(++runs_);
    fs::create_directories(tdir);
    tmux_ = std::make_unique<TmuxSession>(tdir);
    std::vector<std::string> argv = {LINECHECK_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    // An EXPECT is used because ASSERT macros need a function that returns void; a failed start is
    // recorded and the caller still gets the session.
    EXPECT_TRUE(tmux_->start({"KVRN_DEVROOT=" + sim_->dir(), "KVRN_ROOT=" + root_, "KVRN_TIMESCALE=0.2"}, argv));
    return *tmux_;
}

// The client is kept until TearDown, so calls armed or placed through it survive a second run() in
// the same test. A failed start is reported once, and later calls return the same object.
FarEndClient &LinecheckConsole::farend() {
    if (!farend_) {
        farend_ = std::make_unique<FarEndClient>(FAREND_BIN, sim_->dir());
        EXPECT_TRUE(farend_->ok());
    }
    return *farend_;
}

std::string LinecheckConsole::journal() const {
    // The file is read afresh on each call, so the result is a snapshot. A journal that cannot be
    // opened reads as empty text, which makes the counts below 0 instead of raising an error.
    std::ifstream in(sim_->dir() + "/journal");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int LinecheckConsole::binds() const {
    // The blanks on both sides keep the number from matching inside a longer one such as 14097.
    return count_lines([](const std::string &l) { return l.find(" 4097 ") != std::string::npos; });
}

bool LinecheckConsole::bound(const std::string &name) const {
    // The zero byte that ends the name is part of the search, so a longer name with the same start
    // does not count: "AB" is looked for as 414200, which 41424300 for "ABC" does not contain.
    const std::string h = hex_of(name) + "00";
    return count_lines([&](const std::string &l) {
               return l.find(" 4097 ") != std::string::npos && l.find(h) != std::string::npos;
           }) > 0;
}

int LinecheckConsole::unbinds() const {
    return count_lines([](const std::string &l) { return l.find(" 1 0x1002 ") != std::string::npos; });
}

int LinecheckConsole::count_lines(const std::function<bool(const std::string &)> &pred) const {
    std::istringstream in(journal());
    int n = 0;
    for (std::string l; std::getline(in, l);)
        n += pred(l) ? 1 : 0;
    return n;
}

std::vector<std::string> LinecheckConsole::isdn_commands(int ifc, int code, int ts,
                                                         std::vector<std::string> *headers) const {
    // An ISDN command is message 0x2002 with kv_cmd 5; its 8-byte header
    // (protocol, interface, call id, length, code, time slot with bit 7 for
    // a call) is at the command offset of the control part.
    const size_t at = 2 * kvsim::kOffCmd;
    auto byte = [](const std::string &hex, size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
    std::vector<std::string> out;
    std::istringstream in(journal());
    for (std::string l; std::getline(in, l);) {
        std::istringstream f(l);
        std::string node, msg, handle, type, ident, cmd, ctl, data;
        // A line with fewer than eight fields is some other kind of entry and is passed over.
        if (!(f >> node >> msg >> handle >> type >> ident >> cmd >> ctl >> data))
            continue;
        // The length check comes last but matters most for what follows: a control part too short
        // for the 16 digits of the header would make substr or stoi throw.
        if (msg != "msg" || ident != "0x2002" || cmd != "5" || ctl.size() < at + 16)
            continue;
        const std::string h = ctl.substr(at, 16);
        // Bytes 1, 6 and 7 are the interface, code and time slot. The mask drops the call bit, so
        // 0x01 and 0x81 both count as slot 1.
        if (byte(h, 1) == ifc && byte(h, 6) == code && (byte(h, 7) & 0x7F) == ts) {
            out.push_back(data);
            // Headers are added only together with a data part, so with an empty vector passed in,
            // the two results match index by index.
            if (headers)
                headers->push_back(h);
        }
    }
    return out;
}

// Both ends of the range are included, and a slot counts once however many commands it got. The
// journal is read again for each slot.
int LinecheckConsole::slots_with(int ifc, int code, int first, int last) const {
    int n = 0;
    for (int ts = first; ts <= last; ++ts)
        n += isdn_commands(ifc, code, ts).empty() ? 0 : 1;
    return n;
}

// run() must have been called first, since tmux_ is used unchecked. The size test guards the
// access to row 19 while the screen is still short. On a timeout the failure is only recorded, and
// false lets the caller stop with an ASSERT; scr is filled in either case.
bool LinecheckConsole::main_menu(Screen *scr) {
    Screen last;
    const bool ok = tmux_->wait_for(
        [](const Screen &s) {
            // The prompt, and the alarm strip drawn after the menu.
            return s.size() > 19 && s[19].rfind("  Please enter choice:", 0) == 0 &&
                TmuxSession::at(s, 2, 41).rfind("LOS", 0) == 0;
        },
        &last);  // capture-pane drops trailing blanks
    if (!ok)
        ADD_FAILURE() << "no main menu; the screen:\n" << ::testing::PrintToString(last);
    if (scr)
        *scr = last;
    return ok;
}

// The generic driver behind the node "d_gn_cnfg": the driver that hosts the
// driver modules and their boards, answering the I_STR requests of the
// driver tools from the state the running kvsim keeps (driver stopped or
// started, the modules it holds, the module table it was started with, each
// module stopped or started with the boards of its start block, each board
// started or stopped, the log level), and the control commands "gn modules",
// "gn refuse" and "gn state". Command 10 (a module's debug request) is the
// ISDN board family's; every other command number is answered here.
//
// The ioctl's result is the driver's answer: 0, a Gn_Err code, or for
// command 7 the number of modules held. The block goes back as it came.
#include "kvsim_board.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using kvsim::Bytes;

constexpr int kStr = 0x5308;
constexpr const char *kNode = "d_gn_cnfg";

// Requests (ic_cmd).
enum Cmd : int {
    kStartDriver = 1,
    kStopDriver = 2,
    kStartModule = 3,
    kStopModule = 4,
    kStartBoard = 5,
    kStopBoard = 6,
    kCountModules = 7,
    kSetLog = 8,
    kStatus = 9,
    kStats = 21,
};

// Answers (Gn_Err codes).
enum Answer : int {
    kOk = 0,
    kErrSize = 0x1005,  // message size different than expected
    kErrNoName = 0x1006,  // given name does not exist
    kErrModuleCount = 0x1007,  // given PM count different from current configuration
    kErrBoardBusy = 0x100B,  // board device is busy
    kErrActiveBoards = 0x100C,  // PM has one or more active boards
    kErrStarted = 0x100F,  // generic driver is already started
    kErrStopped = 0x1010,  // generic driver is stopped
    kErrModuleStarted = 0x101A,  // PM is already started
    kErrModuleStopped = 0x101D,  // PM is stopped
    kErrBadCommand = 0x101F,  // unrecognized command
};

// Record layouts (little-endian, byte offsets).
constexpr size_t kTableHead = 16, kEntrySize = 32, kModuleName = 8, kEntryCount = 8, kEntryWord = 16;
constexpr size_t kBoardName = 16, kBoardBlock = 32, kLogBlock = 16, kStatsBlock = 72;
constexpr long kMaxModules = 64;

struct Board {
    std::string name;
    bool started = false;
};

struct Module {
    std::string name;
    uint32_t parameter = 0;
    bool started = false;
    std::vector<Board> boards;
};

struct Refusal {
    int code = 0;
    long count = 0;
};

struct State {
    bool started = false;
    long held = 0;  // modules the driver holds (command 7)
    std::vector<Module> modules;  // the table of the last start
    int log_level = 0;
    std::map<int, Refusal> refusals;  // by command
};

State &state(kvsim::Driver &drv) {
    static State s;
    static bool built = false;
    if (!built) {
        built = true;
        for (kvsim::Device *d : drv.devices()) {
            if (d->kind != "gndrv")
                continue;
            const long n = d->attr_long("modules", 0);
            if (n < 0 || n > kMaxModules)
                drv.log("d_gn_cnfg: " + d->name + ": modules= out of range 0.." + std::to_string(kMaxModules));
            else
                s.held = n;
            break;
        }
    }
    return s;
}

// A name of at most size - 1 characters at offset in the block.
std::string name_at(const Bytes &b, size_t offset, size_t size) {
    if (offset >= b.size())
        return {};
    const char *p = reinterpret_cast<const char *>(b.data() + offset);
    return std::string(p, strnlen(p, std::min(size, b.size() - offset)));
}

Module *module_named(State &s, const std::string &name) {
    for (Module &m : s.modules)
        if (m.name == name)
            return &m;
    return nullptr;
}

Board *board_named(State &s, const std::string &name) {
    for (Module &m : s.modules)
        for (Board &b : m.boards)
            if (b.name == name)
                return &b;
    return nullptr;
}

int start_driver(State &s, const Bytes &b) {
    if (s.started)
        return kErrStarted;
    if (b.size() < kTableHead)
        return kErrSize;
    const uint64_t count = kvsim::get_u32le(b, 0);
    if (b.size() != kTableHead + count * kEntrySize)
        return kErrSize;
    if (static_cast<long>(count) != s.held)
        return kErrModuleCount;
    s.modules.clear();
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kTableHead + i * kEntrySize;
        s.modules.push_back({name_at(b, at, kModuleName), kvsim::get_u32le(b, at + kEntryWord), false, {}});
    }
    s.started = true;
    return kOk;
}

int stop_driver(State &s) {
    if (!s.started)
        return kErrStopped;
    s.started = false;
    s.modules.clear();
    return kOk;
}

int start_module(State &s, const Bytes &b) {
    if (!s.started)
        return kErrStopped;
    if (b.size() < kEntrySize)
        return kErrSize;
    const uint64_t boards = kvsim::get_u32le(b, kEntryCount), info = kvsim::get_u32le(b, kEntryWord);
    if (b.size() != kEntrySize + boards * kEntrySize + info)
        return kErrSize;
    Module *m = module_named(s, name_at(b, 0, kModuleName));
    if (!m)
        return kErrNoName;
    if (m->started)
        return kErrModuleStarted;
    m->boards.clear();
    for (size_t i = 0; i < boards; ++i)
        m->boards.push_back({name_at(b, kEntrySize + i * kEntrySize, kBoardName), false});
    m->started = true;
    return kOk;
}

int stop_module(State &s, const Bytes &b) {
    if (!s.started)
        return kErrStopped;
    if (b.size() < kEntrySize)
        return kErrSize;
    Module *m = module_named(s, name_at(b, 0, kModuleName));
    if (!m)
        return kErrNoName;
    if (!m->started)
        return kErrModuleStopped;
    for (const Board &bd : m->boards)
        if (bd.started)
            return kErrActiveBoards;
    m->started = false;
    m->boards.clear();
    return kOk;
}

// Commands 5 and 6: a board of a started module, by name. A second start
// finds the board busy; a second stop leaves it stopped.
int board_request(State &s, const Bytes &b, bool start) {
    if (!s.started)
        return kErrStopped;
    if (b.size() < kBoardBlock)
        return kErrSize;
    Board *bd = board_named(s, name_at(b, 0, kBoardName));
    if (!bd)
        return kErrNoName;
    if (start && bd->started)
        return kErrBoardBusy;
    bd->started = start;
    return kOk;
}

int answer(State &s, const kvsim::Ioctl &io) {
    const Bytes &b = io.bytes;
    switch (io.cmd) {
    case kStartDriver: return start_driver(s, b);
    case kStopDriver: return stop_driver(s);
    case kStartModule: return start_module(s, b);
    case kStopModule: return stop_module(s, b);
    case kStartBoard: return board_request(s, b, true);
    case kStopBoard: return board_request(s, b, false);
    case kCountModules: return static_cast<int>(s.held);
    case kSetLog:
        if (b.size() < kLogBlock)
            return kErrSize;
        s.log_level = static_cast<int>(kvsim::get_u32le(b, 0));
        return kOk;
    case kStatus: return kOk;
    case kStats: return b.size() < kStatsBlock ? kErrSize : kOk;
    default: return kErrBadCommand;
    }
}

kvsim::IoctlAnswer request(kvsim::Driver &drv, const kvsim::Ioctl &io) {
    State &s = state(drv);
    kvsim::IoctlAnswer a;
    a.bytes = io.bytes;
    auto it = s.refusals.find(io.cmd);
    if (it != s.refusals.end() && it->second.count > 0) {
        a.result = it->second.code;
        if (--it->second.count == 0)
            s.refusals.erase(it);
        return a;
    }
    a.result = answer(s, io);
    return a;
}

bool number(const std::string &w, long lo, long hi, long &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtol(w.c_str(), &end, 0);
    return !w.empty() && end && !*end && !errno && v >= lo && v <= hi;
}

std::string show(const State &s) {
    std::string out = std::string("ok ") + (s.started ? "started" : "stopped") + " modules=" + std::to_string(s.held);
    for (const Module &m : s.modules) {
        out += " " + m.name + "=" + (m.started ? "started" : "stopped");
        for (size_t i = 0; i < m.boards.size(); ++i)
            out += (i ? "," : "[") + m.boards[i].name + "=" + (m.boards[i].started ? "started" : "stopped");
        if (!m.boards.empty())
            out += "]";
    }
    if (s.log_level)
        out += " log=" + std::to_string(s.log_level);
    return out;
}

// gn modules N | gn refuse CMD CODE [COUNT] | gn state
std::string control(kvsim::Driver &drv, const std::vector<std::string> &args) {
    State &s = state(drv);
    long n = 0, cmd = 0, code = 0, count = 1;
    if (args.size() == 1 && args[0] == "state")
        return show(s);
    if (args.size() == 2 && args[0] == "modules") {
        if (!number(args[1], 0, kMaxModules, n))
            return "error: modules 0 to " + std::to_string(kMaxModules);
        s.held = n;
        return "ok";
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == "refuse") {
        if (!number(args[1], 0, 0x7FFFFFFF, cmd) || !number(args[2], -1, 0x7FFFFFFF, code) ||
            (args.size() == 4 && !number(args[3], 0, 1000000, count)))
            return "error: usage: gn refuse CMD CODE [COUNT]";
        if (count == 0)
            s.refusals.erase(static_cast<int>(cmd));
        else
            s.refusals[static_cast<int>(cmd)] = {static_cast<int>(code), count};
        return "ok";
    }
    return "error: usage: gn modules N | gn refuse CMD CODE [COUNT] | gn state";
}

}  // namespace

KVSIM_BOARD_FAMILY(gendrv) {
    kvsim::register_node(kNode);
    std::vector<kvsim::IoctlRow> rows;
    for (int cmd : {kStartDriver, kStopDriver, kStartModule, kStopModule, kStartBoard, kStopBoard, kCountModules,
                    kSetLog, kStatus, kStats})
        rows.push_back({cmd, request, kNode, kStr});
    // Any other command number is unrecognized (a family's own row for a
    // command, such as the debug request 10, takes precedence).
    rows.push_back({kvsim::kAny, request, kNode, kStr});
    kvsim::register_ioctls("gendrv", std::move(rows));
    kvsim::register_controls("gendrv", {{"gn", control}});
}

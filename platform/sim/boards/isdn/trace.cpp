// D-channel trace of an ISDN board (isdn/trace.h): the trace switch, the
// records written to the board's trace memory with the trace writer shared
// with the tests, the reports of the blocks written, and the generic driver
// node's read of that memory.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "isdn/bri.h"
#include "isdn/trace.h"
#include "tracegen.h"

namespace isdnsim {

namespace {

constexpr uint8_t kTraceInfo = 238;  // ISDN_TRCINFO
constexpr size_t kMaxBlock = 8192;  // bytes a report names at most
constexpr int kReadMemory = 10;  // the generic driver's memory-read command

// The read block of a memory read.
constexpr size_t kBlkName = 0;
constexpr size_t kBlkDevName = 16;
constexpr size_t kBlkNameSize = 32;
constexpr size_t kBlkOffset = 64;
constexpr size_t kBlkCount = 68;
constexpr size_t kBlkData = 80;

using Clock = std::chrono::steady_clock;

// What a board keeps of its trace (state key "isdn.trace").
struct BoardTrace {
    bool on = false;
    uint32_t reporter = kvsim::kNoHandle;  // the device that started it
    std::optional<tracegen::Trace> writer;
    Bytes memory = Bytes(kTraceMemory, 0);
    size_t write_at = 0;  // ring position of the next byte
    size_t pending = 0;  // bytes written and not reported yet
    bool flush_due = false;
    int ticks = 2;
    Clock::time_point start{};
};

BoardTrace &trace_of(Driver &drv, Device &board) { return shared(drv, board).state<BoardTrace>("isdn.trace"); }

int protocol_of(Driver &drv, Device &board) {
    return static_cast<int>(board.attr_long("proto", is_bri(drv, board) ? 133 : 2));
}

// Appends the writer's new values to the ring.
void store(BoardTrace &t) {
    for (uint8_t b : t.writer->drain()) {
        t.memory[t.write_at] = b;
        t.write_at = (t.write_at + 1) % kTraceMemory;
        if (t.pending < kTraceMemory)
            ++t.pending;
    }
}

uint32_t ticks_now(const BoardTrace &t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.start).count();
    return static_cast<uint32_t>(ms / (5 * t.ticks));
}

// One report: length and offset at data bytes 1-2 and 3-4, the last mark
// at header byte 2.
void report(Driver &drv, Device &to, size_t off, size_t len, bool last) {
    Bytes d(5, 0);
    kvsim::put_u16le(d, 1, static_cast<uint16_t>(len));
    kvsim::put_u16le(d, 3, static_cast<uint16_t>(off));
    message(drv, to, kTraceInfo, last ? 1 : 0, d);
}

// Reports every block written since the last report; with last, the final
// report carries the mark (an empty one when nothing is left).
void flush(Driver &drv, Device &board, bool last) {
    BoardTrace &t = trace_of(drv, board);
    t.flush_due = false;
    Device *to = drv.device(t.reporter);
    if (!to) {
        t.pending = 0;
        return;
    }
    if (last && t.pending == 0)
        report(drv, *to, t.write_at, 0, true);
    while (t.pending > 0) {
        size_t off = (t.write_at + kTraceMemory - t.pending) % kTraceMemory;
        size_t len = std::min({t.pending, kMaxBlock, kTraceMemory - off});
        t.pending -= len;
        report(drv, *to, off, len, last && t.pending == 0);
    }
}

void start(Driver &drv, Device &board, Device &from) {
    BoardTrace &t = trace_of(drv, board);
    t.on = true;
    t.reporter = from.handle;
    t.ticks = static_cast<int>(board.attr_long("ticks", 2));
    if (t.ticks < 1)
        t.ticks = 1;
    t.start = Clock::now();
    t.writer.emplace(protocol_of(drv, board), t.ticks);
    t.writer->stamp(0, "");
    store(t);
    flush(drv, board, false);
}

void stop(Driver &drv, Device &board) {
    BoardTrace &t = trace_of(drv, board);
    if (!t.on)
        return;
    t.on = false;
    flush(drv, board, true);
    t.writer.reset();
    t.reporter = kvsim::kNoHandle;
}

// The name at off of the block, at most size - 1 characters.
std::string name_at(const Bytes &b, size_t off, size_t size) {
    std::string s;
    for (size_t i = off; i < off + size - 1 && i < b.size() && b[i]; ++i)
        s += static_cast<char>(b[i]);
    return s;
}

kvsim::IoctlAnswer read_memory(Driver &drv, const kvsim::Ioctl &io) {
    kvsim::IoctlAnswer a;
    const Bytes &b = io.bytes;
    Device *dev = drv.find(name_at(b, kBlkDevName, kBlkNameSize));
    Device *board = dev ? isdn_board(drv, *dev) : nullptr;
    if (!board) {
        a.result = kvsim::KVSIM_ERR_NODEV;
        return a;
    }
    uint32_t off = kvsim::get_u32le(b, kBlkOffset), n = kvsim::get_u32le(b, kBlkCount);
    if (name_at(b, kBlkName, 8) != "sram" || b.size() < kBlkData || n > kMaxBlock || n > b.size() - kBlkData ||
        off > kTraceMemory || n > kTraceMemory - off) {
        a.result = kvsim::KVSIM_ERR_BADPARM;
        return a;
    }
    const BoardTrace &t = trace_of(drv, *board);
    a.bytes = b;
    std::memcpy(a.bytes.data() + kBlkData, t.memory.data() + off, n);
    return a;
}

// Control "dframe BOARD T|R HEX": a frame crossing BOARD's D channel, as
// the call model hands it over ("ok 1" when a trace recorded it, "ok 0").
std::string dframe(Driver &drv, const std::vector<std::string> &a) {
    const char *usage = "error: usage dframe BOARD T|R HEX (an ISDN board or line)";
    Device *d = a.size() == 3 ? kvsim::device_arg(drv, a[0]) : nullptr;
    Device *board = d ? isdn_board(drv, *d) : nullptr;
    const std::string &hex = a.size() == 3 ? a[2] : std::string();
    if (!board || (a[1] != "T" && a[1] != "R") || hex.empty() || hex.size() % 2 || hex.size() > 2 * 260 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return usage;
    Bytes frame;
    for (size_t i = 0; i < hex.size(); i += 2)
        frame.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    bool on = trace_of(drv, *board).on;
    trace_frame(drv, *board, a[1][0], frame);
    return on ? "ok 1" : "ok 0";
}

}  // namespace

void trace_frame(Driver &drv, Device &board, char dir, const Bytes &lapd_frame) {
    BoardTrace &t = trace_of(drv, board);
    if (!t.on || !t.writer)
        return;
    t.writer->stamp(ticks_now(t), "");
    t.writer->frame(dir, lapd_frame);
    store(t);
    if (t.flush_due)
        return;
    t.flush_due = true;
    Device *b = &board;
    drv.after(0, [&drv, b] {
        if (trace_of(drv, *b).on)
            flush(drv, *b, false);
    });
}

void trace_command(Driver &drv, Device &dev, const Msg &m) {
    Device *board = isdn_board(drv, dev);
    if (!board)
        return;
    if (m.cmd_byte(kHdrWord) == 1)
        start(drv, *board, dev);
    else
        stop(drv, *board);
}

}  // namespace isdnsim

KVSIM_BOARD_FAMILY(isdn_trace) {
    kvsim::register_node("d_gn_cnfg");
    kvsim::register_ioctls("isdn_trace", {{isdnsim::kReadMemory, isdnsim::read_memory, "d_gn_cnfg"}});
    kvsim::register_controls("isdn_trace", {{"dframe", isdnsim::dframe}});
}

// The port and memory I/O driver node "gpioDRV" of the simulated driver:
// the request block of commands 1 to 18 (address word, count word, data)
// answered from the boards of the catalogue (kinds qlxbd, cvcd, pcibd,
// ccmbd), every request's line in kvsim's journal (address and count words,
// the data after the request), and the control command "gpio fault" that
// changes a board's faults while running.
#include "gpio/sim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gpiosim {

namespace {
// Serves the gpioDRV node by turning request blocks into port, memory and PCI actions on simulated
// boards. The registration at the end routes commands 1 to 18 through request to serve, and the
// gpio control word to control. Both work on one World, which world builds from the catalogue on
// first use. An answer starts as a copy of the request block, an address word and a count word
// followed by data, and reads overwrite parts of that copy; a refusal carries an error number
// instead.
constexpr uint32_t kMaxData = 9208, kHeader = 8, kPciDescription = 28;
constexpr int kStr = 0x5308;

// Numbers 8 and 14 have no name here; they are registered like the rest, but serve refuses them
// with EINVAL.
enum Cmd : int {
    kSetLog = 1,
    kReadPort = 2,
    kWritePort = 3,
    kReadMemory = 4,
    kWriteMemory = 5,
    kLocate = 6,
    kWriteCcm = 7,
    kMapBoard = 9,
    kEnableInts = 10,
    kDisableInts = 11,
    kGetIntCount = 12,
    kResetIntCount = 13,
    kPciAddress = 15,
    kPciCount = 16,
    kPciBusSlot = 17,
    kPciSetBus = 18,
};

bool is_gpio_kind(const std::string &k) { return k == "qlxbd" || k == "cvcd" || k == "pcibd" || k == "ccmbd"; }

void build(kvsim::Driver &drv, World &w) {
    for (kvsim::Device *d : drv.devices()) {
        if (!is_gpio_kind(d->kind))
            continue;
        auto b = std::make_unique<Board>();
        b->name = d->name;
        b->kind = d->kind;
        std::string err;
        bool ok = parse_faults(d->attr("fault", "none"), b->faults, &err);
        if (!ok)
            err = d->name + ": " + err;
        else if (d->kind == "cvcd")
            ok = make_corvelcard(*d, *b, &err);
        else if (d->kind == "ccmbd")
            ok = make_ccm_board(*d, *b, &err);
        else
            ok = make_window_board(*d, *b, &err);
        // Seeding comes after the board is made because it writes into the modules that step
        // creates.
        if (ok)
            ok = seed_memory(*d, *b, &err);
        if (!ok) {
            // A bad catalogue entry costs only its own board: the error is logged and kept in the
            // World, and the loop goes on.
            drv.log("gpioDRV: board left out: " + err);
            w.errors.push_back(err);
            continue;
        }
        // The plain pointer stays valid after the move below, since the board itself does not move
        // on the heap. Its position in w.pci is the index the PCI commands use.
        if (b->kind == "pcibd")
            w.pci.push_back(b.get());
        w.boards.push_back(std::move(b));
    }
}

// The journal line of a request: command, address word, count word, the
// data after the request (what came back for reads); a block under 8 bytes
// is all data.
std::string journal_line(const kvsim::Ioctl &io, const kvsim::IoctlAnswer &a) {
    // A refusal has no answer bytes, so the request's own block is shown. A served port read of
    // 0x300 with count 1 starts its line with "2 00000300 1 ".
    const Bytes &block = a.result == 0 ? a.bytes : io.bytes;
    const bool header = block.size() >= kHeader;
    char head[48];
    std::snprintf(head, sizeof head, "%d %08X %u ", io.cmd, header ? kvsim::get_u32le(block, 0) : 0u,
                  header ? kvsim::get_u32le(block, 4) : 0u);
    return head + kvsim::journal_hex(block, header ? kHeader : 0);
}

kvsim::IoctlAnswer refuse(int err) {
    kvsim::IoctlAnswer a;
    a.result = -1;
    a.err = err;
    return a;
}

// The answer of one request; a block too short for its command is refused.
kvsim::IoctlAnswer serve(World &w, const kvsim::Ioctl &io) {
    kvsim::IoctlAnswer a;
    a.bytes = io.bytes;
    Bytes &b = a.bytes;
    const bool header = b.size() >= kHeader;
    const uint32_t address = header ? kvsim::get_u32le(b, 0) : 0, count = header ? kvsim::get_u32le(b, 4) : 0;
    auto needs = [&](size_t n) { return b.size() >= n; };
    // The limit on count is tested before the sum, which is 32 bits wide: a count of 0xFFFFFFFF
    // would wrap kHeader + count to 7 and pass.
    const bool block_ok = header && count <= kMaxData && b.size() >= kHeader + count;
    switch (io.cmd) {
    case kSetLog:
        if (!needs(4))
            return refuse(EINVAL);
        break;
    case kReadPort:
        if (!needs(kHeader + 1))
            return refuse(EINVAL);
        b[kHeader] = port_read(w, address);
        break;
    case kWritePort:
        if (!needs(kHeader + 1))
            return refuse(EINVAL);
        port_write(w, address, b[kHeader]);
        break;
    case kReadMemory:
        if (!block_ok)
            return refuse(EINVAL);
        // Asking uses up one of a scripted address's remaining failures, so it is done once per
        // request and only for a well-formed block. With a failure set at 0xD0010, reading 0x20
        // bytes from 0xD0000 gives EIO.
        if (read_fails(w, address, count))
            return refuse(EIO);
        for (uint32_t i = 0; i < count; ++i)
            b[kHeader + i] = phys_read(w, address + i);
        break;
    case kWriteMemory:
        if (!block_ok)
            return refuse(EINVAL);
        phys_write(w, address, b.data() + kHeader, count);
        break;
    case kLocate:
        if (!block_ok)
            return refuse(EINVAL);
        locate(w, address, Bytes(b.begin() + kHeader, b.begin() + kHeader + count));
        break;
    case kWriteCcm:
        // The address is a 16-bit port number here. The result of ccm_data is not passed on, so a
        // port without a CCM board still answers success.
        if (!block_ok || address > 0xFFFF)
            return refuse(EINVAL);
        ccm_data(w, address, Bytes(b.begin() + kHeader, b.begin() + kHeader + count));
        break;
    case kMapBoard:
        if (!needs(kHeader))
            return refuse(EINVAL);
        break;
    case kEnableInts:
    case kDisableInts:
    case kResetIntCount: break;
    case kGetIntCount:
        // The count is always zero and goes into the first two bytes of the block, not behind the
        // header, so two bytes are enough.
        if (!needs(2))
            return refuse(EINVAL);
        b[0] = b[1] = 0;
        break;
    case kPciAddress: {
        if (!needs(kHeader + kPciDescription))
            return refuse(EINVAL);
        // The first data byte selects the PCI board, counted from 0. It is read before the
        // description overwrites it.
        const size_t i = b[kHeader];
        if (i >= w.pci.size())
            return refuse(ENXIO);
        std::copy(w.pci[i]->description.begin(), w.pci[i]->description.end(), b.begin() + kHeader);
        break;
    }
    case kPciCount:
        if (!needs(kHeader + 1))
            return refuse(EINVAL);
        b[kHeader] = static_cast<uint8_t>(w.pci.size());
        break;
    case kPciBusSlot: {
        if (!needs(kHeader + 8))
            return refuse(EINVAL);
        const size_t i = b[kHeader];
        if (i >= w.pci.size())
            return refuse(ENXIO);
        // The bus goes into block bytes 8 to 11 and the slot into 12 to 15, over the index byte.
        kvsim::put_u32le(b, kHeader, w.pci[i]->bus);
        kvsim::put_u32le(b, kHeader + 4, w.pci[i]->slot);
        break;
    }
    case kPciSetBus:
        if (!needs(kHeader + 2))
            return refuse(EINVAL);
        break;
    default: return refuse(EINVAL);
    }
    return a;
}

kvsim::IoctlAnswer request(kvsim::Driver &drv, const kvsim::Ioctl &io) { return serve(world(drv), io); }

// gpio fault DEVICE SPEC: the faults of a board from now on (gpio fail:
// gpio/fail.cpp).
// gpio pieces DEVICE [FROM]: what the download brought to the board's
// first module, 16 pieces from FROM (default 0) at most.
std::string control(kvsim::Driver &drv, const std::vector<std::string> &args) {
    if (!args.empty() && args[0] == "fail")
        return fail_control(world(drv), args);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "pieces") {
        char *end = nullptr;
        const unsigned long from = args.size() == 3 ? std::strtoul(args[2].c_str(), &end, 10) : 0;
        // With two arguments end is still null, so the size test must come first. The empty check
        // is needed because strtoul turns an empty text into 0 without complaint; "12x" fails on
        // the character left over.
        if (args.size() == 3 && (args[2].empty() || *end))
            return "error: bad FROM " + args[2];
        for (auto &b : world(drv).boards)
            if (b->name == args[1] && !b->modules.empty())
                return "ok " + b->modules[0]->piece_report(from, 16);
        return "error: no such board";
    }
    if (args.size() != 3 || args[0] != "fault")
        return "error: usage: gpio fault DEVICE SPEC | gpio pieces DEVICE [FROM]";
    World &w = world(drv);
    for (auto &b : w.boards) {
        if (b->name != args[1])
            continue;
        std::string err;
        // The faults are changed in place, because the board's modules were given the address of
        // this very object.
        if (!parse_faults(args[2], b->faults, &err))
            return "error: " + err;
        return "ok";
    }
    return "error: no such board";
}
}  // namespace

uint8_t port_read(World &w, uint32_t port) {
    // A port that no board claims reads as 0xFF. The CCM boards are asked only when no cvcd board
    // took the port.
    uint8_t v = 0xFF;
    if (!cvcd_port_read(w, port, v))
        ccm_port_read(w, port, v);
    return v;
}

void port_write(World &w, uint32_t port, uint8_t v) {
    if (!cvcd_port_write(w, port, v))
        ccm_port_write(w, port, v);
}

World &world(kvsim::Driver &drv) {
    static World w;
    // The World is shared by the whole process, so a later call with another driver gets the
    // boards of the first. The flag is set before building, so a nested call would return the
    // unfinished World rather than build again.
    static bool built = false;
    if (!built) {
        built = true;
        build(drv, w);
    }
    return w;
}

}  // namespace gpiosim

KVSIM_BOARD_FAMILY(gpio) {
    kvsim::register_node("gpioDRV");
    std::vector<kvsim::IoctlRow> rows;
    for (int cmd = 1; cmd <= 18; ++cmd)
        rows.push_back({cmd, gpiosim::request, "gpioDRV", gpiosim::kStr});
    kvsim::register_ioctls("gpio", std::move(rows));
    kvsim::register_controls("gpio", {{"gpio", gpiosim::control}});
    kvsim::register_journal("gpioDRV", gpiosim::journal_line);
}

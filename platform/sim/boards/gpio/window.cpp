// The shared-memory boards of the port and memory driver family and the
// physical memory they answer in: PCI boards (a window at their address,
// a configuration-register window), locator boards (one common window once
// located, a board chosen by its id at +0xE0) and Corvelcards (segments
// mapped in through their ports by a window code). Where no board answers,
// memory reads 0xFF and takes no writes.
#include "gpio/sim.h"

#include <cstdlib>
#include <sstream>

namespace gpiosim {

namespace {
constexpr uint32_t kPage = 0x2000, kSharedSpan = 0x8000, kSelect = 0xE0, kConfigSpan = 0x100;
constexpr uint32_t kConfigIrq = 0x4C;
constexpr long kFirstBriType = 1651, kLastBriType = 1653;

// The module ids of modules=ID,ID... (default: the board's own id).
bool module_ids(const kvsim::Device &d, long own, std::vector<uint16_t> &ids, std::string *err) {
    ids.clear();
    std::string list = d.attr("modules");
    if (list.empty()) {
        ids.push_back(static_cast<uint16_t>(own));
        return true;
    }
    std::stringstream in(list);
    for (std::string w; std::getline(in, w, ',');) {
        char *end = nullptr;
        const long v = std::strtol(w.c_str(), &end, 0);
        if (w.empty() || !end || *end != '\0' || v < 0 || v > 255) {
            *err = d.name + ": bad modules=" + list;
            return false;
        }
        ids.push_back(static_cast<uint16_t>(v));
    }
    return true;
}

bool add_modules(const kvsim::Device &d, Board &b, long own, uint32_t windows, std::string *err) {
    Profile p;
    std::vector<uint16_t> ids;
    if (!read_profile(d, p, err) || !module_ids(d, own, ids, err))
        return false;
    for (uint16_t id : ids)
        b.modules.push_back(std::make_unique<Module>(d.name, id, windows * kPage, (windows - 1) * kPage, p, &b.faults));
    return true;
}

// Corvelcard window codes: the segments each code maps (0: none).
using Row = std::array<uint16_t, 3>;
const Row kTwo[16] = {{0xA000, 0xA200}, {0xA200, 0xA400}, {0xA400, 0xA600}, {0xA600, 0xA800},
                      {0xA800, 0xAA00}, {0xAA00, 0xAC00}, {0xAC00, 0xAE00}, {0xC800, 0xCA00},
                      {0xD000, 0xD200}, {0xD200, 0xD400}, {0xD400, 0xD600}, {0xD600, 0xD800},
                      {0xD800, 0xDA00}, {0xDA00, 0xDC00}, {0xDC00, 0xDE00}, {0xCC00, 0xCE00}};
const Row kThreeB[16] = {
    {0xA000, 0xA200, 0xA400}, {0xA200, 0xA400, 0xA600}, {0xE400, 0xE600, 0xE800}, {0xA600, 0xA800, 0xAA00},
    {0xA800, 0xAA00, 0xAC00}, {0xEA00, 0xEC00, 0xEE00}, {0xAC00, 0xAE00, 0xD000}, {0xC000, 0xC200, 0xC400},
    {0xD000, 0xD200, 0xD400}, {0xD200, 0xD400, 0xD600}, {0xE000, 0xE200, 0xB800}, {0xD600, 0xD800, 0xDA00},
    {0xD800, 0xDA00, 0xDC00}, {0xDE00, 0xE000, 0xE200}, {0xDC00, 0xDE00, 0xA000}, {0xBA00, 0xBC00, 0xBE00}};
const Row kThreeA[16] = {
    {0xA000, 0xA200, 0xA400}, {0xA200, 0xA400, 0xA600}, {0xA400, 0xA600, 0xA800}, {0xA600, 0xA800, 0xAA00},
    {0xA800, 0xAA00, 0xAC00}, {0xAA00, 0xAC00, 0xAE00}, {0xAC00, 0xAE00, 0xD000}, {0xC000, 0xC200, 0xC400},
    {0xD000, 0xD200, 0xD400}, {0xD200, 0xD400, 0xD600}, {0xD400, 0xD600, 0xD800}, {0xD600, 0xD800, 0xDA00},
    {0xD800, 0xDA00, 0xDC00}, {0xDA00, 0xDC00, 0xDE00}, {0xDC00, 0xDE00, 0xA000}, {0xBA00, 0xBC00, 0xBE00}};

size_t segment_count(const Board &b) { return b.modules.empty() ? 0 : b.modules[0]->size() / kPage; }
bool hp_version(const Board &b) { return (b.cvcd_status & 0x01) == 0; }

// The segment of a mapped-in Corvelcard's k-th window, or 0.
uint16_t cvcd_segment(const Board &b, size_t k) {
    const unsigned code = static_cast<unsigned>((b.regs[3] & 0x01) << 3 | b.regs[2] >> 5);
    const size_t n = segment_count(b);
    if (n == 1)
        return k == 0 ? static_cast<uint16_t>(code < 8 ? 0xA000 + code * 0x200 : 0xD000 + (code - 8) * 0x200) : 0;
    const Row &row = hp_version(b) ? (n == 3 ? kThreeB[code] : kTwo[code]) : kThreeA[code];
    return k < row.size() ? row[k] : 0;
}

// The module and its offset that answer at physical address a, if any.
struct Hit {
    Board *board = nullptr;
    Module *module = nullptr;
    uint32_t offset = 0;
};

// A PCI board's window, or a locator board's once located.
bool has_window(const Board &b) { return (b.kind == "pcibd" || (b.kind == "qlxbd" && b.located)) && b.window.size; }

bool in_window(const Board &b, uint32_t a) {
    return has_window(b) && a >= b.window.base && a - b.window.base < b.window.size;
}

Hit find(World &w, uint32_t a) {
    for (auto &bp : w.boards) {
        Board &b = *bp;
        if (in_window(b, a)) {
            if (Module *m = b.module(b.selected))
                return {&b, m, a - b.window.base};
            continue;
        }
        if (b.kind == "cvcd" && (b.regs[0] & 0x20))
            for (size_t k = 0; k < segment_count(b); ++k) {
                const uint32_t at = static_cast<uint32_t>(cvcd_segment(b, k)) << 4;
                if (at && a >= at && a - at < kPage)
                    return {&b, b.modules[0].get(), static_cast<uint32_t>(k) * kPage + (a - at)};
            }
    }
    return {};
}

// How many bytes from a, at most n, the hit of a answers in a row: up to
// the end of the window or segment it is in, and short of the first place
// where a board searched before it starts to answer.
size_t hit_run(World &w, uint32_t a, const Hit &h, size_t n) {
    uint64_t end = static_cast<uint64_t>(a) + n;
    auto limit = [&](uint32_t start, uint32_t size, bool hit) {
        if (hit)
            end = std::min<uint64_t>(end, static_cast<uint64_t>(start) + size);
        else if (start > a)
            end = std::min<uint64_t>(end, start);
    };
    for (auto &bp : w.boards) {
        Board &b = *bp;
        if (has_window(b)) {
            // A window whose board has no module chosen passes the search on.
            if (b.module(b.selected))
                limit(b.window.base, b.window.size, &b == h.board);
        } else if (b.kind == "cvcd" && (b.regs[0] & 0x20)) {
            for (size_t k = 0; k < segment_count(b); ++k) {
                const uint32_t at = static_cast<uint32_t>(cvcd_segment(b, k)) << 4;
                if (!at)
                    continue;
                const bool hit = &b == h.board && a >= at && a - at < kPage;
                limit(at, kPage, hit);
                if (hit)
                    return static_cast<size_t>(end - a);
            }
        }
        if (&b == h.board)
            break;
    }
    return static_cast<size_t>(end - a);
}

Board *config_window(World &w, uint32_t a) {
    for (auto &b : w.boards)
        if (b->kind == "pcibd" && b->config && a >= b->config && a - b->config < kConfigSpan)
            return b.get();
    return nullptr;
}
}  // namespace

bool make_window_board(const kvsim::Device &d, Board &b, std::string *err) {
    long id = 0, windows = 4;
    if (d.kind == "qlxbd") {
        if (!number(d, "id", 0, 127, -1, id, err) || !number(d, "segments", 1, 4, 4, windows, err))
            return false;
        if (id < 0) {
            *err = d.name + ": a locator board needs id=";
            return false;
        }
        if (windows != 1 && windows != 4) {
            *err = d.name + ": segments= is 1 or 4";
            return false;
        }
        b.window.size = kSharedSpan;
        b.selected = static_cast<uint16_t>(id);
        return add_modules(d, b, id, static_cast<uint32_t>(windows), err);
    }
    long type = 0, addr = 0, cfg = 0, slot = 0, bus = 0, irq = 0, inst = 0, cfg4c = 0;
    if (!number(d, "type", 0, 0xFFFF, -1, type, err) || !number(d, "id", 0, 255, 0, id, err) ||
        !number(d, "address", 0, 0xFFFFFFFFL, 0, addr, err) || !number(d, "config", 0, 0xFFFFFFFFL, 0, cfg, err) ||
        !number(d, "slot", 0, 255, 0, slot, err) || !number(d, "bus", 0, 255, 0, bus, err) ||
        !number(d, "irq", 0, 255, 0, irq, err) || !number(d, "instance", 0, 255, 0, inst, err) ||
        !number(d, "windows", 1, 4, 4, windows, err) || !number(d, "cfg4c", 0, 255, 0, cfg4c, err))
        return false;
    if (type < 0) {
        *err = d.name + ": a PCI board needs type=";
        return false;
    }
    if (windows != 1 && windows != 4) {
        *err = d.name + ": windows= is 1 or 4";
        return false;
    }
    b.description.assign(28, 0);
    const long words[] = {type, id, slot, addr, cfg, irq, inst};
    for (size_t i = 0; i < 7; ++i)
        kvsim::put_u32le(b.description, 4 * i, static_cast<uint32_t>(words[i]));
    b.bus = static_cast<uint16_t>(bus);
    b.slot = static_cast<uint16_t>(slot);
    b.config = static_cast<uint32_t>(cfg);
    b.config_regs.put(kConfigIrq, static_cast<uint8_t>(cfg4c));
    b.window = {static_cast<uint32_t>(addr), addr ? static_cast<uint32_t>(windows) * kPage : 0};
    b.selected = static_cast<uint16_t>(id);
    if (!add_modules(d, b, id, static_cast<uint32_t>(windows), err))
        return false;
    // PCI types 1651 to 1653 are basic-rate boards.
    if (type >= kFirstBriType && type <= kLastBriType)
        for (auto &m : b.modules)
            m->make_basic_rate();
    return true;
}

bool make_corvelcard(const kvsim::Device &d, Board &b, std::string *err) {
    long port = 0, segs = 1, hp = 0;
    if (!number(d, "port", 1, 0xFFFC, 0, port, err) || !number(d, "segments", 1, 4, 1, segs, err) ||
        !number(d, "hp", 0, 1, 0, hp, err))
        return false;
    if (!port) {
        *err = d.name + ": a Corvelcard needs port=";
        return false;
    }
    b.port = static_cast<uint16_t>(port);
    static const uint8_t count_bits[] = {0x00, 0x40, 0xC0, 0x80};
    b.cvcd_status = static_cast<uint8_t>(count_bits[segs - 1] | (hp ? 0x00 : 0x01));
    Profile p;
    if (!read_profile(d, p, err))
        return false;
    const auto n = static_cast<uint32_t>(segs);
    b.modules.push_back(std::make_unique<Module>(d.name, b.port, n * kPage, (n - 1) * kPage, p, &b.faults));
    return true;
}

uint8_t phys_read(World &w, uint32_t a) {
    if (Hit h = find(w, a); h.module)
        return h.module->read(h.offset);
    if (Board *b = config_window(w, a))
        return b->config_regs.get(a - b->config);
    return 0xFF;
}

void phys_write(World &w, uint32_t a, const uint8_t *p, size_t n) {
    // A one-byte write at +0xE0 of a shared window chooses the board that answers there.
    if (n == 1) {
        bool selected = false;
        for (auto &b : w.boards)
            if (in_window(*b, a) && a - b->window.base == kSelect) {
                b->selected = p[0];
                selected = true;
            }
        if (selected)
            return;
    }
    // Byte by byte where windows end; runs inside one module go as one write.
    size_t i = 0;
    while (i < n) {
        const uint32_t at = a + static_cast<uint32_t>(i);
        Hit h = find(w, at);
        const size_t run = h.module ? hit_run(w, at, h, n - i) : 1;
        if (h.module)
            h.module->write(h.offset, p + i, run);
        else if (Board *b = config_window(w, at))
            b->config_regs.put(at - b->config, p[i]);
        i += run;
    }
}

void locate(World &w, uint32_t address, const Bytes &codes) {
    for (auto &b : w.boards) {
        if (b->kind != "qlxbd" || b->modules.empty())
            continue;
        for (uint8_t c : codes)
            if (c == static_cast<uint8_t>(b->modules[0]->id() | 0xE0)) {
                b->located = true;
                b->window.base = address;
            }
    }
}

// Corvelcard ports: P+0 control (bit 7 hard reset, bit 5 mapped in),
// P+1 status, P+2 bits 5-7 and P+3 bit 0 the window code.
bool cvcd_port_read(World &w, uint32_t port, uint8_t &v) {
    for (auto &b : w.boards) {
        if (b->kind != "cvcd" || port < b->port || port - b->port > 3)
            continue;
        switch (port - b->port) {
        case 0: v = b->regs[0]; break;
        case 1: v = b->cvcd_status; break;
        case 2: v = static_cast<uint8_t>((b->regs[2] & 0xE0) | 0x1F); break;
        default: v = b->regs[3] & 0x01; break;
        }
        return true;
    }
    return false;
}

bool cvcd_port_write(World &w, uint32_t port, uint8_t v) {
    for (auto &b : w.boards) {
        if (b->kind != "cvcd" || port < b->port || port - b->port > 3)
            continue;
        const unsigned reg = port - b->port;
        const uint8_t was = b->regs[reg];
        if (reg != 1)
            b->regs[reg] = v;
        if (reg == 0 && !(was & 0x80) && (v & 0x80))
            b->modules[0]->set_reset();
        else if (reg == 0 && (was & 0x80) && !(v & 0x80))
            b->modules[0]->clear_reset();
        return true;
    }
    return false;
}

}  // namespace gpiosim

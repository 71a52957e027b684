// What the files of the port and memory driver family share: a board
// processor with its own memory, its boot loader and runtime firmware (a
// Module), the boards that hold modules (locator, Corvelcard, PCI and CCM
// boards), their faults, and the world of all of them that the driver's
// requests act on.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvsim_board.h"

namespace gpiosim {

using kvsim::Bytes;

// Memory that keeps what is written; bytes never written read 0. It is
// held in pages made on the first write into them, so that a block of a
// download goes in with a copy per page rather than a lookup per byte.
// Addresses wrap at 32 bits.
struct Memory {
    static constexpr uint32_t kPageSize = 4096;
    using Page = std::array<uint8_t, kPageSize>;
    std::unordered_map<uint32_t, std::unique_ptr<Page>> pages;  // by address / kPageSize

    const Page *page_at(uint32_t a) const {
        auto it = pages.find(a / kPageSize);
        return it == pages.end() ? nullptr : it->second.get();
    }
    Page &page_for(uint32_t a) {
        std::unique_ptr<Page> &pg = pages[a / kPageSize];
        if (!pg)
            pg = std::make_unique<Page>();
        return *pg;
    }
    uint8_t get(uint32_t a) const {
        const Page *pg = page_at(a);
        return pg ? (*pg)[a % kPageSize] : 0;
    }
    void put(uint32_t a, uint8_t v) { page_for(a)[a % kPageSize] = v; }
    void put(uint32_t a, const uint8_t *p, size_t n) {
        while (n > 0) {
            const size_t room = kPageSize - a % kPageSize, run = n < room ? n : room;
            std::copy(p, p + run, page_for(a).begin() + a % kPageSize);
            a += static_cast<uint32_t>(run);
            p += run;
            n -= run;
        }
    }
    void put(uint32_t a, const Bytes &b) { put(a, b.data(), b.size()); }
    Bytes get(uint32_t a, size_t n) const {
        Bytes b(n);
        for (size_t at = 0; at < n;) {
            const size_t room = kPageSize - a % kPageSize, run = n - at < room ? n - at : room;
            if (const Page *pg = page_at(a))
                std::copy(pg->begin() + a % kPageSize, pg->begin() + a % kPageSize + run, b.begin() + at);
            a += static_cast<uint32_t>(run);
            at += run;
        }
        return b;
    }
};

// What a board does wrong (catalogue attribute fault=, control "gpio fault").
struct Faults {
    bool stuck_reset = false;  // never leaves reset: no boot loader, CCM status bit 3 stays set
    bool no_take = false;  // the mailbox never takes a command (C+18 never cleared)
    bool no_reply = false;  // the mailbox takes commands but never replies
    bool fw_not_ready = false;  // the runtime firmware never gets ready
    bool fw_no_reply = false;  // the runtime firmware takes messages but never replies
    uint16_t refuse = 0;  // the boot loader refuses its start and each command with this code
    uint8_t ccm_ack = 0;  // acknowledge of a CCM message (0: accepted)
    // Download pieces (gpio/download.cpp), each once: piece n (from 1,
    // counted over the board's modules) arrives with a byte changed, or
    // piece n is refused with 19 (load the board again).
    uint32_t corrupt_piece = 0, redownload_piece = 0;
    uint32_t pieces_seen = 0;
};
// "none" or NAME[:CODE] words separated by commas; false and *err on a bad word.
bool parse_faults(const std::string &spec, Faults &f, std::string *err);

// The boot loader's and runtime firmware's answers, from the attributes.
struct Profile {
    Bytes status = Bytes(58, 0);  // status area at K + 0x1EC0
    std::string serial;  // status kind 32 text before the acknowledge
    uint16_t warning = 0;  // lines without clock signals (1, 2, 3), 0: no warning
    Bytes features, netfeatures, daughters;  // runtime reply data
    uint8_t caps = 0x02;  // byte at VB0 + 0x1E5 once the runtime firmware runs
    uint16_t csp = 0;  // CSP channels the boot loader counts (csp=)
    uint16_t max_param = 1023;  // highest parameter number the firmware knows (maxparam=)
};

// One download piece a boot loader took (or a hex record a trunk CCM board
// took): its place among all pieces of the driver, its length, the sum it
// came with (flagged) and the one computed, and the answer given.
struct Piece {
    uint32_t seq = 0;
    uint16_t length = 0;
    bool flagged = false;
    uint16_t sum = 0, computed = 0, answer = 0;
};
// Reads the profile attributes of a device; false and *err on a bad value.
bool read_profile(const kvsim::Device &d, Profile &p, std::string *err);
bool parse_hex(const std::string &text, Bytes &out);
// Parameters (gpio/param.cpp): the profile's parameter attributes; whether a
// runtime message header is a parameter message and the command its reply
// carries (7: a wrong number); a parameter block at address up to its
// 0xFFFF end mark, empty when there is none within room bytes.
bool read_param_profile(const kvsim::Device &d, Profile &p, std::string *err);
bool is_param_message(const Bytes &head);
uint8_t param_answer(const Profile &p, const Bytes &head);
Bytes read_param_block(const Memory &m, uint32_t address, size_t room);
// Attribute key as a number in lo..hi (def when absent); false and *err when bad.
bool number(const kvsim::Device &d, const char *key, long lo, long hi, long def, long &v, std::string *err);

// Offsets of the boot loader's areas from its kindler area K and of a
// control area from its base.
namespace area {
inline constexpr uint32_t kControl = 0xEF, kStatus = 0x1EC0, kCommand = 0x1F00, kReply = 0x1F10;
inline constexpr uint32_t kPosted = 0, kClearReset = 15, kSetReset = 16, kReplyFlag = 17, kCommandFlag = 18;
inline constexpr uint32_t kFwMessage = 0x1400, kFwCaps = 0x1E5;
inline constexpr uint8_t kKindlerFlag = 0xF0, kFirmwareFlag = 0xFF;
}  // namespace area

// One board processor: its memory, and the boot loader or runtime firmware
// that runs in it. Addresses are offsets into the module's memory.
class Module {
public:
    enum class State { Off, Reset, QuickStart, Boot, Runtime };

    Module(std::string name, uint16_t id, uint32_t size, uint32_t kindler, const Profile &p, Faults *f)
        : name_(std::move(name)), id_(id), size_(size), k_(kindler), profile_(p), faults_(f) {}

    const std::string &name() const { return name_; }
    uint16_t id() const { return id_; }
    uint32_t size() const { return size_; }
    State state() const { return state_; }
    Memory &memory() { return mem_; }

    uint8_t read(uint32_t a) const;
    // Stores what the host wrote, then lets the board react to it.
    void write(uint32_t a, const uint8_t *p, size_t n);
    void set_reset();
    void clear_reset();
    // The boot loader starts (CCM boards: the start message).
    void start_boot();
    // A basic-rate board: its register at +0xD0 keeps only bits 2 and 3.
    void make_basic_rate() { basic_rate_ = true; }
    // What the download brought (gpio/download.cpp).
    const std::vector<Piece> &pieces() const { return pieces_; }
    unsigned boots() const { return boots_; }
    // A hex record of a trunk CCM board: recorded, its sum field checked.
    void hex_record(const Bytes &message);
    // The report of the control command "gpio pieces": boots, the number
    // of pieces and at most count of them from index from.
    std::string piece_report(size_t from, size_t count) const;

private:
    void react(uint32_t a, uint8_t v);
    void post(const std::array<uint16_t, 8> &reply);
    void next_reply();
    void take_command();
    void start_runtime();
    void answer_firmware();
    // The boot loader's answer to a command other than the start (download
    // pieces, the CSP count).
    std::array<uint16_t, 8> command_reply(uint16_t command);
    // The status area takes the version of a runtime firmware file whose
    // header opens a download piece (the piece's first bytes).
    void note_firmware_header(const Bytes &head);
    uint32_t boot_ctl() const { return k_ + area::kControl; }
    uint32_t run_ctl() const { return area::kControl; }  // virtual board 0 is at offset 0

    std::string name_;
    uint16_t id_;
    uint32_t size_, k_;
    Profile profile_;
    Faults *faults_;
    Memory mem_;
    std::vector<Piece> pieces_;
    unsigned boots_ = 0;
    State state_ = State::Off;
    std::deque<std::array<uint16_t, 8>> replies_;
    bool runtime_armed_ = false;  // a clear-reset starts the runtime firmware again
    bool pending_runtime_ = false;  // command 1 taken: the runtime starts once its reply is released
    bool quick_ = false;  // the quick-start program sits at the reset vector
    bool basic_rate_ = false;
    uint8_t bri_register_ = 0;
};

// A window of physical memory through which the host reaches module
// memory: a PCI board's or the locator boards' shared window (a module
// chosen by writing its id at +0xE0) or a Corvelcard's mapped-in segments.
struct Window {
    uint32_t base = 0, size = 0;
};

// A board of the catalogue with the modules it holds.
struct Board {
    std::string name, kind;
    Faults faults;
    std::vector<std::unique_ptr<Module>> modules;
    Module *module(uint16_t id) {
        for (auto &m : modules)
            if (m->id() == id)
                return m.get();
        return nullptr;
    }
    // Windowed boards (PCI, locator).
    Window window;
    bool located = false;  // locator boards answer once located
    uint16_t selected = 0;
    // PCI boards.
    Bytes description;  // 28 bytes
    uint16_t bus = 0, slot = 0;
    uint32_t config = 0;
    Memory config_regs;
    // Corvelcard and CCM boards.
    uint16_t port = 0;
    uint8_t regs[4] = {0, 0, 0, 0};  // Corvelcard P+0..P+3 as written
    uint8_t cvcd_status = 0;  // P+1
    // CCM boards.
    bool ccm_reset = false, collecting = false, hex_start = false;
    bool trunk = false;  // a trunk CCM board (board type bit 7 clear): type 3 messages are hex records
    Bytes message;
    std::deque<std::pair<uint8_t, uint8_t>> out;  // (kind, byte) waiting for the host
    Bytes ccm_status_reply, ccm_dlinfo_reply;
};

// Every board of the family, built from the catalogue on first use.
struct World {
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<Board *> pci;  // PCI list order
    std::vector<std::string> errors;
    std::map<uint32_t, long> read_fails;  // address: reads left to fail (-1: every one)
};
World &world(kvsim::Driver &drv);

// Physical memory: a byte read (0xFF where nothing answers) and a write.
uint8_t phys_read(World &w, uint32_t a);
void phys_write(World &w, uint32_t a, const uint8_t *p, size_t n);
// Locate request: the locator boards whose codes are listed answer at address.
void locate(World &w, uint32_t address, const Bytes &codes);
// Ports: Corvelcard and CCM registers; 0xFF where nothing answers.
uint8_t port_read(World &w, uint32_t port);
void port_write(World &w, uint32_t port, uint8_t v);
// CCM data bytes to a board's base port; false when no board is there.
bool ccm_data(World &w, uint32_t port, const Bytes &data);
// The registers of one family's ports; false when no board of it is there.
bool cvcd_port_read(World &w, uint32_t port, uint8_t &v);
bool cvcd_port_write(World &w, uint32_t port, uint8_t v);
bool ccm_port_read(World &w, uint32_t port, uint8_t &v);
bool ccm_port_write(World &w, uint32_t port, uint8_t v);
// The sequence number of the next download piece of the driver.
uint32_t next_piece_seq();

// Scripted read failures ("gpio fail ADDR [COUNT]"): true when a memory
// read of count bytes from address is to fail, using up one failure.
bool read_fails(World &w, uint32_t address, uint32_t count);
std::string fail_control(World &w, const std::vector<std::string> &args);
// Memory a window board holds from the start (attribute seed=OFFSET:HEX,
// written into each of its modules); false and *err for a bad value.
bool seed_memory(const kvsim::Device &d, Board &b, std::string *err);

// Builders of the boards of each kind; false and *err for a bad attribute.
bool make_window_board(const kvsim::Device &d, Board &b, std::string *err);
bool make_corvelcard(const kvsim::Device &d, Board &b, std::string *err);
bool make_ccm_board(const kvsim::Device &d, Board &b, std::string *err);

}  // namespace gpiosim

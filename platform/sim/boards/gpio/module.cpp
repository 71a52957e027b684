// A board processor of the port and memory driver family: the boot loader
// that starts when the board leaves reset, fills its status area and answers
// the mailbox near the top of the window, and the runtime firmware that the
// boot loader's command 1 starts, answering the message block at +0x1400.
// Everything happens inside the write that makes the board act.
#include "gpio/sim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gpiosim {

namespace {
// Module::write compares these 16 bytes with the end of the module's memory. Only an exact match
// of all of them sets quick_.
constexpr uint8_t kTestProg[16] = {0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xC6, 0x06, 0x0E,
                                   0x00, 0x55, 0xEB, 0xF9, 0x00, 0x00, 0x00, 0x00};
// Both count back from the module's size. In a 0x8000-byte module the compared block starts at
// 0x7FF0 and the mark goes to 0x7FFE.
constexpr uint32_t kResetVectorFromTop = 16, kQuickMarkFromTop = 2;
// The reset registers repeat in each 0x2000 page because react takes the address modulo kPage, so
// 0x00FF and 0x60FF both set reset.
constexpr uint32_t kPage = 0x2000, kPageClearReset = 0xFE, kPageSetReset = 0xFF;
constexpr uint16_t kAckNak = 0, kWarning = 5, kStatusMsg = 0xFF, kStatusSerial = 32, kClockWarning = 1;
constexpr uint16_t kStartRuntime = 1;
constexpr uint8_t kFeatureClass = 0x40, kFeatureQuery = ' ', kFeatureReply = '!';
constexpr uint8_t kNetClass = 2, kNetQuery = 'p', kDaughterClass = 17, kDaughterQuery = 1;
constexpr uint32_t kRunHeader = 8, kRunData = 48;
// A basic-rate board's line register: bits 2 and 3 are the only ones it keeps.
constexpr uint32_t kBriRegister = 0xD0;
constexpr uint8_t kBriBits = 0x0C;

// Base 0 takes decimal, 0x hex and leading-0 octal, and the whole text must be used up. Ranges are
// left to the caller.
bool parse_number(const std::string &s, long &v) {
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}
}  // namespace

// The default is returned without a range check, so a caller can pass one outside lo..hi to detect
// an absent key, as make_window_board does with -1 for type=. After a failure v may already hold
// the rejected value.
bool number(const kvsim::Device &d, const char *key, long lo, long hi, long def, long &v, std::string *err) {
    v = def;
    if (!d.attrs.count(key))
        return true;
    char *end = nullptr;
    const std::string s = d.attr(key);
    v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || !end || *end != '\0' || v < lo || v > hi) {
        *err = d.name + ": bad " + key + "=" + s;
        return false;
    }
    return true;
}

// Empty text is valid and gives no bytes, which is how an absent attribute passes. On failure out
// keeps the pairs read so far.
bool parse_hex(const std::string &text, Bytes &out) {
    out.clear();
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char *end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        // strtol would accept a sign, turning "-1" into the byte 0xFF, so the first character is
        // checked as well as the end.
        if (!end || *end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ')
            return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool parse_faults(const std::string &spec, Faults &f, std::string *err) {
    // Words are gathered in a fresh copy and stored only at the end, so a bad word leaves the
    // caller's faults as they were. Success replaces the whole set, pieces_seen included.
    Faults n;
    size_t at = 0;
    while (at <= spec.size()) {
        const size_t comma = spec.find(',', at);
        const std::string word = spec.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Going one past the size ends the loop after the last word. A trailing comma leaves at
        // equal to the size, so one more, empty word is read and refused as unknown.
        at = comma == std::string::npos ? spec.size() + 1 : comma + 1;
        const size_t colon = word.find(':');
        const std::string name = word.substr(0, colon);
        long code = 0;
        const bool has_code = colon != std::string::npos;
        if (has_code && !parse_number(word.substr(colon + 1), code)) {
            *err = "bad fault code in \"" + word + "\"";
            return false;
        }
        // Words apply from left to right: "reset,none" ends with no fault, while "none,reset" ends
        // with the reset fault.
        if (name == "none" && !has_code)
            n = Faults{};
        else if (name == "reset" && !has_code)
            n.stuck_reset = true;
        else if (name == "notake" && !has_code)
            n.no_take = true;
        else if (name == "noreply" && !has_code)
            n.no_reply = true;
        else if (name == "fwnotready" && !has_code)
            n.fw_not_ready = true;
        else if (name == "fwnoreply" && !has_code)
            n.fw_no_reply = true;
        else if (name == "refuse" && has_code && code >= 1 && code <= 4095)
            n.refuse = static_cast<uint16_t>(code);
        else if (name == "ack" && has_code && code >= 1 && code <= 255)
            n.ccm_ack = static_cast<uint8_t>(code);
        else if (name == "corrupt" && has_code && code >= 1)
            n.corrupt_piece = static_cast<uint32_t>(code);
        else if (name == "redownload" && has_code && code >= 1)
            n.redownload_piece = static_cast<uint32_t>(code);
        else {
            *err = "unknown fault \"" + word + "\"";
            return false;
        }
    }
    f = n;
    return true;
}

// Fills p step by step, so after a false return p may be partly changed and should be dropped. The
// raw status bytes go in first and the named fields then overwrite their own places.
bool read_profile(const kvsim::Device &d, Profile &p, std::string *err) {
    auto bad = [&](const std::string &key) {
        *err = d.name + ": bad " + key + "=" + d.attr(key);
        return false;
    };
    Bytes raw;
    if (!parse_hex(d.attr("status"), raw) || raw.size() > p.status.size())
        return bad("status");
    std::copy(raw.begin(), raw.end(), p.status.begin());
    // Named status-area fields: offset, width.
    static const struct {
        const char *key;
        uint32_t offset, width;
    } fields[] = {{"fwver", 6, 4}, {"expver", 10, 2},  {"bufsize", 14, 2}, {"product", 16, 4},
                  {"dbid", 39, 1}, {"hwflags", 40, 1}, {"hwrev", 41, 2},   {"dbvariant", 43, 1}};
    for (const auto &f : fields) {
        if (!d.attrs.count(f.key))
            continue;
        long v = 0;
        // The shift is skipped for four-byte fields, where it could exceed the width of long; the
        // last test bounds those. A two-byte field refuses 0x10000.
        if (!parse_number(d.attr(f.key), v) || v < 0 || (f.width < 4 && v >= (1L << (8 * f.width))) || v > 0xFFFFFFFFL)
            return bad(f.key);
        // Low byte first: fwver=0x01020304 puts 04 03 02 01 at offsets 6 to 9.
        for (uint32_t i = 0; i < f.width; ++i)
            p.status[f.offset + i] = static_cast<uint8_t>(static_cast<unsigned long>(v) >> (8 * i));
    }
    p.serial = d.attr("serial");
    // start_boot copies the serial into an eight-byte buffer, so this limit must not grow without
    // it.
    if (p.serial.size() > 8)
        return bad("serial");
    long w = d.attr_long("warning", 0);
    if (w < 0 || w > 3)
        return bad("warning");
    p.warning = static_cast<uint16_t>(w);
    static const struct {
        const char *key;
        Bytes Profile::*field;
    } replies[] = {
        {"features", &Profile::features}, {"netfeatures", &Profile::netfeatures}, {"daughters", &Profile::daughters}};
    // answer_firmware copies these replies into a block of kRunData bytes without checking again;
    // this test keeps the copy in bounds.
    for (const auto &r : replies)
        if (!parse_hex(d.attr(r.key), p.*r.field) || (p.*r.field).size() > kRunData)
            return bad(r.key);
    long caps = d.attr_long("fwcaps", 2);
    if (caps < 0 || caps > 255)
        return bad("fwcaps");
    p.caps = static_cast<uint8_t>(caps);
    long csp = d.attr_long("csp", 0);
    if (csp < 0 || csp > 0xFFFF)
        return bad("csp");
    p.csp = static_cast<uint16_t>(csp);
    return read_param_profile(d, p, err);
}

uint8_t Module::read(uint32_t a) const {
    if (a >= size_)
        return 0xFF;
    return basic_rate_ && a == kBriRegister ? bri_register_ : mem_.get(a);
}

void Module::write(uint32_t a, const uint8_t *p, size_t n) {
    // Bytes past the end of the memory are dropped; a basic-rate board's
    // line register keeps its own bits, outside the memory.
    const size_t kept = a >= size_ ? 0 : std::min<size_t>(n, size_ - a);
    const uint32_t end = a + static_cast<uint32_t>(kept);
    // The write is split around the register. Sixteen bytes at 0xC8 put eight in memory, mask the
    // ninth with 0x0C into the register, and put the last seven from 0xD1 on.
    if (basic_rate_ && a <= kBriRegister && kBriRegister < end) {
        const size_t before = kBriRegister - a;
        mem_.put(a, p, before);
        bri_register_ = p[before] & kBriBits;
        mem_.put(kBriRegister + 1, p + before + 1, kept - before - 1);
    } else {
        mem_.put(a, p, kept);
    }
    // A new boot-loader image means a new boot.
    const uint32_t lo = std::max(a, k_), hi = std::min(end, k_ + area::kControl);
    // Any overlap with the 0xEF bytes from k_ counts as a new image, so the next clear_reset runs
    // the boot loader instead of the runtime. The lone register write is exempt because in a
    // one-window module k_ is 0 and 0xD0 falls inside that range.
    if (lo < hi && !(basic_rate_ && hi - lo == 1 && lo == kBriRegister))
        runtime_armed_ = false;
    // The reset vector is in the last 16 bytes of the board's memory.
    const uint32_t vector = size_ - kResetVectorFromTop;
    // Checked again on each write that touches the block, so changing one byte of a matching
    // program also turns quick_ off.
    if (a < size_ && a + n > vector)
        quick_ = std::memcmp(mem_.get(vector, 16).data(), kTestProg, 16) == 0;
    // Registers act on single-byte writes only; blocks are data.
    if (n == 1)
        react(a, p[0]);
}

// Runs after the byte is stored. In a one-window module the boot loader and runtime control areas
// coincide, so state_ decides which of them a flag write reaches.
void Module::react(uint32_t a, uint8_t v) {
    if (a % kPage == kPageSetReset) {
        set_reset();
        return;
    }
    if (a % kPage == kPageClearReset) {
        clear_reset();
        return;
    }
    if (state_ == State::Boot) {
        if (a == boot_ctl() + area::kCommandFlag && v == area::kKindlerFlag)
            take_command();
        else if (a == boot_ctl() + area::kReplyFlag && v == 0)
            next_reply();
    } else if (state_ == State::Runtime) {
        if (a == run_ctl() + area::kCommandFlag && v == area::kFirmwareFlag)
            answer_firmware();
        else if (a == run_ctl() + area::kReplyFlag && v == 0)
            mem_.put(run_ctl() + area::kPosted, 0);
    }
}

// Memory and runtime_armed_ survive, which lets a plain reset and release bring the runtime back
// without another download.
void Module::set_reset() {
    state_ = State::Reset;
    quick_ = false;  // the quick-start program runs only when written since the reset
    replies_.clear();
    pending_runtime_ = false;
    mem_.put(boot_ctl() + area::kCommandFlag, area::kFirmwareFlag);  // takes nothing while held
}

// A module that is already running ignores this, so a repeated release does not restart it. The
// quick-start program takes precedence over an armed runtime, and that over the boot loader.
void Module::clear_reset() {
    if (state_ != State::Reset && state_ != State::Off)
        return;
    if (faults_->stuck_reset)
        return;
    if (quick_) {
        mem_.put(size_ - kQuickMarkFromTop, 0x55);
        state_ = State::QuickStart;
        return;
    }
    if (runtime_armed_)
        start_runtime();
    else
        start_boot();
}

// Queues the serial, the warning and the acknowledge in that order and posts the first. The others
// follow one by one as the host clears the reply flag.
void Module::start_boot() {
    if (faults_->stuck_reset)
        return;
    state_ = State::Boot;
    ++boots_;
    replies_.clear();
    pending_runtime_ = false;
    mem_.put(k_ + area::kStatus, profile_.status);
    mem_.put(boot_ctl() + area::kReplyFlag, 0);
    mem_.put(boot_ctl() + area::kCommandFlag, faults_->no_take ? area::kFirmwareFlag : 0);
    if (!profile_.serial.empty()) {
        std::array<uint16_t, 8> r{kStatusMsg, kStatusSerial};
        char text[8] = {};
        std::memcpy(text, profile_.serial.data(), profile_.serial.size());
        // Two characters go in each word, low byte first: "AB" becomes 0x4241. post writes words
        // the same way round, so the text reads in order in the mailbox.
        for (int i = 0; i < 4; ++i)
            r[2 + i] =
                static_cast<uint16_t>(static_cast<uint8_t>(text[2 * i]) | static_cast<uint8_t>(text[2 * i + 1]) << 8);
        replies_.push_back(r);
    }
    if (profile_.warning)
        replies_.push_back({kWarning, kClockWarning, profile_.warning});
    replies_.push_back({kAckNak, faults_->refuse});
    next_reply();
}

// Overwrites the single reply slot, so callers must first know that the host has released it. The
// flag is set after the body.
void Module::post(const std::array<uint16_t, 8> &reply) {
    Bytes b(16);
    for (int i = 0; i < 8; ++i)
        kvsim::put_u16le(b, static_cast<size_t>(2 * i), reply[static_cast<size_t>(i)]);
    mem_.put(k_ + area::kReply, b);
    mem_.put(boot_ctl() + area::kReplyFlag, area::kKindlerFlag);
}

// A pending runtime starts only when the queue is empty, so the host gets to release the answer to
// command 1 before the boot loader goes away.
void Module::next_reply() {
    if (!replies_.empty()) {
        post(replies_.front());
        replies_.pop_front();
    } else if (pending_runtime_) {
        start_runtime();
    }
}

void Module::take_command() {
    if (faults_->no_take)
        return;
    mem_.put(boot_ctl() + area::kCommandFlag, 0);
    if (faults_->no_reply)
        return;
    const uint16_t command =
        static_cast<uint16_t>(mem_.get(k_ + area::kCommand) | mem_.get(k_ + area::kCommand + 1) << 8);
    // The boot loader answers once the host has released an earlier reply.
    const bool idle = mem_.get(boot_ctl() + area::kReplyFlag) == 0;
    // Under the refuse fault command_reply is not called at all, so the command has no effect
    // beyond its refusal.
    replies_.push_back(faults_->refuse ? std::array<uint16_t, 8>{kAckNak, faults_->refuse} : command_reply(command));
    if (command == kStartRuntime && !faults_->refuse)
        pending_runtime_ = true;
    // When an earlier reply is still unreleased the answer stays queued, and next_reply posts it
    // later.
    if (idle) {
        post(replies_.front());
        replies_.pop_front();
    }
}

// Arms the runtime so that later releases from reset return here until write sees a new image.
// Unsent boot loader replies are dropped.
void Module::start_runtime() {
    state_ = State::Runtime;
    runtime_armed_ = true;
    pending_runtime_ = false;
    replies_.clear();
    mem_.put(run_ctl() + area::kPosted, 0);
    mem_.put(run_ctl() + area::kReplyFlag, 0);
    mem_.put(run_ctl() + area::kCommandFlag, faults_->fw_not_ready ? area::kFirmwareFlag : 0);
    mem_.put(area::kFwCaps, profile_.caps);
}

// Reads the command header at 0x1400 and puts the reply header at 0x1408 and the data at 0x1440.
// An unrecognised message gets its class and command echoed with zero data.
void Module::answer_firmware() {
    if (faults_->fw_not_ready)
        return;
    mem_.put(run_ctl() + area::kCommandFlag, 0);
    if (faults_->fw_no_reply)
        return;
    const Bytes cmd = mem_.get(area::kFwMessage, kRunHeader);
    const uint8_t cls = cmd[0], op = cmd[6];
    Bytes head(kRunHeader, 0), data(kRunData, 0);
    head[0] = cls;
    head[6] = op;  // the reply command echoes the command by default
    const Bytes *answer = nullptr;
    if (cls == kFeatureClass && op == kFeatureQuery) {
        head[6] = kFeatureReply;
        answer = &profile_.features;
    } else if (cls == kNetClass && op == kNetQuery) {
        answer = &profile_.netfeatures;
    } else if (is_param_message(cmd)) {
        // No data goes with this answer, only the command byte: with the default limit, number
        // 1023 gives 5 and 1024 gives 7.
        head[6] = param_answer(profile_, cmd);
    } else if (cls == kDaughterClass && op == kDaughterQuery) {
        // The count is in units of eight bytes, rounded down: 16 bytes of daughters give 2 in
        // header bytes 2 and 3.
        kvsim::put_u16le(head, 2, static_cast<uint16_t>(profile_.daughters.size() / 8));
        answer = &profile_.daughters;
    }
    if (answer)
        std::copy(answer->begin(), answer->end(), data.begin());
    // All 48 data bytes are written each time, so nothing of a longer earlier answer remains. The
    // flags follow the data, and mem_.put keeps them from triggering react.
    mem_.put(area::kFwMessage + kRunHeader, head);
    mem_.put(area::kFwMessage + 0x40, data);
    mem_.put(run_ctl() + area::kReplyFlag, area::kFirmwareFlag);
    mem_.put(run_ctl() + area::kPosted, area::kFirmwareFlag);
}

}  // namespace gpiosim

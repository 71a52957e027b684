// The behavioural driver's loop and dispatch (see driver.h).
#include "kvsim_driver.h"

#include "kvsim_reply.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

// Serves the simulated devices: start gathers the registered rows and opens the nodes, then run
// alternates between waiting for input and running due timers. The server's callbacks lead
// messages and ioctls to the best matching row, whose function answers through the driver. bind,
// unbind and on_close keep two counts in step: the binds per stream and handle in binds_, and each
// device's open_count. The rows are copied once in start, so a family must be registered before
// that.
extern "C" long kvrn_scale_ms(long ms);

namespace kvsim {

SimDriver::SimDriver(Catalogue cat, std::string devroot, LogFn log)
    : devices_(std::move(cat.devices)), devroot_(std::move(devroot)), log_(std::move(log)) {
    // The maps hold indexes into devices_, and the lookups hand out pointers to its elements, so
    // devices_ must not grow or shrink afterwards.
    for (size_t i = 0; i < devices_.size(); ++i) {
        by_handle_[devices_[i].handle] = i;
        by_name_[devices_[i].name] = i;
        if (devices_[i].attrs.count("node"))
            by_node_[devices_[i].attrs.at("node")] = i;
    }
}

SimDriver::~SimDriver() {
    if (server_)
        server_->stop();
}

bool SimDriver::start(std::string *err) {
    // Has to come before the rows are copied below, or unbind, open count and bind would have no
    // row.
    register_generic_rows();
    std::vector<std::string> nodes{"kvln", kControlNode};
    for (const auto &n : registry().nodes)
        if (n != "kvln" && n != kControlNode)
            nodes.push_back(n);
    for (const auto &[n, i] : by_node_)
        if (std::find(nodes.begin(), nodes.end(), n) == nodes.end())
            nodes.push_back(n);
    // Flatten the families' rows; more specific rows score higher.
    size_t order = 0;
    for (const auto &f : registry().families) {
        for (const auto &r : f.rows) {
            // The weights rank a match by kind (4) above ident and command together (2 + 1 = 3),
            // so a row for one kind of board beats any general row.
            int score = (r.kind ? 4 : 0) + (r.ident != kAny ? 2 : 0) + (r.kv_cmd != kAny ? 1 : 0);
            rows_.push_back({r, score, order++});
        }
        for (const auto &r : f.ioctls)
            ioctls_.push_back(r);
        for (const auto &c : f.controls)
            if (c.name && std::string(c.name) != "event" && std::string(c.name) != "stop")
                controls_.emplace(c.name, c.fn);
    }
    // The journal: the first device line naming one (relative paths are
    // taken in the device root).
    for (const auto &d : devices_) {
        std::string path = d.attr("journal");
        if (path.empty())
            continue;
        if (path[0] != '/')
            path = devroot_ + "/" + path;
        std::string jerr;
        if (!journal_.open(path, &jerr))
            log(jerr);
        // Leaves after the first device that names a journal, even if the file did not open; the
        // driver then runs without one.
        break;
    }
    Server::Callbacks cb;
    cb.on_message = [this](Msg &&m) { on_message(std::move(m)); };
    cb.on_ioctl = [this](Ioctl &&io, uint32_t seq) { on_ioctl(std::move(io), seq); };
    cb.on_open = [this](StreamId s, const std::string &node) { stream_nodes_[s] = node; };
    cb.on_close = [this](StreamId s) { on_close(s); };
    cb.on_bad = [this](const std::string &what) { log("bad input: " + what); };
    server_ = std::make_unique<Server>(devroot_, nodes, std::move(cb));
    return server_->start(err);
}

void SimDriver::run_timers() {
    // Read once, so a timer that a handler adds with no delay normally waits for the next round,
    // and input gets its turn.
    auto now = std::chrono::steady_clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        // Moved out and erased before the call, because the function may itself add timers through
        // after.
        auto fn = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        fn();
    }
}

void SimDriver::run_once(int max_wait_ms) {
    int wait = max_wait_ms;
    if (!timers_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timers_.begin()->first -
                                                                          std::chrono::steady_clock::now())
                        .count();
        if (left < 0)
            left = 0;
        // A negative wait has no limit, so the nearest timer sets it: -1 with a timer due in 250
        // ms waits at most 250. An overdue timer makes it 0.
        if (wait < 0 || left < wait)
            wait = static_cast<int>(left);
    }
    server_->poll_once(wait);
    run_timers();
}

void SimDriver::run() {
    while (!stop_.load())
        run_once(-1);  // a stop wakes the wait (Server::wake), timers bound it
}

void SimDriver::request_stop() {
    // The flag is set before the wake; the other way round, run could test the old value and go
    // back to waiting.
    stop_.store(true);
    if (server_)
        server_->wake();
}

Device *SimDriver::device(uint32_t handle) {
    auto it = by_handle_.find(handle);
    return it == by_handle_.end() ? nullptr : &devices_[it->second];
}

Device *SimDriver::find(const std::string &name) {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &devices_[it->second];
}

std::vector<Device *> SimDriver::devices() {
    std::vector<Device *> out;
    for (auto &d : devices_)
        out.push_back(&d);
    return out;
}

Bytes SimDriver::reply_ctl(const Msg &cmd, uint16_t ident, const Bytes &reply_area, int match_id) {
    return build_reply(cmd, ident, reply_area, match_id);
}

void SimDriver::reply(const Msg &cmd, uint16_t ident, const Bytes &reply_area, std::optional<Bytes> data,
                      int match_id) {
    send(cmd.stream, build_reply(cmd, ident, reply_area, match_id), std::move(data), 0);
}

// A code of 0 is replaced by KVSIM_ERR_BADCMD, so an error reply does not carry 0.
void SimDriver::error_reply(const Msg &cmd, uint16_t code) {
    send(cmd.stream, build_error(cmd, code ? code : KVSIM_ERR_BADCMD), std::nullopt, 0);
}

bool SimDriver::send(StreamId stream, std::optional<Bytes> ctl, std::optional<Bytes> data, int flags) {
    bool ok = server_->send(stream, ctl, data, flags);
    if (!ok)
        log("send to stream " + std::to_string(stream) + " failed");
    return ok;
}

// Returns how many streams took the message, which may be fewer than hold the handle. holders
// gives a separate list, so binds_ is not being walked during the sends.
int SimDriver::event(uint32_t handle, std::optional<Bytes> ctl, std::optional<Bytes> data) {
    int n = 0;
    for (StreamId s : holders(handle))
        if (server_->send(s, ctl, data, 0))
            ++n;
    return n;
}

std::vector<StreamId> SimDriver::holders(uint32_t handle) {
    std::vector<StreamId> out;
    for (const auto &[s, m] : binds_) {
        auto it = m.find(handle);
        if (it != m.end() && it->second > 0)
            out.push_back(s);
    }
    return out;
}

// The delay goes through kvrn_scale_ms; zero or less skips the scaling and is due at once. The
// function runs later from run_timers, so whatever it captures must live until then.
void SimDriver::after(long delay_ms, std::function<void()> fn) {
    long ms = delay_ms > 0 ? kvrn_scale_ms(delay_ms) : 0;
    timers_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), std::move(fn));
}

void SimDriver::log(const std::string &line) {
    if (log_)
        log_(line);
}

Device *SimDriver::node_device(const std::string &node) {
    auto it = by_node_.find(node);
    return it == by_node_.end() ? nullptr : &devices_[it->second];
}

std::vector<StreamId> SimDriver::node_streams(const std::string &node) {
    std::vector<StreamId> out;
    for (const auto &[s, n] : stream_nodes_)
        if (n == node)
            out.push_back(s);
    return out;
}

// A row for kDeviceNode stands for each node that some device names in its "node" attribute; other
// rows need the exact name.
bool SimDriver::serves(const char *row_node, const std::string &node) {
    return node == row_node || (std::strcmp(row_node, kDeviceNode) == 0 && node_device(node));
}

// Finds the highest score among the rows that fit; the strict comparison leaves a tie to the row
// registered first. dev may be null, which rules out rows bound to a kind. The result points into
// rows_.
const SimDriver::FlatRow *SimDriver::pick(const Msg &m, const Device *dev) {
    const FlatRow *best = nullptr;
    uint16_t type = m.msg_type(), ident = m.ident();
    uint8_t kvc = m.kv_cmd();
    for (const auto &fr : rows_) {
        const MsgRow &r = fr.row;
        if (r.msg_type != type || !serves(r.node, m.node))
            continue;
        if (r.ident != kAny && r.ident != ident)
            continue;
        if (r.kv_cmd != kAny && r.kv_cmd != kvc)
            continue;
        if (r.kind && (!dev || dev->kind != r.kind))
            continue;
        if (!best || fr.score > best->score)
            best = &fr;
    }
    return best;
}

void SimDriver::on_message(Msg &&m) {
    if (m.node == kControlNode) {
        control(m);
        return;
    }
    // Written before the checks, so refused messages appear in the journal too; control commands
    // have already left above.
    journal_.message(m);
    if (!m.ctl) {
        log("message without a control part dropped");
        return;
    }
    if (m.ctl->size() < kOffReply) {
        error_reply(m, KVSIM_ERR_BADPARM);
        return;
    }
    Device *dev = device(m.handle());
    const FlatRow *fr = pick(m, dev);
    if (!fr) {
        std::ostringstream os;
        os << "no board answers type " << m.msg_type() << " ident 0x" << std::hex << m.ident() << " cmd " << std::dec
           << int(m.kv_cmd()) << " on handle " << m.handle();
        log(os.str());
        error_reply(m, KVSIM_ERR_BADCMD);
        return;
    }
    // dev is null when no device has the handle, so a row's function must test it, as unbind and
    // open_count do.
    fr->row.fn(*this, dev, m);
}

void SimDriver::on_ioctl(Ioctl &&io, uint32_t seq) {
    IoctlAnswer a;
    const IoctlRow *hit = nullptr;
    for (const auto &r : ioctls_) {
        if (io.request != r.request || !serves(r.node, io.node))
            continue;
        if (r.cmd != kAny && r.cmd != io.cmd)
            continue;
        // A row with an exact command replaces one that takes any; otherwise the first match
        // stays.
        if (!hit || (hit->cmd == kAny && r.cmd != kAny))
            hit = &r;
    }
    if (hit) {
        a = hit->fn(*this, io);
    } else {
        a.result = -1;
        a.err = EINVAL;
    }
    journal_.ioctl(io, a);
    if (!server_->answer(io.stream, seq, a))
        log("ioctl answer to stream " + std::to_string(io.stream) + " failed");
}

void SimDriver::on_close(StreamId s) {
    stream_nodes_.erase(s);
    auto it = binds_.find(s);
    if (it == binds_.end())
        return;
    // A stream that goes away gives back the binds it still holds.
    for (const auto &[handle, n] : it->second)
        if (Device *d = device(handle))
            d->open_count = d->open_count >= static_cast<uint32_t>(n) ? d->open_count - static_cast<uint32_t>(n) : 0;
    binds_.erase(it);
}

// A block too short for the header fails the ioctl with EINVAL and no bytes. Later refusals send
// the block back with a code at kOffErrcode, so the client has to read that field as well.
IoctlAnswer SimDriver::bind(const Ioctl &io) {
    IoctlAnswer a;
    a.bytes = io.bytes;
    if (a.bytes.size() < kOffBody) {
        a.result = -1;
        a.err = EINVAL;
        a.bytes.clear();
        return a;
    }
    uint32_t len = get_u32le(a.bytes, kOffBindNameLen);
    // The length counts the closing zero: "abc" comes with 4. That zero must lie inside the block,
    // which is what bounds the string copy below.
    bool ok = a.bytes.size() > kOffBindName && len >= 1 && len <= kMaxNameLen + 1 &&
        kOffBindName + len <= a.bytes.size() && a.bytes[kOffBindName + len - 1] == 0;
    std::string name;
    if (ok) {
        name.assign(reinterpret_cast<const char *>(a.bytes.data() + kOffBindName));
        // A shorter name means a zero in the middle, which is refused.
        ok = name.size() == len - 1;
    }
    if (!ok) {
        put_u16le(a.bytes, kOffErrcode, KVSIM_ERR_BADPARM);
        return a;
    }
    Device *d = find(name);
    if (!d) {
        put_u16le(a.bytes, kOffErrcode, KVSIM_ERR_NODEV);
        return a;
    }
    put_u32le(a.bytes, kOffBindHandle, d->handle);
    put_u16le(a.bytes, kOffErrcode, 0);
    put_u16le(a.bytes, kOffIdent, kIdBind);
    ++d->open_count;
    ++binds_[io.stream][d->handle];
    return a;
}

// A stream can only give back binds it holds itself; another stream's bind does not count. The
// null test comes first because the lookup uses dev->handle.
void SimDriver::unbind(Device *dev, const Msg &m) {
    auto it = binds_.find(m.stream);
    if (!dev || it == binds_.end() || it->second[dev->handle] <= 0) {
        error_reply(m, dev ? KVSIM_ERR_BADPARM : KVSIM_ERR_NODEV);
        return;
    }
    if (--it->second[dev->handle] == 0)
        it->second.erase(dev->handle);
    if (dev->open_count)
        --dev->open_count;
    reply(m, kIdUnbind, {}, std::nullopt, -1);
}

void SimDriver::open_count(Device *dev, const Msg &m) {
    if (!dev) {
        error_reply(m, KVSIM_ERR_NODEV);
        return;
    }
    Bytes data(4, 0);
    put_u32le(data, 0, dev->open_count);
    reply(m, kIdOpenCount, {}, std::move(data), -1);
}

}  // namespace kvsim

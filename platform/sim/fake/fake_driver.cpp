// The scriptable fake driver: a node server on its own thread that records
// every message and ioctl, answers them by rule, and keeps the rest for the
// test to read and answer. See kvfake.h.
#include "kvfake.h"

#include "kvsim_server.h"
#include "fake_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace kvfake {

namespace {
constexpr int kPushRequest = 0x5302;  // I_PUSH
constexpr int kStrRequest = 0x5308;  // I_STR

// An absent part and an empty one read differently in the failure text: "no data" against
// "data[0]". The bracket gives the full size, while the hex text after it is cut at 96 characters.
std::string describe(const Message &m) {
    std::string s = "conn " + std::to_string(m.conn) + " node " + m.node;
    if (m.ctl) {
        // The longest text, with a ten-digit handle, 65535, 0xffff and 255, takes 53 characters
        // and its NUL, so it fits.
        char buf[96];
        std::snprintf(buf, sizeof(buf), " handle %u type %u ident 0x%x kv_cmd %u", m.handle(), m.msg_type(), m.ident(),
                      m.kv_cmd());
        s += buf;
        s += " ctl[" + std::to_string(m.ctl->size()) + "]";
    } else {
        s += " no ctl";
    }
    s += m.data ? " data[" + std::to_string(m.data->size()) + "] " + to_hex(*m.data).substr(0, 96) : " no data";
    return s;
}

}  // namespace

struct FakeDriver::Impl {
    struct Rule {
        int id;
        Match m;
        Responder r;
        bool once;
    };
    struct IRule {
        int id;
        int request;
        int cmd;
        IoctlResponder r;
        bool once;
    };

    std::string dir;
    // Tells a variable that was set to an empty string from one that was not set, so the
    // destructor can restore either state.
    bool had_env = false;
    std::string old_env;
    std::unique_ptr<kvsim::Server> server;
    std::thread th;
    std::atomic<bool> stop{false};

    // Guards every field below it. It is not recursive, so code that holds it must not call a
    // method that locks it again.
    mutable std::mutex mu;
    // One condition serves messages, ioctls and connection changes. Waiters look for different
    // things, so each change uses notify_all and each wait checks its own predicate.
    mutable std::condition_variable cv;
    std::deque<Message> inbox;
    std::deque<Ioctl> ioctl_inbox;
    std::vector<Message> hist;
    std::vector<Ioctl> ihist;
    std::vector<Rule> rules;
    std::vector<IRule> irules;
    std::map<std::string, uint32_t> names;
    std::set<int> open;
    // The last stream opened, 0 before the first. It does not fall back to an older stream when
    // that one closes.
    int newest = 0;
    int closed = 0;
    int next_id = 1;
    // Faults noted on the fake's thread. They are kept here until expect_idle() turns them into
    // test failures on its caller's thread.
    std::vector<std::string> problems;

    // Answers what no rule took: on_ioctl calls it only for a push or the bind. It locks mu itself
    // for the name map, so the caller must have released it.
    IoctlAnswer default_ioctl(const Ioctl &io) {
        IoctlAnswer a;
        if (io.request == kPushRequest) {
            if (io.module() != "knqp") {
                a.result = -1;
                a.err = EINVAL;
            }
            return a;
        }
        // The bind: fill the handle, or an error code for an unknown name.
        a.bytes = io.bytes;
        // The smallest body reaches one byte past offset 156, so 157 bytes. A shorter one fails
        // the ioctl itself, with no bytes copied back.
        if (a.bytes.size() < kvsim::kOffBindName + 1) {
            a.result = -1;
            a.err = EINVAL;
            a.bytes.clear();
            return a;
        }
        uint32_t len = kvsim::get_u32le(a.bytes, kvsim::kOffBindNameLen);
        std::string name;
        // The length counts the NUL: "vcxxB1C1" has 8 characters and length 9, so it fills bytes
        // 156 to 164 and byte 164 must be 0. In a 188-byte body the length can be at most 32. When
        // a check fails the name stays empty and is treated as unknown.
        if (len >= 1 && kvsim::kOffBindName + len <= a.bytes.size() && a.bytes[kvsim::kOffBindName + len - 1] == 0)
            name.assign(reinterpret_cast<const char *>(a.bytes.data() + kvsim::kOffBindName));
        std::lock_guard lk(mu);
        auto it = names.find(name);
        // The name was read up to its first NUL, so a NUL inside the stated length makes it
        // shorter than len - 1 and it is refused.
        if (name.empty() || name.size() != len - 1 || it == names.end()) {
            kvsim::put_u16le(a.bytes, kvsim::kOffErrcode, kvsim::KVSIM_ERR_NODEV);
        } else {
            kvsim::put_u32le(a.bytes, kvsim::kOffBindHandle, it->second);
            kvsim::put_u16le(a.bytes, kvsim::kOffErrcode, 0);
        }
        return a;
    }

    // Takes one message through the rules. The match, the history entry and the queueing happen
    // under one lock; a matching rule then runs after the lock is released.
    void on_message(kvsim::Msg &&m) {
        Message msg;
        static_cast<kvsim::Msg &>(msg) = std::move(m);
        msg.conn = msg.stream;
        Responder r;
        {
            std::lock_guard lk(mu);
            // Rules are appended, so walking backwards lets a newer rule override an older one.
            // The responder is copied out because a once rule is erased before it runs.
            for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
                if (it->m.matches(msg)) {
                    r = it->r;
                    // A reverse iterator's base() is one element further on, so next(it).base()
                    // names the matched rule itself. The erase invalidates iterators, which is
                    // harmless only because the loop ends right after.
                    if (it->once)
                        rules.erase(std::next(it).base());
                    break;
                }
            }
            msg.by_rule = static_cast<bool>(r);
            // Recorded before the answer goes out, so a test that has seen the reply also finds
            // the message in history().
            hist.push_back(msg);
            if (!r) {
                inbox.push_back(msg);
                cv.notify_all();
                return;
            }
        }
        // The lock is free here, so a rule may call methods that take it, such as send() or
        // history().
        std::vector<Out> outs;
        // An exception that left the thread's function would end the process. It becomes a
        // recorded problem instead, and the client gets no answer from this rule.
        try {
            outs = r(msg);
        } catch (const std::exception &e) {
            std::lock_guard lk(mu);
            problems.push_back(std::string("a rule threw: ") + e.what());
            return;
        }
        // Answers go out in list order, and one that fails does not hold back the rest.
        for (const auto &o : outs)
            if (!server->send(msg.stream, o.ctl, o.data, o.flags)) {
                std::lock_guard lk(mu);
                problems.push_back("a rule's answer could not be sent to conn " + std::to_string(msg.conn));
            }
    }

    // Follows the same path as on_message, with the defaults as a last step before the inbox. An
    // ioctl that lands in the inbox keeps its client waiting, and stream and seq are what a later
    // answer needs to find it.
    void on_ioctl(kvsim::Ioctl &&io0, uint32_t seq) {
        Ioctl io;
        static_cast<kvsim::Ioctl &>(io) = std::move(io0);
        io.conn = io.stream;
        io.seq = seq;
        IoctlResponder r;
        bool deflt = false;
        {
            std::lock_guard lk(mu);
            for (auto it = irules.rbegin(); it != irules.rend(); ++it) {
                // A push carries no command to compare, so any push rule takes any push; a rule
                // for I_STR must match the command too.
                if (it->request == io.request && (it->request == kPushRequest || it->cmd == io.cmd)) {
                    r = it->r;
                    if (it->once)
                        irules.erase(std::next(it).base());
                    break;
                }
            }
            // A rule always comes before the default. Any other ioctl without a rule, such as an
            // I_STR with a command other than the bind, goes to the inbox.
            deflt = !r && (io.request == kPushRequest || (io.request == kStrRequest && io.cmd == kvsim::kIoctlBind));
            io.by_rule = r || deflt;
            ihist.push_back(io);
            if (!io.by_rule) {
                ioctl_inbox.push_back(io);
                cv.notify_all();
                return;
            }
        }
        IoctlAnswer a = r ? r(io) : default_ioctl(io);
        server->answer(io.stream, seq, a);
    }

    void run() {
        while (!stop.load())
            server->poll_once(50);
    }
};

// The steps depend on each other: the folder, the environment, the server, then the thread. On a
// failure the constructor reports it and returns early, so the server may be null or the thread
// never started, and the other methods check for that.
FakeDriver::FakeDriver(std::vector<std::string> nodes) : impl_(std::make_unique<Impl>()) {
    Impl &d = *impl_;
    d.dir = root::make();
    if (d.dir.empty()) {
        ADD_FAILURE() << "kvfake: cannot make a temporary folder";
        return;
    }
    // The old value is copied before setenv, which may invalidate the pointer from getenv. Fakes
    // that overlap must be destroyed in reverse order, since the second saves the first one's
    // folder as its old value.
    if (const char *old = std::getenv("KVRN_DEVROOT")) {
        d.had_env = true;
        d.old_env = old;
    }
    ::setenv("KVRN_DEVROOT", d.dir.c_str(), 1);
    // The callbacks hold a reference to the Impl, which lives on the heap and keeps its address
    // until the thread has been joined.
    kvsim::Server::Callbacks cb;
    cb.on_message = [&d](kvsim::Msg &&m) { d.on_message(std::move(m)); };
    cb.on_ioctl = [&d](kvsim::Ioctl &&io, uint32_t seq) { d.on_ioctl(std::move(io), seq); };
    cb.on_open = [&d](kvsim::StreamId s, const std::string &) {
        std::lock_guard lk(d.mu);
        d.open.insert(s);
        d.newest = s;
        d.cv.notify_all();
    };
    cb.on_close = [&d](kvsim::StreamId s) {
        std::lock_guard lk(d.mu);
        d.open.erase(s);
        ++d.closed;
        d.cv.notify_all();
    };
    cb.on_bad = [&d](const std::string &what) {
        std::lock_guard lk(d.mu);
        d.problems.push_back("malformed input: " + what);
    };
    d.server = std::make_unique<kvsim::Server>(d.dir, std::move(nodes), std::move(cb));
    std::string err;
    if (!d.server->start(&err)) {
        ADD_FAILURE() << "kvfake: " << err;
        return;
    }
    d.th = std::thread([&d] { d.run(); });
}

FakeDriver::~FakeDriver() {
    Impl &d = *impl_;
    // Set before the wake, so that the loop sees it once poll_once returns.
    d.stop.store(true);
    if (d.server)
        d.server->wake();
    if (d.th.joinable())
        d.th.join();
    // After the join nothing new can arrive, and before stop() the server can still answer the
    // ioctls left waiting.
    expect_idle();
    if (d.server)
        d.server->stop();
    // An empty folder name means the constructor returned before it touched the environment, so
    // there is nothing to restore.
    if (!d.dir.empty()) {
        root::drop(d.dir);
        if (d.had_env)
            ::setenv("KVRN_DEVROOT", d.old_env.c_str(), 1);
        else
            ::unsetenv("KVRN_DEVROOT");
    }
}

const std::string &FakeDriver::devroot() const { return impl_->dir; }

void FakeDriver::bind_names(std::map<std::string, uint32_t> names) {
    std::lock_guard lk(impl_->mu);
    impl_->names = std::move(names);
}

// Ids come from one counter shared with the ioctl rules, so an id names one rule across both
// lists.
int FakeDriver::on_message(Match m, Responder r, bool once) {
    std::lock_guard lk(impl_->mu);
    int id = impl_->next_id++;
    impl_->rules.push_back({id, std::move(m), std::move(r), once});
    return id;
}

int FakeDriver::answer(Match m) {
    return on_message(std::move(m), [](const Message &msg) { return std::vector<Out>{reply(msg)}; });
}

// The answer is captured by value, so the caller's object may go away while the rule stays.
int FakeDriver::on_message(Match m, Out fixed, bool once) {
    return on_message(
        std::move(m), [fixed](const Message &) { return std::vector<Out>{fixed}; }, once);
}

int FakeDriver::on_ioctl(int cmd, IoctlResponder r, bool once) {
    std::lock_guard lk(impl_->mu);
    int id = impl_->next_id++;
    impl_->irules.push_back({id, kStrRequest, cmd, std::move(r), once});
    return id;
}

int FakeDriver::on_push(IoctlResponder r) {
    std::lock_guard lk(impl_->mu);
    int id = impl_->next_id++;
    impl_->irules.push_back({id, kPushRequest, 0, std::move(r), false});
    return id;
}

// An id that is not found changes nothing. A responder already copied out for a message in
// progress still finishes.
void FakeDriver::remove_rule(int id) {
    std::lock_guard lk(impl_->mu);
    std::erase_if(impl_->rules, [id](const Impl::Rule &r) { return r.id == id; });
    std::erase_if(impl_->irules, [id](const Impl::IRule &r) { return r.id == id; });
}

// The predicate is checked before waiting, so a message already queued is returned at once, even
// with a time-out of zero.
std::optional<Message> FakeDriver::next_message(std::chrono::milliseconds timeout) {
    std::unique_lock lk(impl_->mu);
    if (!impl_->cv.wait_for(lk, timeout, [this] { return !impl_->inbox.empty(); }))
        return std::nullopt;
    Message m = std::move(impl_->inbox.front());
    impl_->inbox.pop_front();
    return m;
}

std::optional<Message> FakeDriver::expect_message(std::chrono::milliseconds timeout) {
    auto m = next_message(timeout);
    if (!m)
        ADD_FAILURE() << "kvfake: no message arrived within " << timeout.count() << " ms";
    return m;
}

std::optional<Ioctl> FakeDriver::next_ioctl(std::chrono::milliseconds timeout) {
    std::unique_lock lk(impl_->mu);
    if (!impl_->cv.wait_for(lk, timeout, [this] { return !impl_->ioctl_inbox.empty(); }))
        return std::nullopt;
    Ioctl io = std::move(impl_->ioctl_inbox.front());
    impl_->ioctl_inbox.pop_front();
    return io;
}

void FakeDriver::answer_ioctl(const Ioctl &io, const IoctlAnswer &a) {
    if (impl_->server)
        impl_->server->answer(io.stream, io.seq, a);
}

// Returns a copy made under the lock, so the test can walk it while the fake's thread goes on
// adding.
std::vector<Message> FakeDriver::history() const {
    std::lock_guard lk(impl_->mu);
    return impl_->hist;
}

std::vector<Ioctl> FakeDriver::ioctl_history() const {
    std::lock_guard lk(impl_->mu);
    return impl_->ihist;
}

// With conn 0 and no stream opened yet the target stays 0 and the result is false. The lock covers
// only the lookup, not the send.
bool FakeDriver::send(int conn, const Out &o) {
    int target = conn;
    if (target == 0) {
        std::lock_guard lk(impl_->mu);
        target = impl_->newest;
    }
    return impl_->server && target && impl_->server->send(target, o.ctl, o.data, o.flags);
}

int FakeDriver::connections() const {
    std::lock_guard lk(impl_->mu);
    return static_cast<int>(impl_->open.size());
}

// Waits for equality, not for at least n: with three open, n = 2 waits until one closes.
bool FakeDriver::wait_connections(int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(impl_->mu);
    return impl_->cv.wait_for(lk, timeout, [&] { return static_cast<int>(impl_->open.size()) == n; });
}

int FakeDriver::closed() const {
    std::lock_guard lk(impl_->mu);
    return impl_->closed;
}

// Swaps the queues out under the lock and reports from the local copies, so a second call reports
// only what came in between.
void FakeDriver::expect_idle() {
    std::deque<Message> msgs;
    std::deque<Ioctl> ios;
    std::vector<std::string> probs;
    {
        std::lock_guard lk(impl_->mu);
        msgs.swap(impl_->inbox);
        ios.swap(impl_->ioctl_inbox);
        probs.swap(impl_->problems);
    }
    for (const auto &m : msgs)
        ADD_FAILURE() << "kvfake: unexpected message, neither read nor taken by a rule: " << describe(m);
    for (const auto &io : ios) {
        ADD_FAILURE() << "kvfake: unexpected ioctl, neither read nor taken by a rule: conn " << io.conn << " cmd 0x"
                      << std::hex << io.cmd << std::dec << " (" << io.bytes.size() << " bytes)";
        // Let the waiting client go instead of leaving it to its time-out.
        if (impl_->server)
            impl_->server->answer(io.stream, io.seq, IoctlAnswer{-1, EIO, {}});
    }
    for (const auto &p : probs)
        ADD_FAILURE() << "kvfake: " << p;
}

// Recorded problems and both histories stay, so expect_idle() still reports the problems. Waiting
// ioctls are answered with EIO before they are dropped, as nobody could answer them later.
void FakeDriver::discard() {
    std::lock_guard lk(impl_->mu);
    impl_->inbox.clear();
    for (const auto &io : impl_->ioctl_inbox)
        if (impl_->server)
            impl_->server->answer(io.stream, io.seq, IoctlAnswer{-1, EIO, {}});
    impl_->ioctl_inbox.clear();
}

}  // namespace kvfake

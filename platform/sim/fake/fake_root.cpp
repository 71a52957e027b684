// Temporary roots of the fake driver. The name carries the process id, so a
// root whose process is gone can be told from one in use: each new root first
// removes those of ended processes of this user. An exit handler removes the
// roots still held when the process exits (a fake leaked, exit() inside a
// test); a forked child never removes the roots of its parent.
#include "fake_root.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kvfake::root {
namespace {

constexpr const char *kFolder = "/tmp";
constexpr const char *kPrefix = "kvfake-";

struct Held {
    std::string dir;
    pid_t owner;
};

// Never destroyed: the exit handler reads them after static destruction began.
std::mutex &g_mu = *new std::mutex;
std::vector<Held> &g_held = *new std::vector<Held>;

void remove_tree(const std::string &dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void at_exit() {
    std::lock_guard lk(g_mu);
    pid_t me = ::getpid();
    for (const Held &h : g_held)
        if (h.owner == me)
            remove_tree(h.dir);
    g_held.clear();
}

// The process id in "kvfake-<pid>-XXXXXX", or 0 when the name has another form.
pid_t owner_of(const std::string &name) {
    std::string prefix(kPrefix);
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9)
        return 0;
    pid_t pid = 0;
    for (size_t i = prefix.size(); i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the roots of this user whose process has ended.
void remove_stale() {
    std::error_code ec;
    pid_t me = ::getpid();
    uid_t uid = ::geteuid();
    for (const auto &e : std::filesystem::directory_iterator(kFolder, ec)) {
        std::string name = e.path().filename().string();
        pid_t pid = owner_of(name);
        if (pid <= 0 || pid == me || process_alive(pid))
            continue;
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
            continue;
        remove_tree(e.path().string());
    }
}

}  // namespace

std::string make() {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(at_exit); });
    remove_stale();
    std::string tmpl = std::string(kFolder) + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return {};
    std::string dir = buf.data();
    std::lock_guard lk(g_mu);
    g_held.push_back({dir, ::getpid()});
    return dir;
}

void drop(const std::string &dir) {
    remove_tree(dir);
    std::lock_guard lk(g_mu);
    std::erase_if(g_held, [&](const Held &h) { return h.dir == dir; });
}

}  // namespace kvfake::root

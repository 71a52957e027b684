// Clients: devices registered under a module, keyed by (module, descriptor),
// with the device name shown in the trace file's lines. A test can make every
// registration and unregistration fail.
#include "tlg_internal.h"

#include <map>
#include <mutex>
#include <utility>

namespace tlg {
namespace {

struct Clients {
    std::mutex lock;
    std::map<std::pair<TLG_HANDLE, int>, std::string> by_key;
};

Clients &clients() {
    static Clients *c = new Clients;  // never destroyed: closes may come during exit
    return *c;
}

std::atomic<bool> g_fail_registration{false};

}  // namespace

std::string client_name(TLG_HANDLE module, int dev) {
    Clients &c = clients();
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.by_key.find({module, dev});
    return it == c.by_key.end() ? std::string() : it->second;
}

}  // namespace tlg

// A descriptor registered again (reused after a close whose unregistration was
// lost) takes the new name.
extern "C" int TlgRegisterClient(TLG_HANDLE module, int dev, const char *devname) {
    if (tlg::g_fail_registration.load(std::memory_order_relaxed))
        return 1;
    if (!tlg::issued(tlg::Kind::Module, module))
        return 1;
    try {
        tlg::Clients &c = tlg::clients();
        std::lock_guard<std::mutex> g(c.lock);
        c.by_key[{module, dev}] = devname ? devname : "";
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int TlgUnRegisterClient(TLG_HANDLE module, int dev) {
    if (tlg::g_fail_registration.load(std::memory_order_relaxed))
        return 1;
    tlg::Clients &c = tlg::clients();
    std::lock_guard<std::mutex> g(c.lock);
    return c.by_key.erase({module, dev}) == 1 ? 0 : 1;
}

extern "C" void TlgTestFailRegistration(int on) { tlg::g_fail_registration.store(on != 0, std::memory_order_relaxed); }

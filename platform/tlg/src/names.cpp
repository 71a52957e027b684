// Module and label handles: each distinct name gets the next small number of
// its kind, starting at 1 (0 is never issued, so a handle left at 0 by a caller
// that never asked shows as unknown). Names are never forgotten, so a handle
// stays valid for the life of the process.
#include "tlg_internal.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace tlg {
namespace {

struct Table {
    std::vector<std::string> names;  // handle h is names[h - 1]
    std::unordered_map<std::string, TLG_HANDLE> handles;
};

struct Names {
    std::mutex lock;
    Table modules;
    Table labels;
    Table &of(Kind k) { return k == Kind::Module ? modules : labels; }
};

Names &names() {
    static Names *n = new Names;  // never destroyed: traces may come during exit
    return *n;
}

}  // namespace

TLG_HANDLE handle_of(Kind kind, const char *name) {
    Names &n = names();
    std::lock_guard<std::mutex> g(n.lock);
    Table &t = n.of(kind);
    auto it = t.handles.find(name);
    if (it != t.handles.end())
        return it->second;
    t.names.emplace_back(name);
    TLG_HANDLE h = static_cast<TLG_HANDLE>(t.names.size());
    t.handles.emplace(name, h);
    return h;
}

std::string name_of(Kind kind, TLG_HANDLE handle) {
    Names &n = names();
    std::lock_guard<std::mutex> g(n.lock);
    Table &t = n.of(kind);
    if (handle == 0 || handle > t.names.size())
        return "#" + std::to_string(handle);
    return t.names[handle - 1];
}

bool issued(Kind kind, TLG_HANDLE handle) {
    Names &n = names();
    std::lock_guard<std::mutex> g(n.lock);
    return handle != 0 && handle <= n.of(kind).names.size();
}

}  // namespace tlg

extern "C" int TlgGetModuleHandle(const char *module, TLG_HANDLE *handle) {
    if (module == nullptr || handle == nullptr)
        return 1;
    try {
        *handle = tlg::handle_of(tlg::Kind::Module, module);
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int TlgGetLabelHandle(const char *label, TLG_HANDLE *handle) {
    if (label == nullptr || handle == nullptr)
        return 1;
    try {
        *handle = tlg::handle_of(tlg::Kind::Label, label);
        return 0;
    } catch (...) {
        return 1;
    }
}

// Binding of the second-generation trunk library libtkiqn5.so: loaded by the
// first trunk open that finds it, its entries bound into qn5func by name.
// An entry is taken only when it lies in the loaded library itself; a name
// the library lacks, found instead in a library it links (libtki among
// them, whose own dispatcher would then call itself), gets the slot's
// typed default.
#include <dlfcn.h>
#include <link.h>
#include <mutex>

#include "taglist.h"

extern "C" {
// All slots are null until qn5tk_libinit fills them, so the table may be used only once
// QN5TkiHandle is seen set.
TK_FUNCTBL qn5func;
void *QN5TkiHandle;
int (*Qn5tk_QueryDevice)(char *name);
void (*qn5tk_SetLastErr)(int devh, int err);
}

namespace {
std::mutex g_load_lock;
}  // namespace

namespace tki {

// Looks a name up and keeps it only if the handle's own library defines it. dlsym on a handle also
// searches the libraries it depends on, so a found symbol alone proves nothing about its owner.
void *own_symbol(void *handle, const char *name) {
    void *sym = dlsym(handle, name);
    if (!sym)
        return nullptr;
    struct link_map *lm = nullptr;
    Dl_info info{};
    // If either lookup fails the owner is unknown, and the name is treated as lacking.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm || dladdr(sym, &info) == 0)
        return nullptr;
    // Compares the load address of the handle's library with the base of the object holding the
    // symbol. They match for a shared object linked at address 0, the usual case.
    return reinterpret_cast<void *>(lm->l_addr) == info.dli_fbase ? sym : nullptr;
}

}  // namespace tki

namespace {

// Writes the slot on both paths, so none is left null.
template <typename F> void bind(void *handle, const char *name, F &slot, F fallback) {
    void *sym = tki::own_symbol(handle, name);
    slot = sym ? reinterpret_cast<F>(sym) : fallback;
}

}  // namespace

// Attribute entries are exported with an extra prefix, so "tk_ATTK_BDMODE" fills the slot
// ATTK_BDMODE; the tk_ calls use the same name on both sides. The result is always 0, even if each
// name fell back to its default.
extern "C" int qn5tk_libinit(void *handle) {
    TK_FUNCTBL &t = qn5func;
    bind(handle, "tk_ATTK_BDSGBIT", t.ATTK_BDSGBIT, qn5_notimpcp);
    bind(handle, "tk_ATTK_BDMODE", t.ATTK_BDMODE, qn5_notimpli);
    bind(handle, "tk_ATTK_DNLDVER", t.ATTK_DNLDVER, qn5_notimpli);
    bind(handle, "tk_ATTK_IDLEST", t.ATTK_IDLEST, qn5_notimpli);
    bind(handle, "tk_ATTK_ROMVER", t.ATTK_ROMVER, qn5_notimpli);
    bind(handle, "tk_ATTK_STATUS", t.ATTK_STATUS, qn5_notimpli);
    bind(handle, "tk_ATTK_TSMODE", t.ATTK_TSMODE, qn5_notimpli);
    bind(handle, "tk_ATTK_TSSGBIT", t.ATTK_TSSGBIT, qn5_notimpli);
    bind(handle, "tk_assignxmitslot", t.tk_assignxmitslot, qn5_notimpiscpus);
    bind(handle, "tk_close", t.tk_close, qn5_notimpi);
    bind(handle, "tk_dial", t.tk_dial, qn5_notimpicpi);
    bind(handle, "tk_getctinfo", t.tk_getctinfo, qn5_notimpictp);
    bind(handle, "tk_getevtmsk", t.tk_getevtmsk, qn5_notimpiiusp);
    bind(handle, "tk_getparm", t.tk_getparm, qn5_notimpiulvp);
    bind(handle, "tk_getxmitslot", t.tk_getxmitslot, qn5_notimpiscp);
    bind(handle, "tk_listen", t.tk_listen, qn5_notimpiscp);
    bind(handle, "tk_mtfcn", t.tk_mtfcn, qn5_notimpiuci);
    bind(handle, "tk_open", t.tk_open, qn5_notimpcpi);
    bind(handle, "tk_rundiag", t.tk_rundiag, qn5_notimpiicp);
    bind(handle, "tk_setalrm", t.tk_setalrm, qn5_notimpiui);
    bind(handle, "tk_setevtmsk", t.tk_setevtmsk, qn5_notimpiiusi);
    bind(handle, "tk_setidle", t.tk_setidle, qn5_notimpiui);
    bind(handle, "tk_setparm", t.tk_setparm, qn5_notimpiulvp);
    bind(handle, "tk_setsigmod", t.tk_setsigmod, qn5_notimpiui);
    bind(handle, "tk_settssig", t.tk_settssig, qn5_notimpiusi);
    bind(handle, "tk_settssigsim", t.tk_settssigsim, qn5_notimpius);
    bind(handle, "tk_strtdn", t.tk_strtdn, qn5_notimpi);
    bind(handle, "tk_tstcom", t.tk_tstcom, qn5_notimpii);
    bind(handle, "tk_tstdat", t.tk_tstdat, qn5_notimpii);
    bind(handle, "tk_unassignxmitslot", t.tk_unassignxmitslot, qn5_notimpius);
    bind(handle, "tk_unlisten", t.tk_unlisten, qn5_notimpi);
    bind(handle, "tk_xmitalrm", t.tk_xmitalrm, qn5_notimpibui);
    bind(handle, "tk_xmittone", t.tk_xmittone, qn5_notimpiui);
    bind(handle, "tk_xmitwink", t.tk_xmitwink, qn5_notimpii);
    bind(handle, "tk_setexpsig", t.tk_setexpsig, qn5_notimpdtp);
    // Lives outside the table, since tk_open must ask it before any family is chosen.
    bind(handle, "tk_QueryDevice", Qn5tk_QueryDevice, qn5_notimpicp);
    bind(handle, "tk_set_lasterr", qn5tk_SetLastErr, qn5_notimpvii);
    bind(handle, "tk_sendevt", t.tk_sendevt, qn5_notimpiulvpsus);
    return 0;
}

namespace tki {

// Runs on each tk_open. Once loaded it returns at once; after a failed dlopen the handle stays
// null, so the next open tries again.
void qn5_load() {
    std::lock_guard<std::mutex> g(g_load_lock);
    if (QN5TkiHandle)
        return;
    // RTLD_NOW makes an unresolved function fail the load here rather than at a later call;
    // RTLD_GLOBAL offers the library's symbols to libraries loaded afterwards.
    void *h = dlopen("libtkiqn5.so", RTLD_NOW | RTLD_GLOBAL);
    if (!h)
        return;
    qn5tk_libinit(h);
    // Stored last, with release order: tk_open reads the handle with acquire and no lock, so a
    // non-null value guarantees that it sees the bound slots.
    __atomic_store_n(&QN5TkiHandle, h, __ATOMIC_RELEASE);
}

}  // namespace tki

// Device registry: descriptors, deposits under keys, set-error functions and
// attribute functions. Read-mostly (every library call claims a deposit), so
// it has its own reader-writer lock apart from the event queues.
#include "runtime.h"

#include <mutex>
#include <shared_mutex>

using namespace kql;

namespace {

// Finds a device by its descriptor and runs a small function on its record while dev_mu is held,
// exclusively for changes and shared for reads. An unknown descriptor sets E_BADDEV and gives the
// caller's fail value. Attribute functions are copied out under the lock and called after its
// release. A descriptor works from _kq_regdev until _kq_deregdev erases the record.
template <typename F> auto with_device(int dev, F f, decltype(f(std::declval<Device &>())) fail) {
    Runtime &r = rt();
    std::unique_lock<std::shared_mutex> lk(r.dev_mu);
    auto it = r.devices.find(dev);
    if (it == r.devices.end()) {
        set_err(E_BADDEV);
        return fail;
    }
    return f(it->second);
}

// The const record keeps f from changing what other readers see at the same time. As in
// with_device, f must not come back to the registry, because the lock is not recursive.
template <typename F> auto read_device(int dev, F f, decltype(f(std::declval<const Device &>())) fail) {
    Runtime &r = rt();
    std::shared_lock<std::shared_mutex> lk(r.dev_mu);
    auto it = r.devices.find(dev);
    if (it == r.devices.end()) {
        set_err(E_BADDEV);
        return fail;
    }
    return f(it->second);
}

// The index is not checked here; callers pass the KQ_ATTR_ constants, which lie below KQ_MAX_ATTR.
KQ_ATTRFN attr_of(int dev, int index) {
    return read_device(
        dev, [index](const Device &d) { return d.attr[index]; }, KQ_ATTRFN{nullptr});
}

long attr_long(int dev, int index) {
    KQ_ATTRFN fn = attr_of(dev, index);
    if (!fn)
        return AT_FAILURE;
    // No lock is held here, so the function may itself claim or deposit on the device. The cast
    // must match the signature it was registered with.
    return reinterpret_cast<long (*)(int)>(fn)(dev);
}

// Failure is a null pointer here, not AT_FAILUREP.
char *attr_text(int dev, int index) {
    KQ_ATTRFN fn = attr_of(dev, index);
    if (!fn)
        return nullptr;
    return reinterpret_cast<char *(*)(int)>(fn)(dev);
}

}  // namespace

namespace kql {

// Does its own lookup instead of using read_device, so an unknown device leaves the thread's last
// error untouched.
KQ_SETERR seterr_of(int dev) {
    Runtime &r = rt();
    std::shared_lock<std::shared_mutex> lk(r.dev_mu);
    auto it = r.devices.find(dev);
    return it == r.devices.end() ? nullptr : it->second.seterr;
}

}  // namespace kql

// The handle is not compared with those of other devices: registering one handle twice gives two
// independent descriptors.
extern "C" int _kq_regdev(int handle) {
    int id = new_id();
    if (id < 0) {
        set_err(E_SYSTEM);
        return -1;
    }
    Runtime &r = rt();
    try {
        std::unique_lock<std::shared_mutex> lk(r.dev_mu);
        // Indexing creates the record, and the allocation may throw; the catch turns that into -1
        // so that no exception reaches a C caller.
        Device &d = r.devices[id];
        d.handle = handle;
    } catch (...) {
        set_err(E_NOMEM);
        return -1;
    }
    set_err(E_NONE);
    return id;
}

extern "C" int _kq_deregdev(int dev) {
    Runtime &r = rt();
    std::unique_lock<std::shared_mutex> lk(r.dev_mu);
    // Deposits, the set-error function and attributes go with the record, so a later claim fails
    // with E_BADDEV.
    if (r.devices.erase(dev) == 0) {
        set_err(E_BADDEV);
        return -1;
    }
    return 0;
}

extern "C" int kq_claimdev(int dev) {
    return read_device(
        dev, [](const Device &d) { return d.handle; }, -1);
}

extern "C" int _kq_deposit(int dev, long key, void *ptr) {
    return with_device(
        dev,
        [&](Device &d) {
            try {
                // A second deposit under the same key replaces the pointer; the old one is not
                // freed here.
                d.deposits[key] = ptr;
            } catch (...) {
                set_err(E_NOMEM);
                return -1;
            }
            return 0;
        },
        -1);
}

extern "C" int _kq_remove(int dev, long key) {
    return with_device(
        dev,
        [&](Device &d) {
            if (d.deposits.erase(key) == 0) {
                set_err(E_NOTFOUND);
                return -1;
            }
            return 0;
        },
        -1);
}

extern "C" void *_kq_claim(int dev, long key) {
    return read_device(
        dev,
        [&](const Device &d) -> void * {
            auto it = d.deposits.find(key);
            // Null can mean an unknown device, a missing key or a deposited null. Of these only
            // the unknown device sets an error.
            return it == d.deposits.end() ? nullptr : it->second;
        },
        static_cast<void *>(nullptr));
}

extern "C" int _kq_regseterr(int dev, KQ_SETERR fn) {
    return with_device(
        dev,
        [&](Device &d) {
            d.seterr = fn;
            return 0;
        },
        -1);
}

extern "C" int _kq_regattr(int dev, int index, KQ_ATTRFN fn) {
    // The index goes straight into the attr array, so it is checked before the device is looked
    // up.
    if (index < 0 || index >= KQ_MAX_ATTR) {
        set_err(E_BADARG);
        return -1;
    }
    return with_device(
        dev,
        [&](Device &d) {
            // Registering null clears the attribute: its reader then answers AT_FAILURE, or null
            // for a text.
            d.attr[index] = fn;
            return 0;
        },
        -1);
}

extern "C" long ATDV_LASTERR(int dev) { return attr_long(dev, KQ_ATTR_LASTERR); }

// Device 0 is never issued: its error text is the runtime's own last error.
extern "C" char *ATDV_ERRMSGP(int dev) {
    if (dev == 0)
        return const_cast<char *>(err_text(get_err()));
    return attr_text(dev, KQ_ATTR_ERRMSGP);
}

extern "C" char *ATDV_NAMEP(int dev) { return attr_text(dev, KQ_ATTR_NAMEP); }
extern "C" long ATDV_SUBDEVS(int dev) { return attr_long(dev, KQ_ATTR_SUBDEVS); }
extern "C" long ATDV_DRVVER(int dev) { return attr_long(dev, KQ_ATTR_DRVVER); }
extern "C" long ATDV_FEATURE(int dev) { return attr_long(dev, KQ_ATTR_FEATURE); }
extern "C" long ATDV_IRQNUM(int dev) { return attr_long(dev, KQ_ATTR_IRQNUM); }
extern "C" long ATDV_LIBVER(int dev) { return attr_long(dev, KQ_ATTR_LIBVER); }
extern "C" long ATDV_RAMADDR(int dev) { return attr_long(dev, KQ_ATTR_RAMADDR); }
extern "C" long ATDV_TECH(int dev) { return attr_long(dev, KQ_ATTR_TECH); }
extern "C" long ATDV_TYPE(int dev) { return attr_long(dev, KQ_ATTR_TYPE); }

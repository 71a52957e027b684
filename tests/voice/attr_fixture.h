// A first-generation voice device made by hand: registered with the event
// runtime under a driver handle, with a VC_EXTATTR deposited under key 1 and
// a device record in the device table, as the open leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "kql.h"
#include "vcxx_internal.h"

namespace vcqn5test {

struct HandDevice {
    unsigned handle;
    int dev = -1;
    VC_EXTATTR attr;
    VC_DEVSTRUCT rec;
    VC_HANDLE saved;

    explicit HandDevice(unsigned h) : handle(h) {
        std::memset(&attr, 0, sizeof attr);
        std::memset(&rec, 0, sizeof rec);
        dev = _kq_regdev(static_cast<int>(h));
        EXPECT_GT(dev, 0);
        EXPECT_EQ(_kq_deposit(dev, VC_KEY_EXTATTR, &attr), 0);
        rec.dv_handle = h;
        rec.dv_extattr = &attr;
        saved = vc_handle[h];
        vc_handle[h].vc_ddd = dev;
        vc_handle[h].vc_flags = VCH_BOUND;
        vc_handle[h].vc_devp = &rec;
    }
    ~HandDevice() {
        vc_handle[handle] = saved;
        _kq_remove(dev, VC_KEY_EXTATTR);
        _kq_deregdev(dev);
    }
    HandDevice(const HandDevice &) = delete;
    HandDevice &operator=(const HandDevice &) = delete;
};

// A descriptor known to the runtime without any voice record.
struct BareDevice {
    int dev;
    explicit BareDevice(unsigned h) : dev(_kq_regdev(static_cast<int>(h))) {}
    ~BareDevice() { _kq_deregdev(dev); }
};

}  // namespace vcqn5test

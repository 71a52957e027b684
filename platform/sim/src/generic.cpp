// The generic driver commands every device answers: the bind ioctl (0x1001),
// the module push ("knqp"), unbind (0x1002) and the open count (0x2005).
#include "kvsim_driver.h"

#include <cerrno>
#include <mutex>

namespace kvsim {

namespace {
// Registers the requests that hold for devices of any kind and passes them on to SimDriver. The
// rows go into the same registry as the boards' own and score 2 for their ident, so a row for one
// kind of board, scoring at least 4, takes precedence.
constexpr const char *kModule = "knqp";

// The cast is unchecked: the Driver handed to these rows must be a SimDriver.
SimDriver &sim(Driver &d) { return static_cast<SimDriver &>(d); }
}  // namespace

void register_generic_rows() {
    static std::once_flag once;
    // The registry is shared by the whole process, so a second driver's start would otherwise add
    // the rows again.
    std::call_once(once, [] {
        register_rows("driver",
                      {
                          {MT_DRVCMD, kIdUnbind, kAny, nullptr,
                           [](Driver &d, Device *dev, const Msg &m) { sim(d).unbind(dev, m); }},
                          {MT_DRVCMD, kIdOpenCount, kAny, nullptr,
                           [](Driver &d, Device *dev, const Msg &m) { sim(d).open_count(dev, m); }},
                      });
        register_ioctls("driver",
                        {
                            {kIoctlBind, [](Driver &d, const Ioctl &io) { return sim(d).bind(io); }},
                            {kAny,
                             [](Driver &, const Ioctl &io) {
                                 IoctlAnswer a;
                                 // Accepts the one module name with a default answer and refuses
                                 // others with EINVAL.
                                 if (io.module() != kModule) {
                                     a.result = -1;
                                     a.err = EINVAL;
                                 }
                                 return a;
                             },
                             "kvln", 0x5302 /* I_PUSH */},
                        });
    });
}

}  // namespace kvsim

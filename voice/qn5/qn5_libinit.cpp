// Binding of the second-generation voice library: every entry of Qn5VcxFunc
// is looked up by name in QN5VcxxLibHandle; a name found replaces the
// entry's default, a name missing keeps it. The library's own
// "InitToneManagers" runs once, right after. The loaders call this holding
// QN5Vcxx_dlopen_mutex, once per process, before any device is tagged.
#include <dlfcn.h>

#include "qn5_bind.h"

extern "C" int qn5vc_libinit(unsigned short flag) {
    VceTlgInit();
    vcx::linef(true, 0, vcx::Lbl::InEntry, "qn5vc_libinit() Enter");
    vcx::linef(true, 0, vcx::Lbl::InEntryArgs, "flag: %hu", flag);
    if (QN5VcxxLibHandle != nullptr) {
        for (int i = 0; i < QN5_NUM_ENTRIES; ++i) {
            void *sym = dlsym(QN5VcxxLibHandle, Qn5VcxFunc[i].name);
            if (sym != nullptr)
                Qn5VcxFunc[i].function = reinterpret_cast<QN5_FUNC>(sym);
        }
        void *init = dlsym(QN5VcxxLibHandle, "InitToneManagers");
        if (init != nullptr)
            (void)reinterpret_cast<int (*)(void)>(init)();
    }
    vcx::linef(true, 0, vcx::Lbl::InExitArgs, "flag: %hu", flag);
    vcx::linef(true, 0, vcx::Lbl::InExit, "qn5vc_libinit() Return 0");
    return 0;
}

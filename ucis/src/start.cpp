// The bootstrap is_Start and ucis_Stop: takes the core's table and library
// id, hands back the library table, registers the logical alarm source,
// installs the event hook and reads the adapter's configuration block.
#include <cstddef>
#include <cstring>

#include "adapter.h"
#include "objects.h"
#include "ucis_entries.h"

static_assert(offsetof(CCLibRecord, libid) == 35, "library id at byte 35");
static_assert(offsetof(CCLibRecord, core_functbl) == 75, "core table at byte 75");

using ucis::Label;
using ucis::trace;

extern "C" {

KVRN_API int is_Start(UCStartList *pStruct, CCLibRecord *pCCLIB) {
    ucis::trace_init();
    ucis::Guard entry(kvrn::Detailed{}, 0, 0, "is_Start", "pStruct=0x%lX,pCCLIB=0x%lX",
                      reinterpret_cast<unsigned long>(pStruct), reinterpret_cast<unsigned long>(pCCLIB));
    // The failures end on the entry line or their error line.
    if (!pCCLIB) {
        entry.no_exit();
        return entry.fail();
    }
    ucis::Globals &g = ucis::globals();
    g.core = pCCLIB->core_functbl;
    g.libid = pCCLIB->libid;
    pCCLIB->cclib_functbl = ucis::is_cclib_functbl;

    ucis::init_logical_aso();
    int r = ucis::core_call<int>(UCCORE_REGISTER_ASO, -1, &ucis::logical_aso(), &g.ams);
    if (r < 0) {
        trace(Label::Error, 0, 0, "is_Start", "uc_alarmdb_RegisterAlarmSourceObject failed");
        entry.no_exit();
        return entry.fail();
    }
    cc_WorkingUnderUC(ucis_ProcessUCEvent);
    ucis::init_object_templates();

    UCParmBlk *blk = nullptr;
    if (pStruct && pStruct->entries) {
        for (int i = 0; i < pStruct->count; ++i) {
            const UCStartEntry &e = pStruct->entries[i];
            if (e.name && std::strcmp(e.name, "UC_ISDN_LIB") == 0) {
                blk = e.parms;
                trace(Label::Info, 0, 0, "is_Start", "UC_ISDN_LIB pParmBlk=0x%lX",
                      reinterpret_cast<unsigned long>(blk));
            }
        }
    }
    ucis::fill_event_table(blk);
    return entry.ret(0, "return 0");
}

int ucis_Stop(void) {
    ucis::Guard g(kvrn::Detailed{}, 0, 0, "ucis_Stop", "%s", "");
    int r = ucis::core_call<int>(UCCORE_DEREGISTER_ASO, -1, ucis::logical_aso().id);
    if (r < 0) {
        trace(Label::Error, 0, 0, "ucis_Stop", "uc_alarmdb_DeregisterAlarmSourceObject failed");
        g.no_exit();
        return g.fail();
    }
    return g.ret(1, "return 1");
}

}  // extern "C"

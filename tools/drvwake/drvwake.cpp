// drvwake's run (see drvwake.h).
#include "drvwake.h"

#include "drvsteps.h"

#include <cstdio>
#include <cstdlib>

#include <kvbytes.h>

// Builds the module table, starts the driver with it and runs the start scripts in list order,
// once the driver has accepted the table. A bad count or a refused start ends the run before the
// first script.
int drvwake_main(int, char **argv) {
    const char *pname = argv[0];
    const char *mfile = drv_master_path();
    int count = 0;
    cf_mentry *list = drv_read_checked(pname, mfile, &count);
    if (!list)
        return -1;
    auto *table = static_cast<uint8_t *>(std::calloc(1, gn::kTableHead + static_cast<size_t>(count) * gn::kEntrySize));
    if (!table) {
        std::printf("%s: out of memory\n", pname);
        std::free(list);
        return -1;
    }
    // Must be set before cf_cntalldevs, which compares it with the module rows it finds and
    // refuses the table when they differ.
    kvrn::put_u32le(table + gn::kTableCount, static_cast<uint32_t>(count));
    int r = cf_cntalldevs(list, table, 1);
    if (r != 0) {
        std::printf("%s: ERROR:%d bad device count.\n", pname, r);
    } else if (gn_startgndrv(table) != 0) {
        std::printf("%s: ERROR:%d: cannot start Generic Driver\n", pname, gn_errno);
        r = -1;
    }
    // The table is not needed once the start request has returned, whatever its result; the list
    // still is, for the scripts.
    std::free(table);
    if (r != 0) {
        std::free(list);
        return -1;
    }
    for (const cf_mentry *row = list; row->file[0]; ++row)
        if (row->fflag)
            drv_run_script(pname, row->file, "startcmd");
    std::free(list);
    return 0;
}

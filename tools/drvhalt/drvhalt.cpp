// drvhalt's run (see drvhalt.h).
#include "drvhalt.h"

#include "drvsteps.h"

#include <cstdio>
#include <cstdlib>

// Walks the master list to its end mark, an empty file name, and then backwards through the rows;
// a driver that refuses to stop gives -1 although the scripts have already run.
int drvhalt_main(int, char **argv) {
    const char *pname = argv[0];
    const char *mfile = drv_master_path();
    int count = 0;
    cf_mentry *list = drv_read_checked(pname, mfile, &count);
    if (!list)
        return -1;
    size_t rows = 0;
    while (list[rows].file[0])
        ++rows;
    // The test lowers i before the body uses it, so 3 rows give 2, 1, 0 and an empty list gives
    // none.
    for (size_t i = rows; i-- > 0;)
        if (list[i].fflag)
            drv_run_script(pname, list[i].file, "stopcmd");
    std::free(list);
    if (gn_stopgndrv() != 0) {
        std::printf("%s: ERROR:%d: cannot stop Generic Driver\n", pname, gn_errno);
        return -1;
    }
    return 0;
}

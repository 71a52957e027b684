/* A C client of the shared library: the public header compiles as C and the
 * calls link from libcoffer.so. Answers 0, or the number of the failed step. */
#include <coffer.h>

#include <string.h>

int coffer_c_client(void) {
    char root[COFFER_NAME_SIZE];
    uint32_t root_id = 0, fam = 0, board = 0, got = 0;
    char name[30] = "CORVEL4SPAN";
    unsigned char info[2128];
    const char *version = 0;

    if (CofferOpenStorage(root, &root_id) != COFFER_OK || strcmp(root, "root") != 0 || root_id != 1)
        return 1;
    if (CofferCreateDataType("Family", 30, root) != COFFER_OK)
        return 2;
    if (CofferCreateDataType("Board", sizeof info, "Family") != COFFER_OK)
        return 3;
    if (CofferCreateInstance("Family", name, root, root_id, &fam) != COFFER_OK || fam != 1)
        return 4;
    memset(info, 0x5A, sizeof info);
    if (CofferCreateInstance("Board", info, "Family", fam, &board) != COFFER_OK || board != 1)
        return 5;
    if (CofferGetFirstInstance("Board", "Family", fam, &got) != COFFER_OK || got != board)
        return 6;
    if (CofferGetNextInstance(&got) != COFFER_ERR_NO_MORE)
        return 7;
    memset(info, 0, sizeof info);
    if (CofferGetDataValue("Board", board, 2120, 8, info) != COFFER_OK || info[0] != 0x5A)
        return 8;
    if (CofferGetDataValue("Board", board, 2120, 9, info) != COFFER_ERR_PARAM)
        return 9;
    if (CofferCloseStorage() != COFFER_OK || CofferGetVersion(&version) != COFFER_OK || !version)
        return 10;
    return 0;
}

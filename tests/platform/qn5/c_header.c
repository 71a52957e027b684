/* The journal reader used from C: compiled as C into the test program. */
#include "qn5_journal.h"

int qn5_c_header_count(void *handle) {
    struct qn5_journal j;
    if (qn5_journal_bind(handle, &j) != 0)
        return -1;
    return j.count();
}

// The include and exclude lists of board ids (options -I and -X, the
// DownloadOnly and SkipBoards keywords). A list holds 72 ids; a further id is
// refused, so the caller can report it instead of losing it.
#include "fp_board.h"

namespace {
uint16_t IncludedBoard[kMaxListedIds];
uint16_t ExcludedBoard[kMaxListedIds];
int included = 0;
int excluded = 0;

int add(uint16_t *list, int &count, uint16_t id) {
    if (count >= kMaxListedIds)
        return 1;
    list[count++] = id;
    return 0;
}

bool in(const uint16_t *list, int count, uint16_t id) {
    for (int i = 0; i < count; ++i)
        if (list[i] == id)
            return true;
    return false;
}

void show(const char *title, const uint16_t *list, int count) {
    if (count == 0)
        return;
    Logger("%s", title);
    for (int i = 0; i < count; ++i)
        Logger(" %x", list[i]);
}
}  // namespace

int AddToIncludeList(uint16_t id) { return add(IncludedBoard, included, id); }
int AddToExcludeList(uint16_t id) { return add(ExcludedBoard, excluded, id); }

int BoardExcluded(uint16_t id) {
    if (in(ExcludedBoard, excluded, id))
        return -1;
    if (included == 0)
        return 0;
    return in(IncludedBoard, included, id) ? 0 : -1;
}

void ListExcludedBoards() {
    show("\nExcluded Boards:", ExcludedBoard, excluded);
    show("\nIncluded Boards:", IncludedBoard, included);
}

void ResetBoardLists() { included = excluded = 0; }

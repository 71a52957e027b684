// The closing report: one line per installed board, the failures with their
// details, the count of installed boards; and the report of the boards into
// the store.
#include "fp_display.h"
#include "fp_flow.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
// The board of a base board's group that the report shows: the base board
// when it failed, else a failed daughterboard or second base board.
const BoardRecord *chosen_failure(const BoardRecord *base) {
    if (base->error_code != 0)
        return base;
    const BoardRecord *chosen = nullptr;
    if (base->daughterboard && base->daughterboard->error_code != 0)
        chosen = base->daughterboard;
    if (const BoardRecord *second = base->second_base_board) {
        if (second->error_code != 0)
            chosen = second;
        else if (second->daughterboard && second->daughterboard->error_code != 0)
            chosen = second->daughterboard;
    }
    return chosen;
}

void show_details(BoardRecord *b) {
    for (; b; b = b->second_base_board) {
        b->error_block[0] = b->error_code;
        switch (b->error_code) {
        case 1:
        case 22:
        case 25: DisplayFirmwareMsgFailure(b->error_block); break;
        case 2: DisplayAssert(b); break;
        case 3: DisplayKindlerError("\t\t   ", b->error_block); break;
        case 4:
        case 5: DisplayCCMMsgFailure(b->error_block); break;
        default: break;
        }
    }
}
}  // namespace

int ReportStatus() {
    BoardRecord *success[kMaxBoards + 1];
    BoardRecord *failure[kMaxBoards + 1];
    int ns = 0, nf = 0;
    for (BoardRecord *b = GetFirstBaseBoard(); b; b = GetNextBaseBoard()) {
        if (const BoardRecord *c = chosen_failure(b))
            failure[nf++] = const_cast<BoardRecord *>(c);
        else
            success[ns++] = b;
    }
    InsertionSort(success, ns);
    InsertionSort(failure, nf);
    Logger("\n\n");
    for (int i = 0; i < ns; ++i)
        DisplayDownloadSuccess(success[i]);
    bool any_failed = false;
    for (int i = 0; i < nf; ++i) {
        BoardRecord *b = failure[i];
        if (b->error_code == 0 || b->error_code == 255)
            continue;
        any_failed = true;
        DisplayFirmpushError(b);
        show_details(b);
    }
    if (ns)
        Logger("\n%d", ns);
    else
        Logger("\nNo");
    Logger(" Kelvarin Board%s Successfully Installed\n", ns == 1 ? "" : "s");
    return any_failed ? 1 : 0;
}

int AddPrivateInfoToCoffer() {
    int count = 0;
    for (BoardRecord *b = GetFirstBaseBoard(); b && count < 100; b = GetNextBaseBoard()) {
        char version[32];
        SetKelvarinVersionString(version, b->build, b->firmware_version);
        if (!b->description)
            b->description = "Not Available";
        CopyBoardReport2BoardConfigInfo(b, count, version);
        ++count;
    }
    return CreateStorageInstances(count);
}

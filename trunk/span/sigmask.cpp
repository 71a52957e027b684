// The one table of the signalling-event mask's application and board bits,
// used by both driver families.
#include "sigmask.h"

namespace {

struct MaskBit {
    unsigned app;
    unsigned board;
};
const MaskBit kMaskBits[] = {{0x0011, 0x001}, {0x0110, 0x002}, {0x0022, 0x004}, {0x0220, 0x008}, {0x1000, 0x010},
                             {0x0044, 0x100}, {0x0440, 0x200}, {0x0088, 0x400}, {0x0880, 0x800}};

}  // namespace

namespace tki {

unsigned short sig_to_board(unsigned app) {
    unsigned board = 0;
    for (const MaskBit &b : kMaskBits)
        if ((app & b.app) == b.app)
            board |= b.board;
    return static_cast<unsigned short>(board);
}

unsigned short sig_to_app(unsigned board) {
    unsigned app = 0;
    for (const MaskBit &b : kMaskBits)
        if (board & b.board)
            app |= b.app;
    return static_cast<unsigned short>(app);
}

}  // namespace tki

// The signalling-event mask of a time slot between the application's bits
// and the board's: each board bit stands for a pair of application bits.
#pragma once

namespace tki {

// The board bits whose application pairs are both set in app.
unsigned short sig_to_board(unsigned app);
// Both application bits of every pair whose board bit is set in board.
unsigned short sig_to_app(unsigned board);

}  // namespace tki

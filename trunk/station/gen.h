// The generation mark of second-generation station and conference devices.
#pragma once

namespace tki::gen {

// True when dev carries the mark (a pointer to a word 129 under key 129).
bool second(int dev);
// Deposits the mark for dev.
int mark(int dev);

}  // namespace tki::gen

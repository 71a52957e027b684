// Temporary roots of the fake driver (KVRN_DEVROOT of a FakeDriver's life).
#ifndef KVRN_SIM_FAKE_ROOT_H
#define KVRN_SIM_FAKE_ROOT_H

#include <string>

namespace kvfake::root {

// Makes a fresh root "/tmp/kvfake-<pid>-XXXXXX" and remembers it, so it is
// removed at process exit even when its fake never is destroyed. First removes
// the roots that processes of this user left behind when they ended without
// cleaning up (an abort, a signal). Empty when no folder could be made.
std::string make();

// Removes a root made by make() and forgets it.
void drop(const std::string &dir);

}  // namespace kvfake::root

#endif

// The C library has putmsg and getmsg of its own (stubs that fail with
// ENOSYS). A library that links libkvos must reach libkvos's calls even when
// the program does not link libkvos and the C library comes first in the
// search order.
#include <gtest/gtest.h>

#include <cerrno>

extern "C" int via_library_putmsg(int fd);
extern "C" int via_library_getmsg(int fd);

TEST(Binding, LibrariesReachTheNodeCallsNotTheCLibraryStubs) {
    // Descriptor 0 is no node: libkvos answers ENOSTR; the stubs ENOSYS.
    EXPECT_EQ(via_library_putmsg(0), ENOSTR);
    EXPECT_EQ(via_library_getmsg(0), ENOSTR);
}

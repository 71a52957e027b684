// The user I/O settings: what each setter refuses and keeps, and the
// process-wide set read back.
#include <gtest/gtest.h>

#include "vcxx_internal.h"

namespace {

int r1(int, char *, unsigned) { return 1; }
int w1(int, char *, unsigned) { return 1; }
long s1(int, long, int) { return 1; }
// Differs from r1 so that a refused set which had been stored in part would show when the set is
// read back.
int r2(int, char *, unsigned) { return 2; }
int palloc(int, char **, unsigned) { return 0; }
void pfree(int, char *) {}
int ralloc(int, char **, unsigned) { return 0; }
void rfree(int, char *, unsigned) {}

TEST(UserIo, ProcessWideSetNeedsAllThree) {
    ASSERT_EQ(vc_setuio(VC_UIO{r1, w1, s1}), 0);
    VC_UIO none[] = {{nullptr, w1, s1}, {r2, nullptr, s1}, {r2, w1, nullptr}};
    for (const VC_UIO &u : none)
        EXPECT_EQ(vc_setuio(u), -1);
    VC_UIO got{};
    ASSERT_EQ(vc_getuio(&got), 0);
    EXPECT_EQ(got.u_read, r1) << "a refused set changes nothing";
    EXPECT_EQ(got.u_write, w1);
    EXPECT_EQ(got.u_seek, s1);
    EXPECT_EQ(vc_getuio(nullptr), -1);
}

TEST(UserIo, DirectCallbacksByFlag) {
    // Bit 1 of the flags selects the play pair, and its allocation callback is required.
    VC_UIO_DIRECT no_alloc{1, nullptr, pfree, nullptr, nullptr};
    EXPECT_EQ(vc_setuio_direct(&no_alloc), -1);
    EXPECT_EQ(vc_setuio_direct(nullptr), -1);
    VC_UIO_DIRECT play{1, palloc, pfree, nullptr, nullptr};
    ASSERT_EQ(vc_setuio_direct(&play), 0);
    // Flags 3 asks for both sides. The play side is stored before the record pair is checked, so
    // unlike vc_setuio a refusal here can leave part of the set in place; of the incomplete record
    // pair, nothing is kept.
    VC_UIO_DIRECT half{3, palloc, pfree, ralloc, nullptr};
    EXPECT_EQ(vc_setuio_direct(&half), -1) << "the record pair needs both";
    EXPECT_EQ(vcuio_direct.uPlayBufferAlloc, palloc) << "what bit 1 stored stays";
    EXPECT_EQ(vcuio_direct.uRecordBufferAlloc, nullptr);
    // Flag 2 alone selects the record pair, so the null play callbacks are no reason to refuse.
    VC_UIO_DIRECT both{2, nullptr, nullptr, ralloc, rfree};
    ASSERT_EQ(vc_setuio_direct(&both), 0);
    EXPECT_EQ(vcuio_direct.uRecordBufferFree, rfree);
    EXPECT_EQ(vcuio_direct.uDirectFlags, 0u) << "the flags word is not stored";
    EXPECT_EQ(VcSetIOFunctions(&both), nullptr);
}

TEST(UserIo, DeviceSetNeedsAnOpenDevice) {
    // Both arguments are valid sets, which leaves the device number as the reason for the refusal.
    VC_UIO n{r1, w1, s1}, o{};
    EXPECT_EQ(vc_setdevuio(12345, &n, &o), -1);
}

}  // namespace

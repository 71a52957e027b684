// Conversion tables and the process's transfer-buffer set, without a driver.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "isolated.h"
#include "vcxx_internal.h"

namespace {

struct Conv {
    int in;
    int out;
};

TEST(ErrorConversion, DriverCodes) {
    // Several driver codes share one result, so a result can't be turned back into its code. 0,
    // 11, 99 and -1 give the same 7 as 18.
    const Conv rows[] = {{1, 6},  {3, 6},  {4, 6},  {5, 6},  {6, 6}, {7, 6},  {9, 6},  {10, 6},
                         {19, 6}, {20, 6}, {22, 6}, {23, 6}, {2, 3}, {26, 3}, {8, 2},  {17, 9},
                         {21, 9}, {24, 9}, {25, 9}, {18, 7}, {0, 7}, {99, 7}, {11, 7}, {-1, 7}};
    for (const Conv &r : rows)
        EXPECT_EQ(vc_conv_err(r.in), r.out) << r.in;
}

TEST(ErrorConversion, CallStatusCodes) {
    // 0, 1 and 33 convert to -1, the answer that tells a caller there is no event for the status.
    const Conv rows[] = {{2, DE_RINGS},   {3, DE_LCOFF}, {4, DE_SILOFF}, {5, DE_SILON}, {13, DE_LCON}, {14, DE_WINK},
                         {15, DE_RNGOFF}, {19, DE_VAD},  {32, DE_LCREV}, {1, -1},       {0, -1},       {33, -1}};
    for (const Conv &r : rows)
        EXPECT_EQ(vc_conv_evt(r.in), r.out) << r.in;
}

TEST(ErrorConversion, ToneStatus) {
    // 0 and 99 give 6, the result 17 and 19 give too, so 6 alone doesn't tell which status came
    // in.
    const Conv rows[] = {{1, 67},  {2, 68},  {16, 9},  {32, 9},  {17, 6},  {19, 6},  {18, 69}, {20, 70}, {21, 71},
                         {22, 72}, {23, 65}, {24, 66}, {25, 73}, {33, 79}, {34, 80}, {35, 81}, {0, 6},   {99, 6}};
    for (const Conv &r : rows)
        EXPECT_EQ(_vc_gtderr(r.in), r.out) << r.in;
}

TEST(ErrorConversion, SpeedAndVolumeStatus) {
    // The result depends on both numbers: status 1 gives 74 under sub 26 but 75 under sub 25.
    // Status 0 and 9 under sub 25 end in 6.
    struct Row {
        int sub, status, out;
    } rows[] = {{26, 1, 74}, {25, 1, 75}, {27, 2, 76}, {28, 3, 77}, {25, 4, 78}, {26, 11, 147}, {25, 0, 6}, {25, 9, 6}};
    for (const Row &r : rows)
        EXPECT_EQ(_vc_spdvolerr(r.sub, r.status), r.out) << r.sub << "/" << r.status;
}

TEST(ErrorConversion, SwitchingAndResourceReplies) {
    // Which byte decides depends on the command. For command 3 with sub 7 it is the count, where 0
    // gives 89 and 2 gives 2. For command 80 it is the line status read together with sub, so 14
    // gives 21 under sub 2 and 3 but 18 under sub 7.
    struct Row {
        unsigned char cmd, lstat, sub;
        unsigned short bcnt;
        int out;
    } rows[] = {
        {3, 0, 7, 0, 89},   {4, 0, 7, 1, 96},   {3, 0, 7, 2, 2},    {3, 0, 16, 0, 0},   {3, 81, 16, 0, 97},
        {80, 0, 2, 0, 0},   {80, 13, 2, 0, 19}, {80, 14, 2, 0, 21}, {80, 17, 2, 0, 20}, {80, 0, 3, 0, 0},
        {80, 14, 3, 0, 21}, {80, 17, 3, 0, 20}, {80, 5, 7, 0, 16},  {80, 6, 7, 0, 17},  {80, 14, 7, 0, 18},
        {80, 25, 3, 0, 2},  {9, 0, 0, 0, 2},    {1, 0, 0, 0, 2},
    };
    for (const Row &r : rows) {
        unsigned char reply[32] = {};
        reply[0] = r.cmd;
        reply[1] = r.lstat;
        // Only the low byte of the count is stored and byte 5 stays zero, so counts in the table
        // must stay below 256.
        reply[4] = static_cast<unsigned char>(r.bcnt);
        reply[6] = r.sub;
        EXPECT_EQ(_vc_sherr(reply), r.out) << int(r.cmd) << "/" << int(r.sub) << "/" << int(r.lstat);
    }
}

TEST(ErrorConversion, ErrorEventOfAMessage) {
    // The message type decides first how far the other bytes matter. Type 1 with command 0 gives
    // 137 and with command 5 gives 238, while type 6 with command 1 also depends on sub2: 22 gives
    // 137, 5 gives 238.
    struct Row {
        unsigned short type;
        unsigned char cmd, sub2;
        unsigned out;
    } rows[] = {
        {1, 0, 0, 137},  {1, 5, 0, 238},  {1, 26, 0, 137}, {1, 27, 0, 238}, {5, 1, 9, 137},  {7, 9, 0, 238},
        {2, 1, 22, 137}, {6, 1, 22, 137}, {6, 1, 5, 238},  {2, 1, 0, 137},  {2, 1, 27, 137}, {2, 27, 0, 137},
        {6, 5, 0, 238},  {2, 17, 1, 238}, {6, 19, 0, 137}, {3, 0, 0, 137},
    };
    for (const Row &r : rows) {
        unsigned char msg[204] = {};
        msg[8] = static_cast<unsigned char>(r.type);
        msg[164] = r.cmd;
        msg[170] = r.sub2;
        EXPECT_EQ(vcErrTyp(msg), r.out) << r.type << "/" << int(r.cmd) << "/" << int(r.sub2);
        // Both entry points must agree on the same message, so a change to one has to reach the
        // other.
        EXPECT_EQ(vc_error_type(msg), r.out);
    }
}

TEST(TransferBuffers, BadSetNumbersLeaveTheChoiceOpen) {
    // The set can be chosen once per process, so the body runs in a child. A choice made in the
    // shared process would leave the next test without a first choice to win.
    KVRN_IN_CHILD({
        for (int bad : {7, -1, 100}) {
            // Cleared on each round, or the EINVAL of the round before would satisfy the check.
            errno = 0;
            EXPECT_EQ(_vc_setxferbufsz(bad), -1);
            EXPECT_EQ(errno, EINVAL);
        }
        EXPECT_EQ(_vc_max_databuf_sz, 0u);
        EXPECT_EQ(_vc_setxferbufsz(4), 0);
        EXPECT_EQ(_vc_max_udata_sz, 2048u);
        EXPECT_EQ(_vc_max_databuf_sz, 2048u);
        EXPECT_EQ(_vc_playbuf_sz, 2048u);
        EXPECT_EQ(_vc_bulkprm_dflt, 4u);
        EXPECT_NE(vc_udata, nullptr);
        errno = 0;
        EXPECT_EQ(_vc_setxferbufsz(2), -1) << "the set is chosen once";
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(_vc_max_udata_sz, 2048u);
    });
}

TEST(TransferBuffers, ConcurrentFirstChoicesChooseOnce) {
    KVRN_IN_CHILD({
        std::atomic<int> won{0};
        std::vector<std::thread> ts;
        for (int i = 0; i < 8; ++i)
            ts.emplace_back([&won, i] {
                // The remainder keeps each request within 0 to 6, so no thread loses for a bad
                // number; threads 0 and 7 both ask for set 0. Which thread wins is open, so the
                // check below compares the size with whichever row was chosen.
                if (_vc_setxferbufsz(i % 7) == 0)
                    won++;
            });
        for (auto &t : ts)
            t.join();
        EXPECT_EQ(won.load(), 1);
        EXPECT_EQ(_vc_max_udata_sz, _vc_xfrbuf_data[_vc_bulkprm_dflt][0]);
    });
}

TEST(TransferBuffers, BulkWordsOfEveryRow) {
    const unsigned want[7][5] = {
        {0x40002000, 0x10000800, 0x80008000, 0x10001000, 0x10001000},
        {0x40002000, 0x20000800, 0x80008000, 0x10001000, 0x10001000},
        {0x00000000, 0x40000000, 0x80008000, 0x00001000, 0x10001000},
        {0x40002000, 0x80000800, 0x80008000, 0x10004000, 0x20002000},
        {0x40000000, 0x08000800, 0x80008000, 0x08000800, 0x08000000},
        {0x40000000, 0x04000400, 0x80008000, 0x04000400, 0x04000000},
        {0x40000000, 0x06000600, 0x80008000, 0x06000600, 0x06000000},
    };
    const unsigned sizes[7] = {4096, 8192, 16384, 32768, 2048, 1024, 1536};
    for (int row = 0; row < 7; ++row) {
        unsigned w[8];
        // The array starts uninitialised, so the zero check on words 5 to 7 shows that the copy
        // writes all eight words and not just the five of the table.
        _vc_cp_blkprms(w, row);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(w[i], want[row][i]) << row << "/" << i;
        for (int i = 5; i < 8; ++i)
            EXPECT_EQ(w[i], 0u);
        // The three sizes of a row are equal: row 4 holds 2048 three times, the value the first
        // transfer-buffer test sees after choosing set 4.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(_vc_xfrbuf_data[row][i], sizes[row]);
    }
}

}  // namespace

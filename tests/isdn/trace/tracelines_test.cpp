// The entry, exit and error lines of the ISDN entry points, held to a fixed
// listing: each call fails on a line device or call reference that is not
// open, and the errno it leaves is listed after its lines.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "isdnlib.h"
#include "trace_capture.h"

namespace {

// Makes five device calls on each of three device numbers, four call-reference calls on each of
// two references and one open without a name, gathering the trace output of them all in one
// TraceListing. The gathered lines are compared with the expected list once, at the end, so the
// order of the calls and the order of the blocks in the list must agree. Adding, removing or
// moving a call therefore means editing the list at the same place.
TEST(IsdnTraceLines, EntryExitAndErrorLinesOfFailingCalls) {
    kvrn::test::TraceListing list;
    // Return values are dropped here. Where a call traces its exit, the text "return i_ret=-1"
    // checks the result; the call-reference calls have no exit line, so their failure shows in the
    // error line and errno alone.
    auto add = [&](const std::function<void()> &call) { list.add(call); };
    // cc_WaitCall traces the address of this variable, which can differ from run to run, so the
    // expected lines carry 0x<addr> in its place.
    CRN crn = 0;
    unsigned crv = 0;
    // Device 0 takes other paths than -1 and 7. cc_Restart stops at "hand == -1" with errno 22
    // instead of at "ifc_id == -1" with errno 0, and tk_close() returns without entering
    // ntk_close(). The second field of a library's line is 7 for device 7 but -1 for both -1 and
    // 0.
    for (int dev : {-1, 0, 7}) {
        // The timeslot check fails first on all three devices, so errno stays 0. EV_ASYNC is what
        // appears as mode=0x8000.
        add([&] { cc_WaitCall(dev, &crn, nullptr, 0, EV_ASYNC); });
        add([&] { cc_Restart(dev, EV_ASYNC); });
        // This call traces no error line: the entry is followed directly by the exit with -1.
        add([&] { cc_CauseValue(dev); });
        // The null attribute pointer is reported for device 0 only. For -1 and 7 the missing
        // device entry (ldp == NULL) is found first, which pins the order of the two checks.
        add([&] { cc_GetUsrAttr(dev, nullptr); });
        // Closing nests the lines of the lower library between the entry and exit of cc_Close().
        // The two TlgUnRegisterClient() lines name no library and show -1 in the second field even
        // for device 7.
        add([&] { cc_Close(dev); });
    }
    // These calls fail while the reference is being turned into a line device, before any entry
    // line is traced. Each leaves one is_CRN2LineDev() line and errno 22, and the second value of
    // that line is the reference itself, 0x0 or 0x1234.
    for (CRN c : {CRN(0), CRN(0x1234)}) {
        add([&] { cc_DropCall(c, 16, EV_ASYNC); });
        add([&] { cc_ReleaseCall(c); });
        add([&] { cc_GetNetCRV(c, &crv); });
        // The null result pointer gives the same lines as the valid one above, because the unknown
        // reference is refused before the pointer matters.
        add([&] { cc_GetNetCRV(c, nullptr); });
    }
    // The null name is traced as "(null)". No error line comes between the arguments and the exit,
    // and errno stays 0.
    add([&] { cc_Open(nullptr, nullptr, 0); });
    // Each call's block ends with its errno line. A 22 does not carry over: cc_Restart on device 0
    // leaves 22, and the cc_CauseValue block right after it ends with errno=0.
    const std::vector<std::string> want = {
        "libcallsig.so|-1|External_Entry|-1,0x0,cc_WaitCall(),entry",
        "libcallsig.so|-1|External_Entry_Args|-1,0x0,cc_WaitCall(),crnptr=0x<addr>,timeout=0,mode=0x8000",
        "libcallsig.so|-1|Error|-1,0x0,cc_WaitCall(),is_timeslot == FALSE",
        "libcallsig.so|-1|External_Exit|-1,0x0,cc_WaitCall(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|-1,0x0,cc_Restart(),entry",
        "libcallsig.so|-1|External_Entry_Args|-1,0x0,cc_Restart(),mode=0x8000",
        "libcallsig.so|-1|Error|-1,0x0,cc_Restart(),ifc_id == -1",
        "libcallsig.so|-1|External_Exit|-1,0x0,cc_Restart(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|-1,0x0,cc_CauseValue(),entry",
        "libcallsig.so|-1|External_Exit|-1,0x0,cc_CauseValue(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|-1,0x0,cc_GetUsrAttr(),entry",
        "libcallsig.so|-1|Error|-1,0x0,cc_GetUsrAttr(),ldp == NULL",
        "libcallsig.so|-1|External_Exit|-1,0x0,cc_GetUsrAttr(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|-1,0x0,cc_Close(),entry",
        "libtki.so|-1|External_Entry|tk_close() Enter",
        "libtki.so|-1|External_Entry|ntk_close() Enter",
        "libtki.so|-1|Error|ntk_close: not an open device",
        "libtki.so|-1|External_Exit|ntk_close() Return -1",
        "|-1||TlgUnRegisterClient() in tk_close() for -1 failed",
        "libtki.so|-1|External_Exit|tk_close() Return -1",
        "|-1||TlgUnRegisterClient() in cc_Close() for -1 failed",
        "libcallsig.so|-1|External_Exit|-1,0x0,cc_Close(),return i_ret=-1",
        "errno=22",
        "libcallsig.so|-1|External_Entry|0,0x0,cc_WaitCall(),entry",
        "libcallsig.so|-1|External_Entry_Args|0,0x0,cc_WaitCall(),crnptr=0x<addr>,timeout=0,mode=0x8000",
        "libcallsig.so|-1|Error|0,0x0,cc_WaitCall(),is_timeslot == FALSE",
        "libcallsig.so|-1|External_Exit|0,0x0,cc_WaitCall(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|0,0x0,cc_Restart(),entry",
        "libcallsig.so|-1|External_Entry_Args|0,0x0,cc_Restart(),mode=0x8000",
        "libcallsig.so|-1|Error|0,0x0,cc_Restart(),hand == -1",
        "libcallsig.so|-1|External_Exit|0,0x0,cc_Restart(),return i_ret=-1",
        "errno=22",
        "libcallsig.so|-1|External_Entry|0,0x0,cc_CauseValue(),entry",
        "libcallsig.so|-1|External_Exit|0,0x0,cc_CauseValue(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|0,0x0,cc_GetUsrAttr(),entry",
        "libcallsig.so|-1|Error|0,0x0,cc_GetUsrAttr(),attrp == NULL",
        "libcallsig.so|-1|External_Exit|0,0x0,cc_GetUsrAttr(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|-1|External_Entry|0,0x0,cc_Close(),entry",
        "libtki.so|-1|External_Entry|tk_close() Enter",
        "|-1||TlgUnRegisterClient() in tk_close() for 0 failed",
        "libtki.so|-1|External_Exit|tk_close() Return -1",
        "|-1||TlgUnRegisterClient() in cc_Close() for 0 failed",
        "libcallsig.so|-1|External_Exit|0,0x0,cc_Close(),return i_ret=-1",
        "errno=22",
        "libcallsig.so|7|External_Entry|7,0x0,cc_WaitCall(),entry",
        "libcallsig.so|7|External_Entry_Args|7,0x0,cc_WaitCall(),crnptr=0x<addr>,timeout=0,mode=0x8000",
        "libcallsig.so|7|Error|7,0x0,cc_WaitCall(),is_timeslot == FALSE",
        "libcallsig.so|7|External_Exit|7,0x0,cc_WaitCall(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|7|External_Entry|7,0x0,cc_Restart(),entry",
        "libcallsig.so|7|External_Entry_Args|7,0x0,cc_Restart(),mode=0x8000",
        "libcallsig.so|7|Error|7,0x0,cc_Restart(),ifc_id == -1",
        "libcallsig.so|7|External_Exit|7,0x0,cc_Restart(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|7|External_Entry|7,0x0,cc_CauseValue(),entry",
        "libcallsig.so|7|External_Exit|7,0x0,cc_CauseValue(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|7|External_Entry|7,0x0,cc_GetUsrAttr(),entry",
        "libcallsig.so|7|Error|7,0x0,cc_GetUsrAttr(),ldp == NULL",
        "libcallsig.so|7|External_Exit|7,0x0,cc_GetUsrAttr(),return i_ret=-1",
        "errno=0",
        "libcallsig.so|7|External_Entry|7,0x0,cc_Close(),entry",
        "libtki.so|7|External_Entry|tk_close() Enter",
        "libtki.so|7|External_Entry|ntk_close() Enter",
        "libtki.so|7|Error|ntk_close: not an open device",
        "libtki.so|7|External_Exit|ntk_close() Return -1",
        "|-1||TlgUnRegisterClient() in tk_close() for 7 failed",
        "libtki.so|7|External_Exit|tk_close() Return -1",
        "|-1||TlgUnRegisterClient() in cc_Close() for 7 failed",
        "libcallsig.so|7|External_Exit|7,0x0,cc_Close(),return i_ret=-1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x0,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x0,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x0,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x0,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x1234,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x1234,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x1234,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|Error|0,0x1234,is_CRN2LineDev(),leptr == NULL || leptr->le_ldidx == -1",
        "errno=22",
        "libcallsig.so|-1|External_Entry|0,0x0,cc_Open(),entry",
        "libcallsig.so|-1|External_Entry_Args|0,0x0,cc_Open(),name=(null),rfu=0",
        "libcallsig.so|-1|External_Exit|0,0x0,cc_Open(),return i_ret=-1",
        "errno=0",
    };
    // The whole vectors are compared, so a missing, extra or swapped line fails the test, and the
    // actual lines are then printed through as_listing.
    EXPECT_EQ(list.lines, want) << kvrn::test::as_listing(list.lines);
}

}  // namespace

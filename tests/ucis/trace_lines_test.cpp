// The entry, exit, error and event lines of the adapter's entry points,
// made and refused, held to fixed listings (each call's lines followed by
// the errno it left).
#include "adapter_fixture.h"
#include "cclib.h"
#include "config_fixture.h"
#include "trace_capture.h"

using namespace ucistest;

namespace {

using kvrn::test::as_listing;
using kvrn::test::TraceListing;

// Calls the adapter's functions and compares the trace text they leave with a full expected list.
// Each test calls load() first, then passes its calls as lambdas to one TraceListing, and at the
// end compares l.lines with want. Most functions are fetched by number from a table, isdnfunc() or
// cclib(), and cast to a signature written out in the test. Failures come either from bad
// arguments or from a result forced on an underlying call just before it is made. The comparison
// covers whole strings in order, so an extra, missing or reworded line fails the test.
TEST(UcisTraceLines, CallOperations) {
    // The number given to word<> picks the table entry and the cast supplies its signature, so
    // both must match the function: entry 23 called with (5, 9) is what traces as ucis_ReleaseCall
    // with 5,0x9. A wrong pair would call something else or pass bad arguments. The mode argument
    // decides several cases. SendMoreInfo accepts 0x8000 and refuses 0 with "mode==EV_SYNC", while
    // RespService accepts 0 and refuses 0x8000 with "mode == EV_ASYNC". SetEvtMsk takes no call
    // number, so its lines show 0x0 where the others show 0x9.
    KVRN_IN_CHILD({
        Tki t = load();
        UC_FUNC *f = isdnfunc();
        auto release = word<int (*)(int, int)>(f, 23);
        auto more = word<int (*)(int, int, int, int, int, unsigned)>(f, 62);
        auto send = word<int (*)(int, int, int, void *, unsigned)>(f, 63);
        auto resp = word<int (*)(int, int, UCParmBlk *, unsigned)>(f, 70);
        auto mask = word<int (*)(int, unsigned, int)>(f, 31);
        auto ack = word<int (*)(int, int, void *, unsigned)>(f, 4);
        struct {
            // CallAck takes a void pointer, so this local layout of four ints must agree with what
            // it reads. With 3 in the first one, the trace names UCEV_CALLPROC.
            int type, rsv, word8, word12;
        } proceeding{3, 0, 0, 0};
        char digits[] = "42";
        char *digitsp = digits;
        TraceListing l;
        l.add([&] { release(5, 9); });
        l.add([&] {
            // The arguments are the same as in the call before, so the forced -1 alone turns the
            // Internal_Events line into the Error line "cc_ReleaseCall failed".
            t.set_result("cc_ReleaseCall", -1);
            release(5, 9);
        });
        l.add([&] { more(5, 9, 263, 2, 10, 0x8000); });
        l.add([&] { more(5, 9, 7, 2, 10, 0x8000); });
        l.add([&] { more(5, 9, 264, 2, 10, 0); });  // a call of no line
        l.add([&] { send(5, 9, 264, &digitsp, 0x8000); });
        l.add([&] { send(5, 9, 264, &digitsp, 0); });
        l.add([&] { resp(5, 9, nullptr, 0); });
        l.add([&] { resp(5, 9, nullptr, 0x8000); });
        l.add([&] { mask(5, 0x1, 1); });
        l.add([&] { mask(5, 0x100000, 1); });
        l.add([&] { ack(5, 9, &proceeding, 0x8000); });
        l.add([&] { ack(5, 9, nullptr, 0); });
        const std::vector<std::string> want = {
            "libucis.so|5|Internal_Entry|5,0x9,ucis_ReleaseCall(),",
            "libucis.so|5|Internal_Events|5,0x9,ucis_ReleaseCall(),UCEV_RELEASECALL,Error:0x0",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_ReleaseCall(),",
            "libucis.so|5|Error|5,0x9,ucis_ReleaseCall(),cc_ReleaseCall failed",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_ReqMoreInfo(),",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_ReqMoreInfo(),",
            "libucis.so|5|Error|5,0x9,ucis_ReqMoreInfo(),Invalid infoid=0x7",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_ReqMoreInfo(),",
            "libucis.so|5|Error|5,0x9,ucis_ReqMoreInfo(), cc_CRN2LineDev failed",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_SendMoreInfo(),",
            "libucis.so|5|Internal_Events|5,0x9,ucis_SendMoreInfo(),UCEV_SENDMOREINFO",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_SendMoreInfo(),",
            "libucis.so|5|Error|5,0x9,ucis_SendMoreInfo(),mode==EV_SYNC",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_RespService(),",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_RespService(),",
            "libucis.so|5|Error|5,0x9,ucis_RespService(),mode == EV_ASYNC",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x0,ucis_SetEvtMsk(),",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x0,ucis_SetEvtMsk(),",
            "libucis.so|5|Error|5,0x0,ucis_SetEvtMsk(),(~AllowedMasks) & mask",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_CallAck(),",
            "libucis.so|5|Internal_Events|5,0x9,ucis_CallAck(),UCEV_CALLPROC,Error:0x0",
            "libucis.so|5|Internal_Exit|5,0x9,ucis_CallAck(),return ret=0x0",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x9,ucis_CallAck(),",
            "libucis.so|5|Error|5,0x9,ucis_CallAck(),callack_ptr == NULL",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
    });
}

// Covers the forms the call block can take. A null block with timeout 0 adds an Info line, a block
// with only the ISDN part leaves just the entry line, and one with only the generic part also gets
// an exit line with the result. In too_long the whole number field is filled with '7', leaving no
// terminating zero, so prepare_makecall_blk refuses it. That failure makes two Error lines, the
// inner function's first and then MakeCall's own.
TEST(UcisTraceLines, MakeCall) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto make = word<int (*)(int, int *, char *, void *, int, unsigned)>(isdnfunc(), 20);
        char number[] = "5551";
        int crn = 0;
        MAKECALL_BLK own;
        std::memset(&own, 0, sizeof own);
        UCMakeCallBlk isdn_own{nullptr, &own};
        UCGenMakeCallBlk gen{};
        UCMakeCallBlk generic{&gen, nullptr};
        UCGenMakeCallBlk too_long{};
        std::memset(too_long.origination_phone_number, '7', sizeof too_long.origination_phone_number);
        UCMakeCallBlk refused{&too_long, nullptr};
        TraceListing l;
        l.add([&] { make(5, &crn, number, nullptr, 0, 0x8000); });
        l.add([&] { make(5, &crn, number, &isdn_own, 30, 0x8000); });
        l.add([&] { make(5, &crn, number, &generic, 30, 0x8000); });
        l.add([&] {
            // The exit line prints the result as 32-bit hex, so -3 appears as 0xFFFFFFFD (2^32 -
            // 3). No Error line goes with it.
            t.set_result("cc_MakeCall", -3);
            make(5, &crn, number, &generic, 30, 0x8000);
        });
        l.add([&] { make(5, &crn, number, &refused, 30, 0x8000); });
        const std::vector<std::string> want = {
            "libucis.so|5|Internal_Entry|5,0x0,ucis_MakeCall(),",
            "libucis.so|5|Info|5,0x0,ucis_MakeCall(),timout == 0",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x0,ucis_MakeCall(),",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x0,ucis_MakeCall(),",
            "libucis.so|5|Internal_Exit|5,0x0,ucis_MakeCall(),return ret=0x0",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x0,ucis_MakeCall(),",
            "libucis.so|5|Internal_Exit|5,0x0,ucis_MakeCall(),return ret=0xFFFFFFFD",
            "errno=0",
            "libucis.so|5|Internal_Entry|5,0x0,ucis_MakeCall(),",
            "libucis.so|5|Error|5,0x0,prepare_makecall_blk(),phone number text longer than its field",
            "libucis.so|5|Error|5,0x0,ucis_MakeCall(),prepare_makecall_blk failed",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
    });
}

// Extension prints its result in decimal, unlike MakeCall, and traces an exit line even when it
// refuses the id: 0x77 gives an Error line and then ret_val=-1. One tone block serves both
// PLAYTONE calls, so it has to outlive them and is freed once, at the end. The comparison is an
// EXPECT, which lets the test go on to that free after a mismatch.
TEST(UcisTraceLines, Extension) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto ext = word<int (*)(int, int, int, UCParmBlk *, UCParmBlk **, int)>(isdnfunc(), 64);
        UCParmBlk *tone = block({{UCIS_SET_TONE, UCIS_PARM_TONE_DURATION, 2, le(100, 2)}});
        TraceListing l;
        l.add([&] { ext(1001, 9, UCIS_EXID_PLAYTONE, tone, nullptr, 0x8000); });
        l.add([&] {
            // The forced -5 comes back unchanged as ret_val=-5, again without an Error line.
            t.set_result("cc_PlayTone", -5);
            ext(1001, 9, UCIS_EXID_PLAYTONE, tone, nullptr, 0x8000);
        });
        l.add([&] { ext(1001, 9, 0x77, nullptr, nullptr, 0); });
        const std::vector<std::string> want = {
            "libucis.so|1001|Internal_Entry|1001,0x9,ucis_Extension(),mode=0x8000",
            "libucis.so|1001|Info|1001,0x9,ucis_Extension(),UCIS_EXID_PLAYTONE",
            "libucis.so|1001|Internal_Exit|1001,0x9,ucis_Extension(),return ret_val=0",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x9,ucis_Extension(),mode=0x8000",
            "libucis.so|1001|Info|1001,0x9,ucis_Extension(),UCIS_EXID_PLAYTONE",
            "libucis.so|1001|Internal_Exit|1001,0x9,ucis_Extension(),return ret_val=-5",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x9,ucis_Extension(),mode=0x0",
            "libucis.so|1001|Error|1001,0x9,ucis_Extension(),Invalid ext_id=0x77",
            "libucis.so|1001|Internal_Exit|1001,0x9,ucis_Extension(),return ret_val=-1",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
        ccgen_parm_free(tone);
    });
}

// The entry lines show how far a request got: first the public function with its target type, then
// the handler for that target, then the handler for the set. A refusal inside a target handler
// still ends with an exit line and ret_val=-1, but one made by the public function itself stops
// after its Error line. QueryConfigData is given no device, so its entry line has -1 in the second
// field and 0 in the fourth.
TEST(UcisTraceLines, ConfigurationRequests) {
    KVRN_IN_CHILD({
        load();
        auto query = word<int (*)(int, int, void *, void *, void *)>(cclib(), 31);
        TraceListing l;
        l.add([&] {
            // Each case builds its own CfgRequest, so no item added for one carries over into the
            // next.
            CfgRequest q;
            q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, 0);
            q.get(UCTGT_CCLIB_NETIF, 1001);
        });
        l.add([&] {
            CfgRequest q;
            q.add(UCIS_SET_DCHANCFG, 1, 1, 0);
            // This set request goes one level deeper than the channel cases below, through
            // setNetIfConfigData to setNetIfDSL.
            q.set(UCTGT_CCLIB_NETIF, 1001);
        });
        l.add([&] {
            CfgRequest q;
            q.add(0x77, 1, 1, 0);
            // The unknown set id is reported twice by setChanConfigData, first alone and then
            // together with the parameter id, before the exit line.
            q.set(UCTGT_CCLIB_CHAN, 1001);
        });
        l.add([&] {
            CfgRequest q;
            q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, 0);
            // The item is the same as in the first case and only the target differs. The network
            // interface serves this set, but the channel handler refuses it, printing the two
            // constants as set_ID=0x4231 and parm_ID=0x2.
            q.get(UCTGT_CCLIB_CHAN, 1001);
        });
        l.add([&] {
            CfgRequest q;
            // This 77 is decimal and is the target type, not the set id 0x77 used above. The
            // request holds no items, and no target handler is entered.
            q.set(77, 1001);
        });
        l.add([&] {
            CfgRequest q;
            // The target is valid here. The extra argument 3 is what gets refused, before
            // setNetIfConfigData is entered.
            q.set(UCTGT_CCLIB_NETIF, 1001, 3);
        });
        l.add([&] {
            // Entry 29 is called directly so that the result list can be null. The parameter block
            // is null as well, but the trace complains of the result list.
            word<int (*)(int, int, UCParmBlk *, UCCfgResultList *, void *, void *)>(cclib(), 29)(
                UCTGT_CCLIB_NETIF, 1001, nullptr, nullptr, nullptr, nullptr);
        });
        l.add([&] { query(0, 0, nullptr, nullptr, nullptr); });
        const std::vector<std::string> want = {
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_GetConfigData(),target_type=9",
            "libucis.so|1001|Internal_Entry|1001,0x0,getNetIfConfigData(),",
            "libucis.so|1001|Internal_Entry|1001,0x0,getNetIfLogicalLink(),",
            "libucis.so|1001|Internal_Exit|1001,0x0,ucis_GetConfigData(),return ret_val=0",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_SetConfigData(),target_type=9",
            "libucis.so|1001|Internal_Entry|1001,0x0,setNetIfConfigData(),",
            "libucis.so|1001|Internal_Entry|1001,0x0,setNetIfDSL(),",
            "libucis.so|1001|Internal_Exit|1001,0x0,ucis_SetConfigData(),return ret_val=0",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_SetConfigData(),target_type=13",
            "libucis.so|1001|Internal_Entry|1001,0x0,setChanConfigData(),",
            "libucis.so|1001|Error|1001,0x0,setChanConfigData(),Invalid setID=0x77",
            "libucis.so|1001|Error|1001,0x0,setChanConfigData(),set_ID=0x77,parm_ID=0x1,Invalid setID",
            "libucis.so|1001|Internal_Exit|1001,0x0,ucis_SetConfigData(),return ret_val=-1",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_GetConfigData(),target_type=13",
            "libucis.so|1001|Internal_Entry|1001,0x0,getChanConfigData(),",
            "libucis.so|1001|Error|1001,0x0,getChanConfigData(),Invalid setID=0x4231",
            "libucis.so|1001|Error|1001,0x0,getChanConfigData(),set_ID=0x4231,parm_ID=0x2,Invalid setID",
            "libucis.so|1001|Internal_Exit|1001,0x0,ucis_GetConfigData(),return ret_val=-1",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_SetConfigData(),target_type=77",
            "libucis.so|1001|Error|1001,0x0,ucis_SetConfigData(),Invalid target_type=77",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_SetConfigData(),target_type=9",
            "libucis.so|1001|Error|1001,0x0,ucis_SetConfigData(),Invalid argument=3",
            "errno=0",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_GetConfigData(),target_type=9",
            "libucis.so|1001|Error|1001,0x0,ucis_GetConfigData(),no result list",
            "errno=0",
            "libucis.so|-1|Internal_Entry|0,0x0,ucis_QueryConfigData(),",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
    });
}

// Opening the time slot also opens its board, so two devices have to be closed: the board is 1001
// and the slot 1002. open_dev returns only the slot's number, so the board is found by looking for
// the name "tkiB1" among 1000 to 1009. The null check must come first, since a std::string can't
// be built from a null pointer. The second close of the slot still enters ucis_Close, but fails
// there because cc_GetUsrAttr no longer finds the device.
TEST(UcisTraceLines, Close) {
    // The open is done before the listing is made, and its lines have no place in want.
    KVRN_IN_CHILD({
        Tki t = load();
        int ts = 0, board = 0;
        ASSERT_EQ(open_dev(":N_tkiB1T1", &ts), 0);
        for (int d = 1000; d < 1010; ++d)
            if (t.open_name(d) && std::string(t.open_name(d)) == "tkiB1")
                board = d;
        TraceListing l;
        l.add([&] { close_dev(board); });
        l.add([&] { close_dev(ts); });
        l.add([&] { close_dev(ts); });
        const std::vector<std::string> want = {
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_Linedev2Functbl(),ddd=1001",
            "libucis.so|1001|Internal_Entry|1001,0x0,ucis_Close(),ddd=1001",
            "errno=0",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_Linedev2Functbl(),ddd=1002",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_Close(),ddd=1002",
            "errno=0",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_Linedev2Functbl(),ddd=1002",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_Close(),ddd=1002",
            "libucis.so|1002|Error|1002,0x0,ucis_Close(),cc_GetUsrAttr(ddd=1002) failed",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
    });
}

// The order of the opens fixes the device numbers in want. The first open inserts the board as
// 1001 and the slot as 1002. The second finds the board already there and adds only 1003, and its
// 0x55 shows up in a SetUsrAttr line. Lines written before a device is known carry -1 and 0, as
// for the name without its ":N_" prefix, which name_parser refuses. 4242 was never opened, so the
// attribute and channel state calls on it end in Error lines.
TEST(UcisTraceLines, OpenAndLineOperations) {
    // The lambdas capture by reference, so the later calls see the number the first open stored in
    // dev. Moving that open down would send them 0 instead of 1002.
    KVRN_IN_CHILD({
        load();
        UC_FUNC *f = isdnfunc();
        auto crn2line = word<int (*)(int, int *, void **)>(cclib(), 3);
        auto network = word<int (*)(int, int *)>(f, 14);
        auto get_attr = word<int (*)(int, int *)>(f, 16);
        auto set_attr = word<int (*)(int, int)>(f, 34);
        auto chan_state = word<int (*)(int, int, unsigned)>(f, 28);
        int dev = 0, other = 0, v = 0;
        void *tbl = nullptr;
        TraceListing l;
        l.add([&] { open_dev(":N_tkiB1T1", &dev); });
        l.add([&] { open_ex(":N_tkiB1T2", &other, 0x55); });
        l.add([&] { open_dev("tkiB1T1", &v); });
        l.add([&] { crn2line(0x77, &v, &tbl); });
        l.add([&] { network(dev, &v); });
        l.add([&] { get_attr(dev, &v); });
        l.add([&] { set_attr(dev, 0x33); });
        l.add([&] { get_attr(4242, &v); });
        l.add([&] { chan_state(dev, 2, 0x8000); });
        l.add([&] { chan_state(4242, 2, 0x8000); });
        const std::vector<std::string> want = {
            "libucis.so|-1|Internal_Entry|0,0x0,ucis_Open(),devname=:N_tkiB1T1",
            "libucis.so|1001|Info|1001,0x0,ucis_alarmdb_insert(), Non-BRI board",
            "libucis.so|1002|Info|1002,0x0,ucis_alarmdb_insert(), return 0",
            "libucis.so|1002|Info|1002,0x0,ucis_Open(),UCISMAC_PROCESSASOALARM called",
            "errno=0",
            "libucis.so|-1|Internal_Entry|0,0x0,ucis_OpenEx(),devname=:N_tkiB1T2",
            "libucis.so|1003|Info|1003,0x0,ucis_alarmdb_insert(), return 0",
            "libucis.so|1003|Internal_Entry|1003,0x0,ucis_SetUsrAttr(),ddd=1003,usr_attr=0x55",
            "libucis.so|1003|Info|1003,0x0,ucis_OpenEx(),UCISMAC_PROCESSASOALARM called",
            "errno=0",
            "libucis.so|-1|Internal_Entry|0,0x0,ucis_Open(),devname=tkiB1T1",
            "libucis.so|-1|Error|0,0x0,ucis_Open(),name_parser failed",
            "errno=0",
            "libucis.so|-1|Internal_Entry|0,0x77,ucis_CRN2LineDev(),crn=0x77",
            "libucis.so|-1|Error|0,0x77,ucis_CRN2LineDev(),cc_CRN2LineDev failed",
            "errno=0",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_GetNetworkH(),ddd=1002",
            "errno=0",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_GetUsrAttr(),ddd=1002",
            "errno=0",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_SetUsrAttr(),ddd=1002,usr_attr=0x33",
            "errno=0",
            "libucis.so|4242|Internal_Entry|4242,0x0,ucis_GetUsrAttr(),ddd=4242",
            "libucis.so|4242|Error|4242,0x0,ucis_GetUsrAttr(),cc_GetUsrAttr failed",
            "errno=0",
            "libucis.so|1002|Internal_Entry|1002,0x0,ucis_SetChanState(),",
            "errno=0",
            "libucis.so|4242|Internal_Entry|4242,0x0,ucis_SetChanState(),",
            "libucis.so|4242|Error|4242,0x0,ucis_SetChanState(),pUcisAttr == NULL",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
    });
}

// Each case takes a different way through ucis_ProcessUCEvent. 0x822 is passed on to
// uc_ep_ProcessUCEvent and gets an exit line, 0x833 is finished inside the function as
// CCEV_UNBLOCKED, and 245, printed as 0xF5, is set aside as a non-UC event. The data pointer
// differs from run to run, so the listing holds <addr> in its place.
TEST(UcisTraceLines, Events) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char data[21] = {};
        data[1] = 9;
        TraceListing l;
        l.add([&] { t.fire(1001, 0x822, 21, data); });
        l.add([&] { t.fire(1001, 0x833, 21, data); });
        l.add([&] { t.fire(1001, 245, 3, data); });
        l.add([&] {
            // The same event as in the first case is delivered again, now with the delivery
            // answering UCCORE_E_NOTCORE. That adds the "non-UC LineDev" line, yet the function
            // still returns 0.
            ccgen_set_result("deliver_event", UCCORE_E_NOTCORE);
            t.fire(1001, 0x822, 21, data);
        });
        const std::vector<std::string> want = {
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),evt=0x822,len=21,datap=0x<addr>,err=0x0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),uc_ep_ProcessUCEvent(evtinfo.uc_evt=0x822)",
            "libucis.so|1001|Internal_Exit|1001,0x0,ucis_ProcessUCEvent(),return 0",
            "errno=0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),evt=0x833,len=21,datap=0x<addr>,err=0x0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),CCEV_UNBLOCKED,return 0",
            "errno=0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),evt=0xF5,len=3,datap=0x<addr>,err=0x0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),0xF5,non-UC Event",
            "errno=0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),evt=0x822,len=21,datap=0x<addr>,err=0x0",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),uc_ep_ProcessUCEvent(evtinfo.uc_evt=0x822)",
            "libucis.so|1001|Internal_Events|1001,0x0,ucis_ProcessUCEvent(),0x822,non-UC LineDev",
            "libucis.so|1001|Internal_Exit|1001,0x0,ucis_ProcessUCEvent(),return 0",
            "errno=0",
        };
        EXPECT_EQ(l.lines, want) << as_listing(l.lines);
    });
}

}  // namespace

// The attribute getters and the standard attribute functions on records
// built by hand: each answers its own field, widened without sign (the
// daughterboard mask keeps its -1 for a failed query), and AT_FAILURE (NULL)
// without a record, setting no last error.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "attr_fixture.h"

namespace {

using vcqn5test::BareDevice;
using vcqn5test::HandDevice;

// Checks attribute functions by writing a known value into a device's record and reading it back
// by device number. Two tables, kGetters and kStd, pair each function with a captureless lambda
// that sets its field and with the value expected. HandDevice supplies a device whose record the
// test can write, while BareDevice and the number 99999 stand for a missing record. The standard
// functions are also registered with _kq_regattr, which must happen before the ATDV_ calls can
// reach them.
struct GetterCase {
    const char *name;
    long (*getter)(int);
    void (*set)(VC_EXTATTR &);
    // Held as long so that unsigned 32-bit values stay positive where long has 64 bits: 0xFFFFFFFF
    // is expected as 4294967295, not -1.
    long expected;
};

// Many values have their top bit set to expose sign extension: 0xFFFE must come back as 65534, not
// -2, and 0xF3 as 243, not -13. Two names are easily confused: ATVC_CPTERM reads cr_termtype in
// the car block, ATVC_TERMMSK reads termtype in the record itself.
const GetterCase kGetters[] = {
    {"ATVC_ANSRSIZ", ATVC_ANSRSIZ, [](VC_EXTATTR &a) { a.car.cr_ansrsize = 0xFFFE; }, 0xFFFE},
    {"ATVC_BDTYPE", ATVC_BDTYPE, [](VC_EXTATTR &a) { a.bdtype = 0x80000101u; }, 0x80000101L},
    {"ATVC_CHNUM", ATVC_CHNUM, [](VC_EXTATTR &a) { a.chno = 7; }, 7},
    {"ATVC_CONNTYPE", ATVC_CONNTYPE, [](VC_EXTATTR &a) { a.car.cr_conntype = 0xF3; }, 0xF3},
    {"ATVC_CPERROR", ATVC_CPERROR, [](VC_EXTATTR &a) { a.errorcode = 0xFFFFFFFFu; }, 0xFFFFFFFFL},
    {"ATVC_CPTERM", ATVC_CPTERM, [](VC_EXTATTR &a) { a.car.cr_termtype = 0xC8; }, 0xC8},
    {"ATVC_CRTNID", ATVC_CRTNID, [](VC_EXTATTR &a) { a.car.cr_tn_id = 257; }, 257},
    {"ATVC_DBMASK", ATVC_DBMASK, [](VC_EXTATTR &a) { a.dbmask = 0x5; }, 0x5},
    {"ATVC_DBMASK after a failed query", ATVC_DBMASK, [](VC_EXTATTR &a) { a.dbmask = 0xFFFFFFFFu; }, -1},
    {"ATVC_DEVTYPE", ATVC_DEVTYPE, [](VC_EXTATTR &a) { a.devtype = DT_VCCH; }, DT_VCCH},
    {"ATVC_DIGBUFMODE", ATVC_DIGBUFMODE, [](VC_EXTATTR &a) { a.digbufmode = 2; }, 2},
    {"ATVC_DTNFAIL", ATVC_DTNFAIL, [](VC_EXTATTR &a) { a.car.cr_dtnfail = 'L'; }, 'L'},
    {"ATVC_FRQDUR", ATVC_FRQDUR, [](VC_EXTATTR &a) { a.car.cr_freqdur = 1001; }, 1001},
    {"ATVC_FRQDUR2", ATVC_FRQDUR2, [](VC_EXTATTR &a) { a.car.cr_freqdur2 = 1002; }, 1002},
    {"ATVC_FRQDUR3", ATVC_FRQDUR3, [](VC_EXTATTR &a) { a.car.cr_freqdur3 = 1003; }, 1003},
    {"ATVC_FRQHZ", ATVC_FRQHZ, [](VC_EXTATTR &a) { a.car.cr_frqhz = 2001; }, 2001},
    {"ATVC_FRQHZ2", ATVC_FRQHZ2, [](VC_EXTATTR &a) { a.car.cr_frqherz2 = 2002; }, 2002},
    {"ATVC_FRQHZ3", ATVC_FRQHZ3, [](VC_EXTATTR &a) { a.car.cr_frqherz3 = 2003; }, 2003},
    {"ATVC_FRQOUT", ATVC_FRQOUT, [](VC_EXTATTR &a) { a.car.cr_frqout = 9; }, 9},
    {"ATVC_FWVER", ATVC_FWVER, [](VC_EXTATTR &a) { a.fwvers = 0x01020304; }, 0x01020304},
    {"ATVC_LONGLOW", ATVC_LONGLOW, [](VC_EXTATTR &a) { a.car.cr_longlow = 300; }, 300},
    {"ATVC_NUMCHAN", ATVC_NUMCHAN, [](VC_EXTATTR &a) { a.numchan = 4; }, 4},
    {"ATVC_PHYADDR", ATVC_PHYADDR, [](VC_EXTATTR &a) { a.phyaddr = 0xD0000; }, 0xD0000},
    {"ATVC_PRODUCT", ATVC_PRODUCT, [](VC_EXTATTR &a) { a.kx8sram[VC_KX8_PRODUCT] = 0x90; }, 0x90},
    {"ATVC_SHORTLOW", ATVC_SHORTLOW, [](VC_EXTATTR &a) { a.car.cr_shortlow = 301; }, 301},
    {"ATVC_SIZEHI", ATVC_SIZEHI, [](VC_EXTATTR &a) { a.car.cr_sizehi = 302; }, 302},
    {"ATVC_TERMMSK", ATVC_TERMMSK, [](VC_EXTATTR &a) { a.termtype = 0x80200u; }, 0x80200},
};

TEST(AttrGetters, EachAnswersItsOwnFieldAndSetsNoLastError) {
    for (const GetterCase &c : kGetters) {
        SCOPED_TRACE(c.name);
        HandDevice d(1700);
        // A marker value, so any getter that writes lasterr, even to clear it, is caught below.
        d.attr.lasterr = 42;
        // The other fields hold a pattern, so a getter reading the wrong one shows.
        std::memset(&d.attr.car, 0x11, sizeof d.attr.car);
        // Has to follow the fill, which would otherwise overwrite the value. A getter reading a
        // wrong 16-bit field of car would then answer 0x1111, that is 4369.
        c.set(d.attr);
        EXPECT_EQ(c.getter(d.dev), c.expected);
        EXPECT_EQ(d.attr.lasterr, 42u);
    }
}

TEST(AttrGetters, WithoutARecordEachAnswersFailure) {
    BareDevice b(1701);
    const int invalid = 99999;
    for (const GetterCase &c : kGetters) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.getter(b.dev), AT_FAILURE);
        EXPECT_EQ(c.getter(invalid), AT_FAILURE);
    }
    // The name getters return pointers, so their failure value is null rather than AT_FAILURE.
    EXPECT_EQ(ATVC_BDNAMEP(b.dev), nullptr);
    EXPECT_EQ(ATVC_CHNAMES(b.dev), nullptr);
    // Tried only with the invalid number, as this count is kept in the device record and not in
    // VC_EXTATTR.
    EXPECT_EQ(ATVC_TRCOUNT(invalid), AT_FAILURE);
}

// No field is set here, so this checks the starting state; once a term is stored, as with 0xC8 in
// kGetters, it comes back as it is.
TEST(AttrGetters, CallAnalysisTermBeforeAnyAnalysisIsCrError) {
    HandDevice d(1702);
    EXPECT_EQ(ATVC_CPTERM(d.dev), CR_ERROR);
}

// Unlike the other getters, this one doesn't answer AT_FAILURE for a bad descriptor, not even for
// -1.
TEST(AttrGetters, EventCountIsZeroForAnyDescriptor) {
    HandDevice d(1703);
    EXPECT_EQ(ATVC_EVTCNT(d.dev), 0);
    EXPECT_EQ(ATVC_EVTCNT(99999), 0);
    EXPECT_EQ(ATVC_EVTCNT(-1), 0);
}

TEST(AttrGetters, NamesPointIntoTheRecord) {
    HandDevice d(1704);
    std::strcpy(d.attr.bdnamep, "vcxxB1");
    // Compares addresses, not text: callers get a pointer into the record itself, so it is good
    // only as long as the record and shows later changes to it.
    EXPECT_EQ(ATVC_BDNAMEP(d.dev), d.attr.bdnamep);
    EXPECT_EQ(ATVC_CHNAMES(d.dev), d.attr.chnamep);
}

TEST(AttrGetters, TransferCountComesFromTheDeviceRecord) {
    HandDevice d(1705);
    d.rec.dv_trcount = 123456;
    EXPECT_EQ(ATVC_TRCOUNT(d.dev), 123456);
    // Cleared first, so that EINVAL can only come from the call that follows.
    errno = 0;
    EXPECT_EQ(ATVC_TRCOUNT(99999), AT_FAILURE);
    EXPECT_EQ(errno, EINVAL);
}

TEST(AttrGetters, InternalCallStatusEvent) {
    HandDevice d(1706);
    d.attr.cstevt = 17;
    EXPECT_EQ(_ATVC_CSTEVT(d.dev), 17);
    EXPECT_EQ(_ATVC_CSTEVT(99999), AT_FAILURE);
}

struct StdCase {
    const char *name;
    // The attribute number under which fn is registered with the runtime.
    int index;
    long (*fn)(int);
    void (*set)(VC_EXTATTR &);
    long expected;
};

// The two vc_type rows differ only in the 0x100 bit of bdtype: 0x1000 answers board and 0x1100
// answers channel.
const StdCase kStd[] = {
    {"vc_drvver", KQ_ATTR_DRVVER, vc_drvver, [](VC_EXTATTR &a) { a.drvver = 1; }, 1},
    {"vc_feature", KQ_ATTR_FEATURE, vc_feature, [](VC_EXTATTR &a) { a.feature = 3; }, 3},
    {"vc_irqnum", KQ_ATTR_IRQNUM, vc_irqnum, [](VC_EXTATTR &a) { a.irqnum = 11; }, 11},
    {"vc_lasterr", KQ_ATTR_LASTERR, vc_lasterr, [](VC_EXTATTR &a) { a.lasterr = 9; }, 9},
    {"vc_libver", KQ_ATTR_LIBVER, vc_libver, [](VC_EXTATTR &a) { a.libver = VC_LIBVER; }, VC_LIBVER},
    {"vc_ramaddr", KQ_ATTR_RAMADDR, vc_ramaddr, [](VC_EXTATTR &a) { a.sramaddr = 0xD000; }, 0xD000},
    {"vc_subdevs", KQ_ATTR_SUBDEVS, vc_subdevs, [](VC_EXTATTR &a) { a.subdevs = 4; }, 4},
    {"vc_tech", KQ_ATTR_TECH, vc_tech, [](VC_EXTATTR &a) { a.tech = 2; }, 2},
    {"vc_type board", KQ_ATTR_TYPE, vc_type, [](VC_EXTATTR &a) { a.bdtype = 0x1000; }, TYP_BOARD},
    {"vc_type channel", KQ_ATTR_TYPE, vc_type, [](VC_EXTATTR &a) { a.bdtype = 0x1100; }, TYP_CHANNEL},
};

TEST(StdAttributes, AnswerFromTheRecordDirectlyAndThroughTheRuntime) {
    for (const StdCase &c : kStd) {
        SCOPED_TRACE(c.name);
        HandDevice d(1710);
        c.set(d.attr);
        EXPECT_EQ(c.fn(d.dev), c.expected);
        EXPECT_EQ(c.fn(99999), AT_FAILURE);
        // The loop checks only that registration succeeds; reading through the runtime is tested
        // on device 1711 below.
        ASSERT_GE(_kq_regattr(d.dev, c.index, reinterpret_cast<KQ_ATTRFN>(c.fn)), 0);
    }
    HandDevice d(1711);
    d.attr.lasterr = EVC_BUSY;
    d.attr.subdevs = 4;
    std::strcpy(d.attr.devname, "vcxxB2C3");
    // The cast gives functions returning numbers and functions returning text one common type for
    // registration.
    _kq_regattr(d.dev, KQ_ATTR_LASTERR, reinterpret_cast<KQ_ATTRFN>(vc_lasterr));
    _kq_regattr(d.dev, KQ_ATTR_ERRMSGP, reinterpret_cast<KQ_ATTRFN>(vc_errmsgp));
    _kq_regattr(d.dev, KQ_ATTR_NAMEP, reinterpret_cast<KQ_ATTRFN>(vc_namep));
    _kq_regattr(d.dev, KQ_ATTR_SUBDEVS, reinterpret_cast<KQ_ATTRFN>(vc_subdevs));
    EXPECT_EQ(ATDV_LASTERR(d.dev), EVC_BUSY);
    // Number and text both come from lasterr, so storing EVC_BUSY once settles both answers.
    EXPECT_STREQ(ATDV_ERRMSGP(d.dev), "Device busy");
    EXPECT_STREQ(ATDV_NAMEP(d.dev), "vcxxB2C3");
    EXPECT_EQ(ATDV_SUBDEVS(d.dev), 4);
    EXPECT_EQ(vc_namep(99999), nullptr);
    EXPECT_EQ(_vc_getattr(d.dev), &d.attr);
    EXPECT_EQ(_vc_getattr(99999), nullptr);
}

}  // namespace

// Line parameters, the minimum number of called-number digits, the default
// calling number and the event mask, each one request of the common
// pattern; RECEIVE_INFO_BUF is the library's own parameter and turns on the
// sequence-numbered ring of received elements.
#include <cstdlib>

#include "isdn.h"

namespace isdn {
namespace {

// The ISDN_SETDEF request of a parameter with its value bytes.
int setdef(Traced &t, unsigned parm_id, const unsigned char *data, int len) {
    // The parameter number takes the header's word field, which has room for its low 16 bits. The
    // awaited and the error event are the same, so run judges the answer by its cause alone.
    return run(t,
               {ISDN_SETDEF,
                static_cast<std::uint16_t>(parm_id),
                data,
                len,
                0,
                {reply_id(ISDN_SETDEF)},
                ISDN_SETDEF,
                ISDN_SETDEF});
}

// The ISDN_RETDEF query of a parameter into dest (length byte first).
int retdef(Traced &t, unsigned parm_id, void *dest, std::size_t destsz) {
    // Time-slot mode 0 makes run refuse a device without a time slot, which also covers
    // cc_GetParmEx, whose own checks do not ask for one.
    return run(t,
               {ISDN_GETDEF,
                static_cast<std::uint16_t>(parm_id),
                nullptr,
                0,
                0,
                {reply_id(ISDN_RETDEF)},
                ISDN_RETDEF,
                ISDN_RETDEF,
                dest,
                destsz});
}

// Turns on the ring of n received-element buffers; the waiting elements of
// the single buffer become its first entry.
int receive_info_buf(Traced &t, int n) {
    LD_CC_INFO_T *r = is_get_infop(t.dev());
    if (!r)
        return t.fail(kSystem, "ldp == NULL");
    if (n < 1 || n > MAX_RECEIVE_INFO_BUF_NO)
        return t.fail(kBadParm, "value < 1 || value > MAX_RECEIVE_INFO_BUF_NO");
    // The ring is turned on once per line record. A second call is refused, even with the same n,
    // so the size stays as first set.
    if (r->lc_multi_ie)
        return t.fail(975, "Called cc_SetParm(RECEIVE_INFO_BUF) twice");
    Hold h;
    // The zero fill gives each entry a length of 0 until an element is stored in it.
    auto *ring = static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(n), RIE_ENTRY_SZ));
    if (!ring)
        return t.fail(kNoMem, "no memory for the ring");
    // The lock is taken after the allocation, so it covers just the copy and the swap.
    std::lock_guard<std::mutex> g(critical());
    unsigned char *old = r->lc_rie;
    if (old) {
        // The old buffer starts with a 4-byte little-endian length, so a waiting element of 10
        // bytes moves as 14. A length of 0 or above the maximum is not copied, and entry 0 then
        // stays zeroed.
        std::uint32_t len = kvrn::get_u32le(old, 0);
        if (len > 0 && len <= MAXRCVINFOELEMSIZE)
            std::memcpy(ring, old, 4 + len);
    }
    // Flag, size and pointer change under one lock, so code that takes critical() does not meet
    // the new pointer with the old flag. The line record holds the ring from here on, and the old
    // buffer is freed once nothing in the record points to it.
    r->lc_multi_ie = 1;
    r->lc_max_rie = static_cast<unsigned>(n);
    r->lc_rie = ring;
    std::free(old);
    return t.ret(0);
}

}  // namespace

// Time-slot mode 3 sends the slot as it is, or 0 for a device without one, so the request works
// for both kinds of device.
static int get_mask(int linedev, unsigned short *maskp, const char *fn) {
    Traced t(linedev, 0, fn);
    if (!maskp)
        return t.fail(kNullPtr, "maskp == NULL");
    if (checks(t, {Check::Ifc, Check::Handle}))
        return -1;
    return run(t, {ISDN_GETMM, 0, nullptr, 0, 3, {reply_id(ISDN_RETMM)}, ISDN_RETMM, ISDN_RETMM, maskp, sizeof *maskp});
}

}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_GetParm(int linedev, unsigned int parm_id, unsigned int *valuep) {
    Traced t(linedev, 0, "cc_GetParm");
    if (!valuep)
        return t.fail(kNullPtr, "valuep == NULL");
    // Answered from the line record, with no device checks and no request, to match the way
    // cc_SetParm handles this parameter.
    if (parm_id == RECEIVE_INFO_BUF) {
        LD_CC_INFO_T *r = is_get_infop(linedev);
        if (!r)
            return t.fail(kSystem, "ldp == NULL");
        *valuep = r->lc_max_rie;
        return t.ret(0);
    }
    if (checks(t, {Check::Ifc, Check::Slot, Check::Handle}))
        return -1;
    return retdef(t, parm_id, valuep, sizeof *valuep);
}

int cc_GetParmEx(int linedev, unsigned int parm_id, PARM_INFO *parmp) {
    Traced t(linedev, 0, "cc_GetParmEx");
    if (!parmp)
        return t.fail(kNullPtr, "parmp == NULL");
    if (checks(t, {Check::Ifc, Check::Handle}))
        return -1;
    return retdef(t, parm_id, parmp, sizeof *parmp);
}

int cc_SetParm(int linedev, unsigned int parm_id, int value) {
    Traced t(linedev, 0, "cc_SetParm");
    // Handled ahead of the device checks because nothing is sent: the line record has to exist,
    // but the interface and the handle are not looked at.
    if (parm_id == RECEIVE_INFO_BUF)
        return receive_info_buf(t, value);
    if (checks(t, {Check::Slot, Check::Handle, Check::Ifc}))
        return -1;
    // One byte is sent, so a value outside 0 to 255 loses its high bits: 300 goes out as 44.
    unsigned char b = static_cast<unsigned char>(value);
    return setdef(t, parm_id, &b, 1);
}

int cc_SetParmEx(int linedev, unsigned int parm_id, PARM_INFO *parmp) {
    Traced t(linedev, 0, "cc_SetParmEx");
    if (!parmp)
        return t.fail(kNullPtr, "parmp == NULL");
    if (checks(t, {Check::Slot, Check::HandleNoErrno, Check::Ifc}))
        return -1;
    return setdef(t, parm_id, parmp->parmdata, parmp->parmdatalen);
}

int cc_SetCallingNum(int linedev, char *number) {
    Traced t(linedev, 0, "cc_SetCallingNum");
    if (!number)
        return t.fail(kNullPtr, "number == NULL");
    // The scan stops one past the limit, which is enough to tell an overlong number from one of
    // exactly NTK_BUFSZ characters without running to its end.
    std::size_t n = strnlen(number, NTK_BUFSZ + 1);
    if (n > NTK_BUFSZ)
        return t.fail(kBadParm, "calling number longer than a data part");
    if (checks(t, {Check::Slot, Check::Handle, Check::Ifc}))
        return -1;
    // The terminating NUL is neither counted nor sent. An empty number has length 0, and run then
    // sends the request without a data buffer.
    return setdef(t, CALLING_NUM_PARM, reinterpret_cast<unsigned char *>(number), static_cast<int>(n));
}

int cc_SetMinDigits(int linedev, int digits) {
    Traced t(linedev, 0, "cc_SetMinDigits");
    if (checks(t, {Check::Ifc, Check::Handle}))
        return -1;
    // The digit count goes in the header word, cut to its low byte. Time-slot mode 1 sends the
    // slot with bit 7 set, or 0 when the device has none.
    return run(t,
               {ISDN_SETMINDIG,
                static_cast<std::uint16_t>(digits & 0xFF),
                nullptr,
                0,
                1,
                {reply_id(ISDN_SETMINDIG)},
                ISDN_SETMINDIG,
                ISDN_SETMINDIG});
}

int is_getMM(int linedev, unsigned short *maskp) { return get_mask(linedev, maskp, "is_getMM"); }

int is_setMM(int linedev, unsigned short mask) {
    Traced t(linedev, 0, "is_setMM");
    if (checks(t, {Check::Ifc, Check::Handle}))
        return -1;
    // The 16-bit mask fits the header word, so there is no data part.
    return run(t, {ISDN_SETMM, mask, nullptr, 0, 3, {reply_id(ISDN_SETMM)}, ISDN_SETMM, ISDN_SETMM});
}

int cc_GetEvtMsk(int linedev, unsigned int *maskp) {
    Traced t(linedev, 0, "cc_GetEvtMsk");
    if (!maskp)
        return t.fail(kNullPtr, "maskp == NULL");
    // The request fills 16 bits while the caller's mask is wider, so the value goes through a
    // local and is widened. When the read fails, *maskp keeps what it held.
    unsigned short w = 0;
    if (is_getMM(linedev, &w) != 0)
        return t.ret(-1);
    *maskp = w;
    return t.ret(0);
}

int cc_SetEvtMsk(int linedev, unsigned int mask, int action) {
    Traced t(linedev, 0, "cc_SetEvtMsk");
    if (action < CCACT_SETMSK || action > CCACT_SUBMSK)
        return t.fail(kBadParm, "invalid action");
    unsigned short m = static_cast<unsigned short>(mask);
    // Adding or removing bits starts from the mask in force, so it takes a read request before the
    // write; setting skips the read. With 0x0005 in force and a mask of 0x0006, adding gives
    // 0x0007 and removing gives 0x0001. If the read fails, nothing is written.
    if (action != CCACT_SETMSK) {
        unsigned short cur = 0;
        if (is_getMM(linedev, &cur) != 0)
            return t.ret(-1);
        m = static_cast<unsigned short>(action == CCACT_ADDMSK ? cur | m : cur & ~m);
    }
    return t.ret(is_setMM(linedev, m) != 0 ? -1 : 0);
}
}

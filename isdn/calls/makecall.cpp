// Placing an outgoing call: the checks, the CRN and call id it takes, the
// elements of the set-up message built from the called number and the
// caller's description, the wait for the connection and the mapping of its
// outcome; and the abort that tells the firmware to drop a call.
#include <cerrno>

#include "calls/command.h"

namespace isdn {
namespace {

// Marks a field of the description as not given.
constexpr unsigned kNone = 0xFF;
// With the type and plan bytes this makes 255, the most the single length byte can state.
constexpr std::size_t kMaxCalledDigits = 253;  // one element's content, less type and plan

bool given(unsigned v) { return v != kNone; }

// A NUL-terminated string of the description that holds a number.
bool has_digits(const char *s) { return s[0] != 0 && static_cast<unsigned char>(s[0]) != kNone; }

// Every string of the description that is given (its first byte not 0xFF)
// ends inside its 32 bytes.
bool strings_end(const MAKECALL_BLK *b) {
    // The search stays within the 32 bytes, so an unterminated string is found without reading
    // past its field. It has to succeed before digits runs strlen on these strings.
    for (const char *s :
         {b->destination_sub_phone_number, b->origination_phone_number, b->origination_sub_phone_number})
        if (static_cast<unsigned char>(s[0]) != kNone && !std::memchr(s, 0, MAKECALL_NUM_SZ))
            return false;
    return true;
}

// Copies the characters without the closing zero; the element's length byte marks the end instead.
void digits(Cmd &c, const char *s) { c.put(s, std::strlen(s)); }

// One traced element: id and length byte are written around what fill adds.
template <class F> int element(Cmd &c, const char *name, unsigned id, F fill) {
    trace(g_IsdnTlgInformationLabel, c.dev, c.crn, "cc_MakeCall", "%s", name);
    c.put(id);
    // Remembers where the length byte sits; it is written as 0 and patched once fill has run. For
    // the channel element, fill adds four bytes, so c.len - at - 1 gives 4.
    int at = c.len;
    c.put(0);
    fill();
    c.m.buf[at] = static_cast<unsigned char>(c.len - at - 1);
    return 1;
}

// The elements of the set-up message in their order; their number.
int setup_elements(Cmd &c, const char *phone_num, const MAKECALL_BLK *b) {
    // Elements are written straight to the data part and counted on the way. Channel and called
    // number are always there, so a call without a description returns 2.
    int n = 0;
    // All three values must be given and at least one must be nonzero, so a description filled
    // with zeros yields no bearer element.
    if (b && given(b->BC_xfer_cap) && given(b->BC_xfer_mode) && given(b->BC_xfer_rate) &&
        (b->BC_xfer_cap || b->BC_xfer_mode || b->BC_xfer_rate))
        n += element(c, "BEARER_CAPABILITY_IE", 0x04, [&] {
            c.put(b->BC_xfer_cap);
            c.put(b->BC_xfer_mode);
            c.put(b->BC_xfer_rate);
            // The content is three bytes, four with a layer 1 protocol, and five when that
            // protocol is 1 or 8, the two values that are followed by the user rate.
            if (given(b->usrinfo_layer1_protocol)) {
                c.put(b->usrinfo_layer1_protocol);
                if (b->usrinfo_layer1_protocol == 1 || b->usrinfo_layer1_protocol == 8)
                    c.put(b->usr_rate);
            }
        });
    n += element(c, "CHANNEL_ID_IE", 0x18, [&] {
        c.put(1);
        c.put(3);
        // The slot and interface id come from the command, so both must be settled before the
        // elements are built.
        c.put(c.ts);
        c.put(c.ifc);
    });
    // Follows the same rule as the bearer element: both values given, not both zero. The service
    // is written ahead of the coding value.
    if (b && given(b->facility_coding_value) && given(b->facility_feature_service) &&
        (b->facility_coding_value || b->facility_feature_service))
        n += element(c, "NETWORK_FACILITY_IE", 0x20, [&] {
            c.put(0);
            c.put(b->facility_feature_service);
            c.put(b->facility_coding_value);
        });
    // The number is left out altogether unless its type and plan are given too. Two zero bytes
    // stand between the plan and the digits.
    if (b && has_digits(b->origination_phone_number) && given(b->origination_number_type) &&
        given(b->origination_number_plan))
        n += element(c, "CALLER_NUMBER_IE", 0x6C, [&] {
            c.put(b->origination_number_type);
            c.put(b->origination_number_plan);
            c.put(0);
            c.put(0);
            digits(c, b->origination_phone_number);
        });
    if (b && has_digits(b->origination_sub_phone_number) && given(b->origination_sub_number_type) &&
        given(b->origination_sub_number_plan))
        n += element(c, "CALLER_SUB_ADDR_IE", 0x6D, [&] {
            c.put(b->origination_sub_number_type);
            c.put(b->origination_sub_number_plan);
            digits(c, b->origination_sub_phone_number);
        });
    n += element(c, "CALLED_NUMBER_IE", 0x70, [&] {
        // Without a description, type and plan go out as 0xFF.
        c.put(b ? b->destination_number_type : kNone);
        c.put(b ? b->destination_number_plan : kNone);
        digits(c, phone_num);
    });
    if (b && has_digits(b->destination_sub_phone_number) && given(b->destination_sub_number_type) &&
        given(b->destination_sub_number_plan))
        n += element(c, "CALLED_SUB_ADDR_IE", 0x71, [&] {
            c.put(b->destination_sub_number_type);
            c.put(0);
            digits(c, b->destination_sub_phone_number);
        });
    const UUI_BLK *u = b ? b->usrinfo_bufp : nullptr;
    // The length counts the protocol byte, so a length of 5 sends the protocol and four data
    // bytes. A length of 1 would carry no data and gives no element.
    if (u && given(u->protocol) && u->length > 1)
        // The information bytes go out as they are, zero bytes included.
        n += element(c, "USER_USER_IE", 0x7E, [&] {
            c.put(u->protocol);
            c.put(u->data, static_cast<std::size_t>(u->length - 1));
        });
    return n;
}

void trace_block(int dev, const MAKECALL_BLK *b) {
    // The %.32s formats matter: this runs before strings_end has checked the numbers, so an
    // unterminated one must not be read beyond its field.
    trace(g_IsdnTlgExternalParms, dev, 0, "cc_MakeCall",
          "BC_xfer_cap=0x%X,BC_xfer_mode=0x%X,BC_xfer_rate=0x%X,usrinfo_layer1_protocol=0x%X,usr_rate=0x%X,"
          "destination_number_type=0x%X,destination_number_plan=0x%X,destination_sub_number_type=0x%X,"
          "destination_sub_number_plan=0x%X,destination_sub_phone_number=%.32s,origination_number_type=0x%X,"
          "origination_number_plan=0x%X,origination_phone_number=%.32s,origination_sub_number_type=0x%X,"
          "origination_sub_number_plan=0x%X,origination_sub_phone_number=%.32s,facility_feature_service=0x%X,"
          "facility_coding_value=0x%X,usrinfo_bufp=0x%lX,nsfc_bufp=0x%lX",
          b->BC_xfer_cap, b->BC_xfer_mode, b->BC_xfer_rate, b->usrinfo_layer1_protocol, b->usr_rate,
          b->destination_number_type, b->destination_number_plan, b->destination_sub_number_type,
          b->destination_sub_number_plan, b->destination_sub_phone_number, b->origination_number_type,
          b->origination_number_plan, b->origination_phone_number, b->origination_sub_number_type,
          b->origination_sub_number_plan, b->origination_sub_phone_number, b->facility_feature_service,
          b->facility_coding_value, static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(b->usrinfo_bufp)),
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(b->nsfc_bufp)));
}

// Looks at bits 8 to 15 alone: 0x210 matches, 0x310 does not. cc_MakeCall uses it to decide
// whether the caller keeps the CRN.
bool q931(std::uint32_t e) { return (e & 0xFF00) == 0x200; }

// The call is given up: its call id and CRN go back, the caller gets no CRN.
int give_up(Traced &t, Cmd &c, CRN *crnp, bool callid, int err) {
    // True only after a failed send. When the failure arrived as an event, the call id is not
    // released here.
    if (callid)
        new_release_callid(c.dev, c.callid);
    is_release_crn(c.dev, c.crn);
    *crnp = 0;
    cc_seterror(err);
    return t.ret(-1);
}

}  // namespace
}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_MakeCall(int linedev, CRN *crnp, char *phone_num, MAKECALL_BLK *makecallp, int timeout, unsigned int mode) {
    Traced t(linedev, 0, "cc_MakeCall");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "cc_MakeCall",
          "pCRN=0x%lX,phone_num=%s,pMakeCallBlk=0x%lX,timeout=%d,mode=0x%X",
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(crnp)), phone_num ? phone_num : "(null)",
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(makecallp)), timeout, mode);
    // Tested first because everything after it may write through the pointer.
    if (!crnp)
        return t.fail(kNullPtr, "pCRN == NULL");
    if (makecallp)
        trace_block(linedev, makecallp);
    *crnp = 0;
    // May change timeout from -1 to -2, so the send further down must use this adjusted value.
    if (!check_wait(t, mode, &timeout))
        return -1;
    Cmd c;
    c.dev = linedev;
    if (!check_ifc(t, c))
        return -1;
    if (!is_timeslot(linedev))
        return t.fail(kBadTs, "is_timeslot == FALSE");
    if (!phone_num)
        return t.fail(kBadParm, "phone_num == NULL");
    // Reads at most 254 characters, enough to tell a number that fits from one that does not,
    // however long the string is.
    if (strnlen(phone_num, kMaxCalledDigits + 1) > kMaxCalledDigits)
        return t.fail(kBadParm, "phone_num longer than one element holds");
    if (makecallp && !strings_end(makecallp))
        return t.fail(kBadParm, "MAKECALL_BLK number without its zero byte");
    // Five reply entries are reserved for the five codes written below in mode 0. In mode EV_ASYNC
    // none are reserved and none written.
    if (!check_handle(t, c) || !check_record(t, c) || !get_blocks(t, c, mode == EV_ASYNC ? 0 : 5, true))
        return -1;
    // From here on the call holds a CRN, and soon a call id; each early exit has to give back what
    // was taken so far.
    int crn = is_get_next_crn(linedev);
    if (crn == -1)
        return t.fail(kBadCrn, "GET_NEXT_CRN failed");
    c.crn = static_cast<CRN>(crn);
    c.callid = new_get_next_callid(linedev);
    if (c.callid == IS_INVCALLID) {
        is_release_crn(linedev, c.crn);
        return t.fail(kBadCallid, "call_id == IS_INVCALLID");
    }
    // The mapping must exist before the send: is_DrvAbort, used after a time-out, finds the call
    // id through the CRN.
    is_map_crn2callid(linedev, c.crn, c.callid);
    // Checked only now, after both ids were taken, which is why the failure path releases the two
    // of them.
    c.ts = ts_of(linedev);
    if (c.ts == IS_INVTS) {
        new_release_callid(linedev, c.callid);
        is_release_crn(linedev, c.crn);
        return t.fail(kBadTs, "tslot == IS_INVTS");
    }
    if (mode == 0)
        c.entries({ISDN_RESTART, CALL_DISC, CALL_REJECTION, ISDN_ERROR, CALL_CONNECT});
    // Holds the place of the element count at index 0, which the next line fills in once the
    // elements are written. With no description the byte ends up as 2.
    c.put(0);
    c.m.buf[0] = static_cast<unsigned char>(setup_elements(c, phone_num, makecallp));
    append_pending(t, c);
    c.header(c.callid, CALL_SETUP, c.ts | 0x80);
    if (!send_wait(t, c, CCEV_CONNECTED, CCEV_TASKFAIL, timeout, mode, 0)) {
        // Read at once, since is_DrvAbort below sends a command of its own and may record another
        // error.
        std::uint32_t e = static_cast<std::uint32_t>(ntk_lasterr(linedev));
        // The wait timed out. The caller keeps the CRN, because the call may still exist in the
        // firmware.
        if (e == 2) {
            *crnp = c.crn;
            is_DrvAbort(c.crn);
            // Set after the abort, so that an error of the abort does not replace the time-out.
            // The abort's own result is ignored.
            cc_seterror(2);
            trace_error(linedev, c.crn, "cc_MakeCall", "_ntk_send_sync timed out");
            return -1;
        }
        // The caller keeps the CRN here too, and gets the error unchanged.
        if (q931(e)) {
            *crnp = c.crn;
            cc_seterror(static_cast<int>(e));
            return -1;
        }
        // The message never reached the firmware: nothing else frees the call id.
        return give_up(t, c, crnp, true, static_cast<int>(e));
    }
    // In mode EV_ASYNC the CRN is handed over once the message is sent, before the outcome is
    // known. In mode 0 any event except CCEV_TASKFAIL counts as success.
    if (mode == EV_ASYNC || c.m.eb.ev_event != CCEV_TASKFAIL) {
        *crnp = c.crn;
        return t.ret(0);
    }
    CALL_STRUCT_T *cs = is_get_crnp(linedev, c.crn);
    // The cause is sought in order: the call structure, the event, the device's last error, and
    // last kSystem, so the caller never gets an error of 0.
    std::uint32_t cause = cs ? cs->cs_cause : 0;
    // A failure the call holds no cause for fails with the event's own error.
    if (cause == 0)
        cause = evcause(c.m.eb);
    if (cause == 0)
        cause = static_cast<std::uint32_t>(ntk_lasterr(linedev));
    if (cause == 0)
        cause = kSystem;
    trace_error(linedev, c.crn, "cc_MakeCall", "ev_event == errevt,cause=0x%X", cause);
    if (q931(cause)) {
        *crnp = c.crn;
        cc_seterror(static_cast<int>(cause));
        return t.ret(-1);
    }
    // Reached with a cause outside 0x2xx: the CRN is released and the caller's copy is set back to
    // 0.
    return give_up(t, c, crnp, false, static_cast<int>(cause));
}

int is_DrvAbort(CRN crn) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, "is_DrvAbort");
    if (!prepare(t, c, kRecord | kCallid | kDataPart, 0))
        return -1;
    // The data part is this single byte, sent under ISDN_ECHO with the call id in the header. No
    // replies are reserved, since send_only does not wait for the result.
    c.put(ISDN_RESTART);
    c.header(c.callid, ISDN_ECHO, c.ts | 0x80);
    return send_only(t, c) ? t.ret(0) : -1;
}
}

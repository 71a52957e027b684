// The board-level driver messages: read and set a board's ISDN interface id
// (0x200A, 0x2009) and name the D-channel board of an NFAS group (0x200B),
// and the firmware query of a board's network type.
#include <cerrno>

#include "isdn.h"
#include "kql.h"

namespace {

// Failure value of the three unsigned short functions here. It cannot be confused with an
// interface id that is_setifcid accepts, as those end at 31.
constexpr unsigned short kFail = 0xFFFF;

// Checks a board device and gives its driver handle, or -1 with the device
// error recorded.
int board_handle(int bddev, bool with_errno) {
    if (is_timeslot(bddev)) {
        ntk_set_lasterr(bddev, 168);
        return -1;
    }
    ntk_set_lasterr(bddev, 170);
    int h = kq_claimdev(bddev);
    if (h == -1) {
        ntk_set_lasterr(bddev, isdn::kSystem);
        // Only is_getifcid asks for errno as well; the two setters leave it alone here.
        if (with_errno)
            errno = EINVAL;
    }
    return h;
}

// One board message with its data; 0 when the identifier came back.
int board_message(int bddev, int h, unsigned short ident, const unsigned char *data, int len, void *dest,
                  std::size_t destsz) {
    tki::Msg m;
    // One identifier serves as the command's code, the expected reply and the awaited event, which
    // is why the final comparison with ident decides success.
    m.cmd = ntk_getfreecmd(MT_DRVCMD, ident, static_cast<unsigned short>(h), 1, 1);
    m.buf = ntk_getfreebuf();
    if (!m.cmd || !m.buf) {
        errno = ENOMEM;
        return -1;
    }
    isdn::put_entry(m.cmd, 0, ident);
    std::memcpy(m.buf, data, static_cast<std::size_t>(len));
    // Only a query passes dest; the setters pass null and get no reply destination. The guard is
    // set up before the send so that the destination is in place when the reply arrives.
    tki::DestGuard g(dest ? tki::devrec(bddev) : nullptr, dest, destsz);
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, m.buf, len, bddev, 1, ident, CCEV_TASKFAIL, -1, &m.eb, 0,
                       0) == -1)
        return -1;
    return m.eb.ev_event == ident ? 0 : -1;
}

}  // namespace

extern "C" {

unsigned short is_getifcid(int bddev) {
    isdn::Traced t(bddev, 0, "is_getifcid");
    int h = board_handle(bddev, true);
    if (h == -1)
        return kFail;
    unsigned char zero[2] = {};
    std::uint16_t word = 0;
    // The two zero bytes are only the request's data; the id comes back in word through the reply
    // destination.
    if (board_message(bddev, h, isdn::KQ_GETINTFCIDCMPLT, zero, 2, &word, sizeof word) != 0)
        return kFail;
    t.ret(word);
    return word;
}

unsigned short is_setifcid(int bddev, unsigned short ifc) {
    isdn::Traced t(bddev, 0, "is_setifcid");
    int h = board_handle(bddev, false);
    if (h == -1)
        return kFail;
    // Ids 0 to 31 pass; 32 is refused with kBadParm before any message is sent.
    if (ifc > 31) {
        ntk_set_lasterr(bddev, isdn::kBadParm);
        return kFail;
    }
    unsigned char d[2];
    kvrn::put_u16le(d, 0, ifc);
    if (board_message(bddev, h, isdn::KQ_SETINTFCIDCMPLT, d, 2, nullptr, 0) != 0)
        return kFail;
    return static_cast<unsigned short>(t.ret(0));
}

unsigned short is_setnfasbd(int bddev, int dchandev) {
    isdn::Traced t(bddev, 0, "is_setnfasbd");
    int h = board_handle(bddev, false);
    if (h == -1)
        return kFail;
    if (is_timeslot(dchandev)) {
        ntk_set_lasterr(bddev, isdn::kBadParm);
        return kFail;
    }
    // The message names the D-channel board by its driver handle, not its device number, so that
    // device is claimed too. A failed claim is recorded on dchandev, whereas a time-slot dchandev
    // is recorded on bddev.
    int dh = kq_claimdev(dchandev);
    if (dh == -1) {
        ntk_set_lasterr(dchandev, isdn::kSystem);
        return kFail;
    }
    unsigned char d[4];
    kvrn::put_u32le(d, 0, static_cast<std::uint32_t>(dh));
    if (board_message(bddev, h, isdn::KQ_SETNFASBDCMPLT, d, 4, nullptr, 0) != 0)
        return kFail;
    return static_cast<unsigned short>(t.ret(0));
}

int is_GetNet(int bddev, unsigned int *netp) {
    isdn::Traced t(bddev, 0, "is_GetNet");
    if (!netp)
        return t.fail(isdn::kNullPtr, "netp == NULL");
    if (is_timeslot(bddev))
        return t.fail(isdn::kBadTs, "is_timeslot == TRUE");
    int h = kq_claimdev(bddev);
    if (h == -1) {
        errno = EINVAL;
        return t.fail(isdn::kSystem, "hand == -1");
    }
    // The query's header needs the interface id, which costs a complete board message of its own.
    // It runs before the guard below, because board_message sets a reply destination for the same
    // device.
    unsigned ifc = is_getifcid(bddev);
    if (ifc == 0xFFFF)
        return t.fail(262, "ifc_id == -1");
    *netp = 0;
    // The reply is written straight to the caller's variable, cleared beforehand so that a failed
    // send does not leave an old value there.
    tki::DestGuard g(tki::devrec(bddev), netp, sizeof *netp);
    tki::Msg m;
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(h), 1, 1);
    if (!m.cmd) {
        errno = ENOMEM;
        return t.fail(isdn::kNoMem, "no memory");
    }
    isdn::put_hdr(m.cmd, ifc, 0, 0, isdn::ISDN_GETPROT, 0);
    isdn::put_entry(m.cmd, 0, isdn::reply_id(isdn::ISDN_RETPROT));
    // ISDN_RETPROT is passed as both the awaited and the error event, so a refusal by the firmware
    // shows only in the cause checked afterwards.
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, nullptr, 0, bddev, 1, isdn::ISDN_RETPROT,
                       isdn::ISDN_RETPROT, -1, &m.eb, 0, 0) == -1) {
        // Copies the device's error to the library's; ret is used instead of fail so that no other
        // code replaces it.
        cc_seterror(static_cast<int>(ntk_lasterr(bddev)));
        return t.ret(-1);
    }
    // A completion without event data counts as cause 0 and therefore as success.
    if (isdn::evcause(m.eb) != 0)
        return t.fail(265, "ec_error_cause != ISDN_OK");
    return t.ret(0);
}
}

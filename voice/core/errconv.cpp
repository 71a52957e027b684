// Error events and code conversion: which error event (137 channel, 238
// board or driver) answers a command, and the translation of driver,
// tone-detection, speed-and-volume and switching-handler codes into EVC_*
// codes. Each conversion is a table of {from, to} with one look-up.
#include "fwcodes.h"
#include "kvnames.h"
#include "vc_core.h"

namespace {

using kvrn::CodeRow;
using kvrn::lookup;

bool in(const unsigned char *set, std::size_t n, unsigned v) {
    for (std::size_t i = 0; i < n; ++i)
        if (set[i] == v)
            return true;
    return false;
}

// Driver error codes (fw_errcode); every other code is a bad device.
const CodeRow kDriverCodes[] = {
    {1, EVC_BADPARM},  {3, EVC_BADPARM},  {4, EVC_BADPARM},  {5, EVC_BADPARM},  {6, EVC_BADPARM},
    {7, EVC_BADPARM},  {9, EVC_BADPARM},  {10, EVC_BADPARM}, {19, EVC_BADPARM}, {20, EVC_BADPARM},
    {22, EVC_BADPARM}, {23, EVC_BADPARM}, {2, EVC_TIMEOUT},  {26, EVC_TIMEOUT}, {8, EVC_FWERROR},
    {17, EVC_BUSY},    {21, EVC_BUSY},    {24, EVC_BUSY},    {25, EVC_BUSY},    {18, EVC_BADDEV},
};

// Firmware call-status codes to DE_* codes.
const CodeRow kCallStatus[] = {
    {2, DE_RINGS}, {3, DE_LCOFF},   {4, DE_SILOFF}, {5, DE_SILON},  {13, DE_LCON},
    {14, DE_WINK}, {15, DE_RNGOFF}, {19, DE_VAD},   {32, DE_LCREV},
};

// Tone-template and tone-generation status.
const CodeRow kToneStatus[] = {
    {1, EVC_INVSUBCMD},  {2, EVC_CHANNUM},  {16, EVC_BUSY},    {32, EVC_BUSY},    {17, EVC_BADPARM}, {19, EVC_BADPARM},
    {18, EVC_FREQDET},   {20, EVC_CADENCE}, {21, EVC_ASCII},   {22, EVC_DIGTYPE}, {23, EVC_TONEID},  {24, EVC_MAXTMPLT},
    {25, EVC_MSGSTATUS}, {33, EVC_FLAGGEN}, {34, EVC_FREQGEN}, {35, EVC_AMPLGEN},
};

// Resource replies (kv_cmd 80) by sub-command.
const CodeRow kRscAssign[] = {{0, 0}, {13, vcx::EVC_RSC_NONE}, {14, vcx::EVC_RSC_INUSE}, {17, vcx::EVC_RSC_DSP}};
const CodeRow kRscUnassign[] = {{0, 0}, {14, vcx::EVC_RSC_INUSE}, {17, vcx::EVC_RSC_DSP}};
const CodeRow kRscError[] = {{5, vcx::EVC_RSC_SUBCMD}, {6, vcx::EVC_RSC_CHANNUM}, {14, vcx::EVC_RSC_ID}};

}  // namespace

extern "C" {

unsigned int vcErrTyp(const unsigned char *msg) {
    static const unsigned char kChanCmdsDrv[] = {0, 1, 2, 3, 4, 6, 19, 26};
    static const unsigned char kChanCmdsFw[] = {0, 2, 3, 4, 6, 19, 26, 27};
    static const unsigned char kChanSubs[] = {0, 22, 27};
    unsigned t = vcx::get_u16le(msg, KVD_MSGTYPE);
    unsigned c = msg[KVD_CMD];
    unsigned s = msg[KVD_CMD_SUB2];
    if (t != MT_FWCMD && t != MT_REPLY)
        return in(kChanCmdsDrv, sizeof kChanCmdsDrv, c) ? VCEV_ERROR : VCEV_BDERROR;
    if (in(kChanCmdsFw, sizeof kChanCmdsFw, c))
        return VCEV_ERROR;
    if (c == 1 && in(kChanSubs, sizeof kChanSubs, s))
        return VCEV_ERROR;
    return VCEV_BDERROR;
}

unsigned short vc_error_type(const unsigned char *msg) { return static_cast<unsigned short>(vcErrTyp(msg)); }

int vc_conv_err(int drvcode) { return lookup(kDriverCodes, drvcode, EVC_BADDEV); }

int vc_conv_evt(int fwcode) { return lookup(kCallStatus, fwcode, -1); }

int _vc_gtderr(int status) { return lookup(kToneStatus, status, EVC_BADPARM); }

int _vc_spdvolerr(int sub, int status) {
    static const CodeRow kSpdVol[] = {
        {2, EVC_SVMTSIZE}, {3, EVC_SVMTRANGE}, {4, EVC_NONZEROSIZE}, {11, EVC_FEATUREDISABLED}};
    if (status == 1)
        return sub == 26 ? EVC_SVADJBLKS : EVC_SPDVOL;
    return lookup(kSpdVol, status, EVC_BADPARM);
}

unsigned short _vc_sherr(const unsigned char *reply) {
    unsigned cmd = reply[KVR_CMD];
    unsigned lstat = reply[KVR_LSTAT];
    unsigned sub = reply[KVR_SUB];
    unsigned bcnt = vcx::get_u16le(reply, KVR_BCNT);
    int code = EVC_FWERROR;
    if (cmd == SH_VC_CMD || cmd == SH_AG_CMD) {
        if (sub == vcx::SH_ERROR)
            code = bcnt == 0 ? EVC_SH_CMDBLOCK : bcnt == 1 ? EVC_SH_BADCMD : EVC_FWERROR;
        else
            code = lstat == 0 ? 0 : static_cast<int>(lstat) + 16;
    } else if (cmd == VC_RSC_ID) {
        // Statuses the tables do not list are reported as firmware errors.
        if (sub == vcx::RSC_ASSIGN)
            code = lookup(kRscAssign, static_cast<int>(lstat), EVC_FWERROR);
        else if (sub == vcx::RSC_UNASSIGN)
            code = lookup(kRscUnassign, static_cast<int>(lstat), EVC_FWERROR);
        else if (sub == vcx::RSC_ERROR)
            code = lookup(kRscError, static_cast<int>(lstat), EVC_FWERROR);
    }
    return static_cast<unsigned short>(code);
}

// Fails a running play or record: the completion that the stop provokes
// turns into the error event with this code. The code is recorded before the
// stop goes out so that its completion always finds it.
int _vc_error(VC_DEVSTRUCT *devp, int code) {
    if (!devp)
        return 0;
    if (devp->dv_extattr)
        devp->dv_extattr->errorcode = static_cast<unsigned int>(code);
    int ddd = vcx::handle_ok(devp->dv_handle) ? vc_handle[devp->dv_handle].vc_ddd : -1;
    if (vc_stopch(ddd, EV_ASYNC | 0x100) != 0)
        vcx::tr_error(ddd, "_vc_error: stop of the channel failed");
    return 0;
}
}

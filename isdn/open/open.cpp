// Opening and closing ISDN line devices: the trunk device, its line record,
// and the registration of its board with the board's interface id, read
// once per board and process; the close blocks a B channel, empties and
// frees the record and closes the trunk device.
#include <cerrno>
#include <string>

#include "isdn.h"
#include "tlg.h"

namespace {
unsigned g_open_count;  // opens of the process; the first empties the tables
}

extern "C" {

int isdn_init(void) {
    is_init_dchaninfo();
    return is_ld_cc_info_init();
}

int is_parse_devname(char *name, int *bd, int *ts) {
    if (!bd || !ts)
        return -1;
    return isdn::parse_name(name, bd, ts) ? 0 : -1;
}

int cc_Open(int *linedevbuf, char *name, unsigned short rfu) {
    isdn::Traced t(0, 0, "cc_Open");
    isdn::trace(g_IsdnTlgExternalEntryArgs, 0, 0, "cc_Open", "name=%s,rfu=%u", name ? name : "(null)", rfu);
    if (!linedevbuf || !name) {
        cc_seterror(isdn::kNullPtr);
        if (linedevbuf)
            *linedevbuf = -1;
        return t.ret(-1);
    }
    int result = -1;
    int ld = -1;
    {
        std::lock_guard<std::mutex> lk(isdn::open_critical());
        if (g_open_count++ == 0) {
            isdn::trace(g_IsdnTlgInformationLabel, 0, 0, "cc_Open", "isdn_init() called");
            isdn_init();
        }
        ld = tk_open(name, 0);
        if (ld == -1) {
            cc_seterror(4);
            *linedevbuf = -1;
            return t.ret(-1);
        }
        // Steps that undo the record (drop) and close the line (close_line).
        auto drop = [&] {
            is_remove_ts_bd(ld);
            is_remove_dev_handle(ld);
        };
        bool ok = false;
        int bd = -1;
        int ts = -1;
        if (get_tag(ld) == TK_QN5) {
            cc_seterror(4);
        } else if (is_insert_dev_handle(ld) != 0) {
            cc_seterror(273);
        } else if (is_fill_ts_bd(ld, name) != 0) {
            is_remove_dev_handle(ld);
        } else if (is_parse_devname(name, &bd, &ts) != 0) {
            drop();
        } else if (is_bdid2net(bd) != -1) {
            ok = true;
        } else {
            // The board device: the line itself when its name is the board's.
            bool own = ts == -1;
            std::string bdname(name, isdn::board_prefix(name));
            int bddev = own ? ld : tk_open(bdname.data(), 0);
            if (bddev == -1) {
                cc_seterror(4);
                drop();
            } else {
                unsigned short ifc = is_getifcid(bddev);
                bool registered = false;
                if (ifc == 0xFFFF)
                    cc_seterror(262);
                else
                    registered = insert_bdnet_info(bd, bddev, 0, ifc) == 0 && remove_bd_info(bddev) == 0;
                bool closed = own || tk_close(bddev) == 0;
                ok = registered && closed;
                if (!ok)
                    drop();
            }
        }
        if (ok) {
            *linedevbuf = ld;
            result = 0;
        } else {
            tk_close(ld);
            *linedevbuf = -1;
        }
    }
    if (result == 0 && TlgRegisterClient(g_IsdnTlgModuleHandle, ld, name) == 1)
        TlgTraceMessageVarg("TlgRegisterClient() in cc_Open() for %s failed\n", name);
    return t.ret(result);
}

int cc_Close(int linedev) {
    isdn::Traced t(linedev, 0, "cc_Close");
    int result = 0;
    {
        std::lock_guard<std::mutex> lk(isdn::open_critical());
        LD_CC_INFO_T *r = is_get_infop(linedev);
        if (!r) {
            isdntk_set_lasterr(linedev, isdn::kSystem);
            result = -1;
        } else {
            r->restart = 2;
            if (is_timeslot(linedev) && cc_BlockTs(linedev) != 0) {
                errno = EINVAL;
                result = -1;
            }
            // The record goes whether or not the channel could be blocked:
            // the trunk device is closed below in any case.
            r->restart = 0;
            if (is_remove_ts_bd(linedev) != 0) {
                errno = EINVAL;
                result = -1;
            }
            is_clean_restart(linedev);
            if (is_remove_dev_handle(linedev) != 0) {
                errno = EINVAL;
                result = -1;
            }
        }
        if (tk_close(linedev) != 0) {
            errno = EINVAL;
            result = -1;
        }
    }
    if (TlgUnRegisterClient(g_IsdnTlgModuleHandle, linedev) == 1)
        TlgTraceMessageVarg("TlgUnRegisterClient() in cc_Close() for %d failed\n", linedev);
    return t.ret(result);
}
}

// The event fetcher of the old driver: one message read from the device's
// node becomes one event of the runtime, chosen by the reply command the
// driver wrote in the message's header.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kql.h"
#include "kvos.h"
#include "otk.h"

namespace {

constexpr int kDataMax = 48;  // data part read with a message

// What a reply command becomes: the event and, for the signalling rows, the
// two-byte signalling word (low byte first).
struct EventRow {
    int cmd;
    unsigned event;
    bool sig;
    unsigned char word[2];
};

constexpr EventRow kEvents[] = {
    {0x01, 0x2048, false, {0, 0}},      {0x06, 0x2050, false, {0, 0}},      {0x50, 0x204D, true, {0x40, 0x04}},
    {0x51, 0x204D, true, {0x44, 0x00}}, {0x52, 0x204D, true, {0x80, 0x08}}, {0x53, 0x204D, true, {0x88, 0x00}},
    {0x62, 0x204C, false, {0, 0}},      {0x70, 0x204D, true, {0x10, 0x01}}, {0x71, 0x204D, true, {0x11, 0x00}},
    {0x72, 0x204D, true, {0x20, 0x02}}, {0x73, 0x204D, true, {0x22, 0x00}}, {0x74, 0x204D, true, {0x00, 0x10}},
    {0x75, 0x204F, false, {0, 0}},      {0x83, 0x204E, false, {0, 0}},      {0x88, 0x2049, false, {0, 0}},
    {0xF0, 0x204A, false, {0, 0}},
};

constexpr unsigned kEvDatTest = 0x204B;

const EventRow *row_of(int cmd) {
    for (const EventRow &r : kEvents)
        if (r.cmd == cmd)
            return &r;
    return nullptr;
}

// The data test's answer: 0 when the walking-ones pattern arrived whole,
// else 0xFF; then the first seven bytes that arrived.
EV_EBLK *data_test(DV_DEVSTRUCT *devp, EV_EBLK *b, const unsigned char *data, int got) {
    unsigned char verdict = got >= 8 ? 0 : 0xFF;
    for (int i = 0; i < 8 && i < got && verdict == 0; ++i)
        if (data[i] != (1u << i))
            verdict = 0xFF;
    b->ev_data[0] = verdict;
    for (int i = 0; i < 7 && i < got; ++i)
        b->ev_data[1 + i] = data[i];
    b->ev_event = kEvDatTest;
    b->ev_len = 1;
    b->ev_dev = static_cast<unsigned>(devp->dv_handle);
    _kq_putevt(devp->dv_handle, kEvDatTest, 1, b->ev_data, 0);
    return b;
}

}  // namespace

extern "C" EV_EBLK *tk_getevt(DV_DEVSTRUCT *devp) {
    if (!devp)
        return nullptr;
    unsigned char ctl[TK_DRVCMD_HDRSZ];
    unsigned char data[kDataMax];
    strbuf c{TK_DRVCMD_HDRSZ, 0, reinterpret_cast<char *>(ctl)};
    strbuf d{kDataMax, 0, reinterpret_cast<char *>(data)};
    int flags = 0;
    if (getmsg(devp->dv_fd, &c, &d, &flags) < 0)
        return nullptr;
    if (c.len <= 0 && d.len <= 0)  // the driver hung up, or an empty message
        return nullptr;
    if (c.len < TK_DRVCMD_HDRSZ) {
        _dv_Abort("No command byte for TKI event");
        return nullptr;
    }
    const int got = d.len > 0 ? d.len : 0;
    const int cmd = ctl[TK_OFF_REPLYCMD];
    const EventRow *row = row_of(cmd);
    if (cmd != TKT_DATRSP && !(row && row->sig) && !(cmd & TK_MSG_NODATA) && got == 0) {
        _dv_Abort("No variable data for TKI event");
        return nullptr;
    }
    EV_EBLK *b = ev_getblk(0);
    if (!b)
        return nullptr;
    b->ev_event = 0;
    b->ev_len = 0;
    b->ev_data[0] = 0;
    b->ev_datap = nullptr;
    if (cmd == TKT_DATRSP)
        return data_test(devp, b, data, got);

    b->ev_event = row ? row->event : static_cast<unsigned>(cmd);
    if (row && row->sig) {
        b->ev_len = 2;
        b->ev_data[0] = row->word[0];
        b->ev_data[1] = row->word[1];
    } else if (!(cmd & TK_MSG_NODATA)) {
        b->ev_len = static_cast<unsigned>(got);
        if (got <= static_cast<int>(sizeof b->ev_data)) {
            std::memcpy(b->ev_data, data, static_cast<size_t>(got));
        } else {
            b->ev_datap = std::malloc(static_cast<size_t>(got));
            if (!b->ev_datap) {
                std::free(b);
                errno = ENOMEM;
                return nullptr;
            }
            std::memcpy(b->ev_datap, data, static_cast<size_t>(got));
        }
    }
    b->ev_dev = static_cast<unsigned>(devp->dv_handle);
    void *p = b->ev_len > sizeof b->ev_data ? b->ev_datap : static_cast<void *>(b->ev_data);
    _kq_putevt(devp->dv_handle, b->ev_event, b->ev_len, p, 0);
    return b;
}

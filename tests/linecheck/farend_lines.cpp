// The far end's lines and their call events (see farend_lines.h).
#include "farend_lines.h"

#include <kql.h>
#include <tki_ntk.h>

#include <algorithm>
#include <cstdio>

#include "kvnames.h"

namespace farend {

namespace {

// The names events are reported by.
const kvrn::NameRow kEventNames[] = {
    {CCEV_TASKFAIL, "taskfail"},       {CCEV_ANSWERED, "answered"},       {CCEV_ACCEPT, "accept"},
    {CCEV_DROPCALL, "dropcall"},       {CCEV_RESTART, "restart"},         {CCEV_ALERTING, "alerting"},
    {CCEV_CONNECTED, "connected"},     {CCEV_OFFERED, "offered"},         {CCEV_DISCONNECTED, "disconnected"},
    {CCEV_PROCEEDING, "proceeding"},   {CCEV_PROGRESSING, "progressing"}, {CCEV_USRINFO, "usrinfo"},
    {CCEV_FACILITY, "facility"},       {CCEV_NOTIFY, "notify"},           {CCEV_ISDNMSG, "isdnmsg"},
    {CCEV_SETUP_ACK, "setup_ack"},     {CCEV_HOLDACK, "holdack"},         {CCEV_HOLDCALL, "holdcall"},
    {CCEV_HOLDREJ, "holdrej"},         {CCEV_RETRIEVEACK, "retrieveack"}, {CCEV_RETRIEVECALL, "retrievecall"},
    {CCEV_RETRIEVEREJ, "retrieverej"}, {CCEV_STATUS, "status"},
};

// The high half of each byte comes first and leading zeros stay, so 0x0A gives "0A" and n bytes
// give 2n digits.
std::string hex(const unsigned char *p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    for (size_t i = 0; i < n; ++i) {
        h += digits[p[i] >> 4];
        h += digits[p[i] & 15];
    }
    return h;
}

// An event as reported: its name, with ":0xERR" when it carries an error.
std::string event_text(long type, long err) {
    char buf[48];
    // Types absent from the table come back as null and are shown by number. CCEV_TASKFAIL with
    // error 0x212 becomes "taskfail:0x212", and with error 0 just "taskfail".
    const char *name = kvrn::name_of(kEventNames, type, nullptr);
    if (name)
        std::snprintf(buf, sizeof buf, "%s", name);
    else
        std::snprintf(buf, sizeof buf, "0x%lX", static_cast<unsigned long>(type));
    std::string t = buf;
    if (err != 0) {
        std::snprintf(buf, sizeof buf, ":0x%lX", static_cast<unsigned long>(err));
        t += buf;
    }
    return t;
}

}  // namespace

std::string last_error() {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(cc_geterror()));
    return buf;
}

// Nothing pumps events any more at this point, so the drop is made with mode 0 instead of EV_ASYNC
// and the release follows directly. The device is closed last, after its call is gone.
Lines::~Lines() {
    for (auto &[n, l] : lines_) {
        if (l.crn) {
            cc_DropCall(l.crn, 16, 0);
            cc_ReleaseCall(l.crn);
        }
        cc_Close(l.dev);
    }
}

Line *Lines::line(int n, std::string *err) {
    auto it = lines_.find(n);
    if (it != lines_.end())
        return &it->second;
    std::string name = board_ + "T" + std::to_string(n);
    int dev = -1;
    if (n < 1 || cc_Open(&dev, name.data(), 0) != 0) {
        *err = "cannot open " + name + ": " + last_error();
        return nullptr;
    }
    // The entry is made only after the open succeeded, so the map holds open devices only. Its
    // nodes don't move, so a Line pointer handed out earlier stays good when further lines are
    // opened.
    Line &l = lines_[n];
    l.dev = dev;
    return &l;
}

Line *Lines::by_dev(long dev) {
    for (auto &[n, l] : lines_)
        if (l.dev == dev)
            return &l;
    return nullptr;
}

void Lines::pump(long ms) {
    // Only the first wait may last ms milliseconds; after an event the wait time is 0, which
    // drains what is already queued. Each event is taken before the next wait, because the
    // kq_getevt calls read the current one.
    for (long t = ms; kq_waitevt(t) != -1; t = 0)
        take(kq_getevttype(), kq_getevterr());
}

bool Lines::drop(Line &l, int cause, std::string *err) {
    if (cc_DropCall(l.crn, cause, EV_ASYNC) != 0) {
        *err = "drop refused: " + last_error();
        return false;
    }
    // Set only once the drop has been accepted. It keeps take() from dropping the same call again
    // if a disconnect arrives before CCEV_DROPCALL.
    l.dropping = true;
    return true;
}

void Lines::on_offered(Line &l, CRN crn) {
    char dnis[64] = "", ani[64] = "";
    cc_GetDNIS(crn, dnis);
    cc_GetANI(crn, ani);
    IE_BLK ie{};
    std::string ies;
    // The sign is tested before the cast, since a negative length would turn into a huge size_t;
    // the minimum then keeps hex() inside the data array.
    if (cc_GetCallInfo(crn, U_IES, &ie) == 0 && ie.length > 0)
        ies = hex(ie.data, std::min<size_t>(static_cast<size_t>(ie.length), sizeof ie.data));
    l.offer = {dnis, ani, ies};
    l.offered = true;
    l.armed = false;
    // Both requests are only started here, and their outcomes arrive later as events. If the
    // accept is refused, the answer is not tried, and the refusal is reported among the line's
    // events.
    if (cc_AcceptCall(crn, 0, EV_ASYNC) != 0 || cc_AnswerCall(crn, 0, EV_ASYNC) != 0)
        l.events.push_back("answer-refused:" + last_error());
}

void Lines::take(long type, long err) {
    Line *l = by_dev(kq_getevtdev());
    if (!l)
        return;
    CRN crn = 0;
    // An event with less data than this carries no call reference, and crn stays 0.
    if (kq_getevtlen() >= CC_EVTDATA_SZ)
        cc_GetCRN(&crn, kq_getevtdatap());
    l->events.push_back(event_text(type, err));
    std::string why;
    switch (type) {
    case CCEV_OFFERED:
        l->crn = crn;
        on_offered(*l, crn);
        break;
    case CCEV_DISCONNECTED:
        // The other side cleared (or refused) the call: this side clears too.
        if (l->crn == crn && !l->dropping && !drop(*l, 16, &why))
            l->events.push_back(why);
        break;
    case CCEV_TASKFAIL:  // a set-up refused: the call stays until released
    case CCEV_DROPCALL:
        if (cc_ReleaseCall(crn) == 0)
            l->events.push_back("released");
        else
            l->events.push_back("release-refused:" + last_error());
        // The line becomes free even if the release was refused. The comparison keeps a late event
        // of another call from wiping the current one.
        if (l->crn == crn) {
            l->crn = 0;
            l->dropping = false;
        }
        break;
    default: break;
    }
}

}  // namespace farend

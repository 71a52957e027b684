// The ISDN retriever of the shared stream: a firmware error, an unsolicited
// message or a reply of a bound line device goes to its decoder; the data is
// decoded from a zero-padded copy and never past the bytes received.
#include "decode.h"

namespace isdn {

namespace {

// The control part with its ISDN header, zero past what was received.
struct Ctl {
    unsigned char b[KV_DRVCMD_BUFSZ] = {};
    Ctl(const unsigned char *ctl, int ctllen) {
        if (ctl && ctllen > 0)
            std::memcpy(b, ctl, static_cast<std::size_t>(ctllen < KV_DRVCMD_BUFSZ ? ctllen : KV_DRVCMD_BUFSZ));
    }
    unsigned handle() const { return kvrn::get_u32le(b, KVD_HANDLE); }
    unsigned msgtype() const { return kvrn::get_u16le(b, KVD_MSGTYPE); }
    unsigned proto() const { return kvrn::get_u16le(b, KVD_FWPROTO); }
    unsigned ident() const { return kvrn::get_u16le(b, KVD_FWIDENT); }
    unsigned fwerr() const { return kvrn::get_u16le(b, KVD_FWERR); }
    const unsigned char *hdr() const { return b + kMsgHdr; }
};

// The received data in a zero-padded room of the decoding thread.
const unsigned char *room_of(const unsigned char *data, int datalen) {
    static thread_local unsigned char room[kDataRoom];
    std::memset(room, 0, sizeof room);
    if (data && datalen > 0)
        std::memcpy(room, data, static_cast<std::size_t>(datalen > NTK_BUFSZ ? NTK_BUFSZ : datalen));
    return room;
}

int received(const unsigned char *data, int datalen) {
    if (!data || datalen < 0)
        return 0;
    return datalen > NTK_BUFSZ ? NTK_BUFSZ : datalen;
}

// The message as the decoders read it; a device reply uses the smaller of
// the header's length and the bytes received.
In message(const Ctl &c, const unsigned char *data, int datalen, bool isdn_len) {
    int got = received(data, datalen);
    int len = got;
    if (isdn_len) {
        int hl = kvrn::get_u16le(c.hdr(), kHdrLen);
        len = hl < got ? hl : got;
    }
    return In{c.hdr(), room_of(data, got), len};
}

enum class Part { Event, Reply };

// Decodes one message for its bound device; false when the handle is not bound.
bool decode(const Ctl &c, const unsigned char *data, int datalen, Part part) {
    std::shared_lock<std::shared_mutex> g(tki::table_lock());
    int dev = -1;
    NTK_DEVSTRUCT *devp = tki::bound(c.handle(), &dev);
    if (!devp) {
        trace(g_IsdnTlgInformationLabel, 0, 0, part == Part::Event ? "is_mt_event" : "is_mt_reply",
              "handle %u is not bound", c.handle());
        return false;
    }
    if (part == Part::Event)
        mt_event(dev, message(c, data, datalen, true));
    else
        mt_reply(dev, devp, c.ident(), c.proto(), message(c, data, datalen, c.ident() == KQ_DEVSEND));
    return true;
}

}  // namespace

}  // namespace isdn

extern "C" {

EV_EBLK *is_evtretriever(int ddd, unsigned char *ctl, int ctllen, unsigned char *data, int datalen) {
    using namespace isdn;
    IsdnTlgInit();
    Ctl c(ctl, ctllen);
    if (c.fwerr() != 0) {
        int dev = -1;
        bool bound = false;
        {
            std::shared_lock<std::shared_mutex> g(tki::table_lock());
            bound = tki::bound(c.handle(), &dev) != nullptr;
        }
        if (bound) {
            post_bare(dev, CCEV_TASKFAIL, static_cast<int>(c.fwerr()));
            return nullptr;
        }
    } else if (c.msgtype() == MT_EVENT) {
        decode(c, data, datalen, Part::Event);
        return nullptr;
    } else if (c.msgtype() == MT_REPLY) {
        decode(c, data, datalen, Part::Reply);
        return nullptr;
    }
    post_bare(ddd, CCEV_TASKFAIL, kSystem);
    return nullptr;
}

int is_mt_event(unsigned char *ctl, unsigned int ctllen, unsigned char *data) {
    isdn::Ctl c(ctl, static_cast<int>(ctllen));
    int len = kvrn::get_u16le(c.hdr(), isdn::kHdrLen);
    isdn::decode(c, data, len, isdn::Part::Event);
    return 0;
}

int is_mt_reply(unsigned char *ctl, unsigned int ctllen, unsigned char *data, int datalen) {
    isdn::Ctl c(ctl, static_cast<int>(ctllen));
    isdn::decode(c, data, datalen, isdn::Part::Reply);
    return 0;
}
}

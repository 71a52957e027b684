// The ISDN boards of the simulated driver: the line and board state, the
// header of ISDN answers and messages, and the board messages that read and
// set the interface id (0x200A, 0x2009) and name the D-channel board of a
// group (0x200B).
#include "isdn/sim.h"

namespace isdnsim {

namespace {

constexpr long kMaxIfc = 31;

// The interface id of a board: set by 0x2009, else the catalogue's ifc=;
// false when the board has none.
bool ifc_of(Driver &drv, Device &board, uint16_t &ifc) {
    // The lookup goes through board_isdn because that call copies a catalogue id into the state on
    // first use. On false, ifc keeps the caller's value, which is why callers preset it to 0.
    BoardIsdn &b = board_isdn(drv, board);
    if (!b.ifc_known)
        return false;
    ifc = b.ifc;
    return true;
}

// Gives null for a null device, for one that is not a board and for a board without the ifc
// attribute, so each handler needs a single pointer test. A board without that attribute therefore
// cannot be given an id by 0x2009 either.
Device *isdn_board_arg(Device *dev) {
    Device *b = dev && trunksim::is_board(dev) ? dev : nullptr;
    return b && b->attrs.count("ifc") ? b : nullptr;
}

void getifc(Driver &drv, Device *dev, const Msg &m) {
    Device *b = isdn_board_arg(dev);
    uint16_t ifc = 0;
    if (!b || !ifc_of(drv, *b, ifc))
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    // Counts answered reads only, since a refused one has returned above.
    ++board_isdn(drv, *b).ifc_reads;
    Bytes out(2, 0);
    kvsim::put_u16le(out, 0, ifc);
    drv.reply(m, 0x200A, {}, out);
}

void setifc(Driver &drv, Device *dev, const Msg &m) {
    Device *b = isdn_board_arg(dev);
    // The size is checked before the two bytes are read. The value is unsigned, so only the upper
    // bound needs a test: bytes 1F 00 give 31 and pass, 20 00 give 32 and are refused.
    if (!b || !m.data || m.data->size() != 2 || kvsim::get_u16le(*m.data, 0) > kMaxIfc)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    BoardIsdn &s = board_isdn(drv, *b);
    s.ifc = kvsim::get_u16le(*m.data, 0);
    // Once this is set, board_isdn stops consulting the catalogue, so the new id is not
    // overwritten by ifc=.
    s.ifc_known = true;
    drv.reply(m, 0x2009);
}

void setnfas(Driver &drv, Device *dev, const Msg &m) {
    Device *b = isdn_board_arg(dev);
    // The data is a four-byte device handle, low byte first. Any other size leaves d null, which
    // isdn_board_arg refuses below, so d is valid where its handle is stored.
    Device *d = m.data && m.data->size() == 4 ? drv.device(kvsim::get_u32le(*m.data, 0)) : nullptr;
    if (!b || !isdn_board_arg(d))
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    board_isdn(drv, *b).nfas_dchan = d->handle;
    drv.reply(m, 0x200B);
}

}  // namespace

bool is_line(const Device *d) { return d && d->kind == trunksim::kIsdnLineKind; }

LineIsdn &line_state(Device &d) { return d.state<LineIsdn>("isdn.line"); }

BoardIsdn &board_isdn(Driver &, Device &board) {
    BoardIsdn &b = board.state<BoardIsdn>("isdn.board");
    if (!b.ifc_known && board.attrs.count("ifc")) {
        // The default of -1 fails the range test, and the test comes before the narrowing cast. An
        // out-of-range id leaves the board without one.
        long v = board.attr_long("ifc", -1);
        if (v >= 0 && v <= kMaxIfc) {
            b.ifc = static_cast<uint16_t>(v);
            b.ifc_known = true;
        }
    }
    return b;
}

// Null for a device that is neither a board nor an ISDN line.
Device *isdn_board(Driver &drv, Device &dev) {
    if (trunksim::is_board(&dev))
        return &dev;
    return is_line(&dev) ? trunksim::board_of(drv, dev) : nullptr;
}

Bytes header(uint8_t ifc, uint16_t word, size_t len, uint8_t code, uint8_t ts) {
    Bytes h(kHdrSize, 0);
    h[0] = kIsdnCmd;
    h[kHdrIfc] = ifc;
    kvsim::put_u16le(h, kHdrWord, word);
    kvsim::put_u16le(h, kHdrLen, static_cast<uint16_t>(len));
    h[kHdrCode] = code;
    h[kHdrTs] = ts;
    return h;
}

Bytes dev_header(Driver &drv, Device &dev, uint8_t code, uint16_t word, size_t len, bool callref) {
    uint16_t ifc = 0;
    Device *b = isdn_board(drv, dev);
    // The result is ignored on purpose: without an id the header carries interface 0.
    if (b)
        ifc_of(drv, *b, ifc);
    auto ts = static_cast<uint8_t>(is_line(&dev) ? dev.attr_long("slot", 0) : 0);
    // Bit 7 marks a message about a call, the lower bits hold the slot: slot 5 gives 0x85 with
    // callref and 0x05 without.
    return header(static_cast<uint8_t>(ifc), word, len, code, static_cast<uint8_t>(ts | (callref ? 0x80 : 0)));
}

int message(Driver &drv, Device &dev, uint8_t code, uint16_t word, const Bytes &data, uint16_t err, bool callref) {
    Bytes ctl = kvsim::make_ctl(dev.handle, kvsim::MT_EVENT, 0x2002, 0, 1);
    Bytes h = dev_header(drv, dev, code, word, data.size(), callref);
    // The ISDN header travels inside the control part, at the reply offset, while data goes
    // separately as the optional data part.
    kvsim::put_bytes(ctl, kvsim::kOffReply, h.data(), h.size());
    if (err)
        kvsim::put_u16le(ctl, kvsim::kOffErrcode, err);
    return drv.event(dev.handle, ctl, data.empty() ? std::nullopt : std::optional<Bytes>(data));
}

}  // namespace isdnsim

KVSIM_BOARD_FAMILY(isdn_board) {
    kvsim::register_rows("isdn",
                         {
                             {kvsim::MT_DRVCMD, 0x200A, kvsim::kAny, "tkbd", isdnsim::getifc},
                             {kvsim::MT_DRVCMD, 0x2009, kvsim::kAny, "tkbd", isdnsim::setifc},
                             {kvsim::MT_DRVCMD, 0x200B, kvsim::kAny, "tkbd", isdnsim::setnfas},
                         });
}

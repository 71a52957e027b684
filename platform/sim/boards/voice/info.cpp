// Voice boards of the simulated driver, part 1: what a voice device tells
// about itself. The 968-byte information block (driver command 0x2003) is
// the catalogue's block with the fields the library reads filled from the
// catalogue where the block leaves them zero; board messages of the
// daughterboard family (FLN_ID, 17) and the serial number (VCXX_BD_ID, 64).
//
// Catalogue attributes read here:
//   vcbd: channels=N, daughterboards=16,49 (codes), segment=N, serial=TEXT, ident=TEXT, product=N, romsig=HEX32
//   vcch: board=NAME, channel=N, product=N
//   both: bdtype=N, bits added to the block's device-type word (80; bit 0x2:
//   call-progress analysis)
#include <cstring>
#include <sstream>

#include "shared/info_block.h"
#include "kvsim_board.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

namespace info = kvsim::info;

constexpr size_t kOffChanNo = 68;
constexpr size_t kOffRomSig = 782;
constexpr size_t kMaxChanNames = 11;  // names fit before the shared-RAM image at 476
constexpr uint32_t kTypeChannel = 0x100;

Bytes info_block(kvsim::Driver &drv, const kvsim::Device &dev) {
    Bytes b = info::base(dev);
    info::add_flags(b, static_cast<uint32_t>(dev.attr_long("bdtype", 0)));
    if (dev.kind == "vcch") {
        info::put_name(b, info::kOffBoard, dev.attr("board"));
        if (kvsim::get_u32le(b, kOffChanNo) == 0)
            kvsim::put_u32le(b, kOffChanNo, static_cast<uint32_t>(dev.attr_long("channel", 0)));
        info::add_flags(b, kTypeChannel);
    } else {
        std::vector<std::string> chans = info::subdevices(drv, "vcch", dev.name);
        info::put_subdevs(b, dev.attr_long("channels", static_cast<long>(chans.size())), chans, kMaxChanNames);
        std::string sig = dev.attr("romsig");
        for (size_t i = 0; i + 1 < sig.size() && i / 2 < 16; i += 2)
            b[kOffRomSig + i / 2] = static_cast<uint8_t>(std::stoul(sig.substr(i, 2), nullptr, 16));
    }
    return b;
}

void devinfo(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    drv.reply(m, 0x2003, {}, info_block(drv, *dev));
}

std::vector<long> codes_of(const std::string &list) {
    std::vector<long> out;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            out.push_back(std::stol(item, nullptr, 0));
    return out;
}

// FLN_ID: the daughterboard query answers one 8-byte entry per daughterboard
// (code, segment); downloads, start and stop complete at once.
void daughterboards(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || dev->kind != "vcbd")
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    uint8_t sub = m.cmd_byte(6);
    Bytes area(8, 0);
    area[0] = 17;
    if (sub == 1) {
        std::vector<long> codes = codes_of(dev->attr("daughterboards"));
        Bytes data;
        uint16_t seg = static_cast<uint16_t>(dev->attr_long("segment", 0));
        for (long c : codes) {
            Bytes e(8, 0);
            e[0] = static_cast<uint8_t>(c);
            kvsim::put_u16le(e, 2, seg++);
            data.insert(data.end(), e.begin(), e.end());
        }
        if (codes.empty())
            data.assign(8, 0);  // one empty entry: no daughterboard
        kvsim::put_u16le(area, 2, static_cast<uint16_t>(codes.empty() ? 0 : codes.size()));
        area[6] = 1;
        return drv.reply(m, 0, area, data, 0x1101);
    }
    if (sub >= 2 && sub <= 4) {
        area[6] = sub;
        return drv.reply(m, 0, area, std::nullopt, 0x1100 + sub);
    }
    area[6] = 8;  // FLN_ERROR
    drv.reply(m, 0, area, std::nullopt, 0x1108);
}

// VCXX_BD_ID sub-command 7: the serial number (9 bytes) and a second
// identifier (6 bytes at data 10), the count word telling whether it exists.
void board_id(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || dev->kind != "vcbd")
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    if (m.cmd_byte(6) == 5 || m.cmd_byte(6) == 6)
        return voicesim::board_parm(drv, dev, m);
    Bytes area(8, 0);
    area[0] = 64;
    if (m.cmd_byte(6) != 7) {
        area[6] = 7;  // VCXX_ERROR
        return drv.reply(m, 0, area);
    }
    std::string serial = dev->attr("serial"), ident = dev->attr("ident");
    Bytes data(16, 0);
    kvsim::put_bytes(data, 0, serial.data(), std::min<size_t>(serial.size(), 9));
    kvsim::put_bytes(data, 10, ident.data(), std::min<size_t>(ident.size(), 6));
    kvsim::put_u16le(area, 4, static_cast<uint16_t>(ident.empty() ? 0 : 1));
    area[6] = 8;
    drv.reply(m, 0, area, data, 0x4008);
}

}  // namespace

KVSIM_BOARD_FAMILY(voice_info) {
    kvsim::register_rows("voice_info",
                         {
                             {kvsim::MT_DRVCMD, 0x2003, kvsim::kAny, "vcbd", devinfo},
                             {kvsim::MT_DRVCMD, 0x2003, kvsim::kAny, "vcch", devinfo},
                             {kvsim::MT_FWCMD, 0x2002, 17, "vcbd", daughterboards},
                             {kvsim::MT_FWCMD, 0x2002, 64, "vcbd", board_id},
                             {kvsim::MT_FWCMD, 0x2002, 17, "vcch", daughterboards},
                             {kvsim::MT_FWCMD, 0x2002, 64, "vcch", board_id},
                         });
}

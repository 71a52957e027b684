// A board's product id from its boot loader's status area (or its record
// when it has none), and its model name and product record, chosen by the
// best-scoring row of the product table that fits the board's family.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "fp_discovery.h"
#include "fp_product.h"
#include "fp_util.h"
#include "kvbytes.h"

namespace {
constexpr uint32_t kFlagRedownload = 0x100, kFlagNoTemplate = 0x4000000, kFlagStandIn = 0x8000000,
                   kFlagDbidGiven = 0x40000, kFlagDaughterboardOn = 0x800;
constexpr uint16_t kSecondProductKnown = 0x20;
// These types matter for PCI boards alone: SetProductId checks the device type before it looks
// here, and a hit adds high bits to the product id.
constexpr uint32_t kPciIdTypes[] = {1317, 1318, 1319, 1321, 1540, 1541, 1607, 1608, 1609, 1669, 1671, 1673, 1799, 1800};

bool pci_id_type(uint32_t t) {
    for (uint32_t x : kPciIdTypes)
        if (x == t)
            return true;
    return false;
}

// Reads the boot loader's status copy, so it means something once that copy is filled.
// SetProductId tests bits 0x2 and 0x1000 of it.
uint16_t hw_revision(const BoardRecord *b) { return kvrn::get_u16le(b->status_copy, statusarea::kHwRevision); }

// The firmware a board of the types above runs, or, when none is named, its
// (base) product's default.
const char *firmware_for_id(const BoardRecord *b) {
    const char *name = BoardFirmwareName(b);
    if (name && name[0])
        return name;
    // The base board's record is asked first, and the board's own stands in when that record is
    // absent or names no firmware. GetBoardName sets these records after SetProductId has run for
    // the same board, so the default found here comes from a record set before this call.
    const ProductInfo *p = ProductOf(b->base_board);
    if (!p || !p->firmware)
        p = ProductOf(b);
    return p ? p->firmware : nullptr;
}

// The order of the tests decides: a first board of a pair is placed by its partner before
// daughterboard or device type is looked at.
const ProdTable &table_for(const BoardRecord *b) {
    if (hasSecondBaseBoard(b) && isFirstBaseBoard(b)) {
        // The partner's product id, as it stands at this call, picks the table. For example 0x610
        // gives PT_QuasarNoVoiceDb although 0x610 & 0x70 is not zero, because the 0x600 test comes
        // first; 0x110 gives PT_QuasarVoiceNetDb and 0x100 gives PT_QuasarNoNetDb.
        const uint32_t id = b->second_base_board->product_id;
        if ((id & 0xF00) == 0x600)
            return PT_QuasarNoVoiceDb;
        return (id & 0x70) ? PT_QuasarVoiceNetDb : PT_QuasarNoNetDb;
    }
    // A board in error that carries the daughterboard flag is searched among the span rows even
    // when hasDaughterBoard denies one.
    if (hasDaughterBoard(b) || (b->error_code != 0 && (b->flags & kFlagDaughterboardOn)))
        return SpanProdTable;
    if (b->device_type == kDevMicroChannel || b->device_type == kDevMicroChannelCcm)
        return McProdTable;
    return MainProdTable;
}

// The text lives in one static buffer shared by all callers, so the next call overwrites it; copy
// it if it must last. The id is printed in hexadecimal: id 26 becomes "Board 1a".
const char *id_name(const BoardRecord *b) {
    static char name[16];
    std::snprintf(name, sizeof name, "Board %x", b->board_id);
    return name;
}
}  // namespace

const char kCspSuffix[] = "csp.fwl";

int IsCspFirmwareName(const char *name) {
    if (!name)
        return 0;
    // k is 7, the suffix without its terminator. The length test must come before the comparison,
    // or name + n - k would point before the start of a shorter name. Case is ignored.
    const size_t n = std::strlen(name), k = sizeof kCspSuffix - 1;
    return n >= k && stricmp(name + n - k, kCspSuffix) == 0 ? 1 : 0;
}

const char *BoardFirmwareName(const BoardRecord *b) {
    // The second board of a pair has its firmware file named in the first board's record, which
    // must therefore be linked.
    if (isSecondBaseBoard(b))
        return b->first_base_board->second_firmware_file;
    return b->firmware_file;
}

void SetProductId(BoardRecord *b) {
    const uint8_t *st = b->status_copy;
    const uint32_t status_id = kvrn::get_u32le(st, statusarea::kProductId);
    if (b->device_type == kDevTrunkCcm) {
        // A second span of a trunk board is the second base board of its pair.
        b->product_id = 0x18100 + (isSecondBaseBoard(b) ? 1 : 0);
        kvrn::put_u16le(b->technology, tech::kVboards, 1);
    } else if (b->flags & kFlagStandIn) {
        b->product_id = 0x1000;
        kvrn::put_u16le(b->technology, tech::kVboards, 1);
    } else if (b->error_code != 0 && status_id == 0) {
        // A board in error without a reported id falls back on its class code, whose low three
        // bits give the virtual boards, with 0 taken as 1: 0x1A gives 2 and 0x18 gives 1.
        b->product_id = b->class_code;
        const uint16_t vb = b->class_code & 7;
        kvrn::put_u16le(b->technology, tech::kVboards, vb ? vb : 1);
    } else {
        b->product_id = status_id;
        uint8_t pf = st[statusarea::kHwFlags];
        // Bits 0x80 and 0x40 are added to the reported flags because CalculateScore compares them
        // with the flags of each row.
        if (st[statusarea::kDaughterboardId] == '4' && st[statusarea::kDbVariant] == 1)
            pf |= 0x80;
        if (hw_revision(b) & 0x2)
            pf |= 0x40;
        // A daughterboard id that was given is kept and marked by bit 0x01. That bit makes
        // CalculateScore compare the id directly and stops GetBoardName from replacing it with the
        // row's.
        if (b->flags & kFlagDbidGiven)
            pf |= 0x01;
        else
            b->daughterboard_id = st[statusarea::kDaughterboardId];
        b->product_flags_byte = pf;
    }
    // The extra bits become part of the id, and rows are matched on the whole id, so a table row
    // must contain them too. For example 0x12 becomes 0x100012, and with CSP channels, CSP
    // firmware and revision bit 0x1000 it becomes 0x10100012.
    if (b->device_type == kDevPci && pci_id_type(b->pci_device_type)) {
        b->product_id |= 0x100000;
        if (b->csp_channels && IsCspFirmwareName(firmware_for_id(b)))
            b->product_id |= (hw_revision(b) & 0x1000) ? 0x10000000 : 0x20000000;
    }
    b->second_flags |= kSecondProductKnown;
    if (DebugEnabled(DBIT(8)))
        Logger("\nBoard %x: product id: %lx; dbid = 0x%02x; flags = 0x%02x", b->board_id,
               static_cast<unsigned long>(b->product_id), b->daughterboard_id, b->product_flags_byte);
    if (b->product_id == 1 && b->segment_count == 3) {
        if (DebugEnabled(DBIT(5)))
            Logger("\nConverting older 24K TTS to newer 8K TTS board");
        // The third window and segment move to the first place and become the only ones counted;
        // the entries behind them are left as they were.
        b->memory_base = b->vboard_windows[0] = b->vboard_windows[2];
        b->segment_list[0] = b->segment_list[2];
        b->segment_count = 1;
    }
    if (b->product_id == 1 && !(b->flags & kFlagRedownload))
        b->extension_pass = b->runtime_pass = 5;
}

const char *GetBoardName(BoardRecord *b, int mode) {
    const ProdTable &table = table_for(b);
    if (DebugEnabled(DBIT(8)))
        Logger("\nSearching the %s product table for (%lX,%02X,%02X): ", table.name,
               static_cast<unsigned long>(b->product_id), b->daughterboard_id, b->product_flags_byte);
    const ProdListEntry *row = BestProductRow(b, table.rows);
    // Without a fitting row the board record stays untouched, so its former name, product and
    // technology remain.
    if (!row)
        return id_name(b);
    b->board_name = row->model_name;
    b->description = row->description;
    if (!(b->product_flags_byte & 0x01))
        b->daughterboard_id = row->daughterboard_id;
    // After a match the product is never null, as a row without a record gets UnknownProductInfo.
    // This must precede the PFlagIsSet tests below, which read the flags through it.
    b->product = row->info ? row->info : &UnknownProductInfo;
    // AppendTechTemplate skips a template already in the chain, so naming a board again does not
    // add it twice. Its failure is not reported here, and naming goes on.
    if (row->info && row->info->tech_template && !(b->flags & kFlagNoTemplate))
        AppendTechTemplate(b, row->info->tech_template);
    const uint16_t fc = FeatureClass(row->daughterboard_id);
    uint16_t cls = fc;
    // The first test that holds wins. Feature '1' has class 3, which flag 0x10000 turns into 0
    // without looking at the other flags; for any other class that flag has no effect and the
    // later tests still apply.
    if (PFlagIsSet(b, 0x10000) && fc == 3)
        cls = 0;
    else if (PFlagIsSet(b, 512))
        cls = 10;
    else if (PFlagIsSet(b, 0x400000))
        cls = 11;
    else if (PFlagIsSet(b, 0x800000))
        cls = 12;
    kvrn::put_u16le(b->technology, tech::kClass, cls);
    // Mode 1 fills in channels and feature from the row where the technology record has none, and
    // values already present stand. NameThoseBoards passes 0 and so skips this.
    if (mode == 1) {
        if (kvrn::get_u16le(b->technology, tech::kChannels) == 0)
            kvrn::put_u16le(b->technology, tech::kChannels, row->channels);
        if (b->technology[tech::kFeatCount] == 0) {
            b->technology[tech::kFeatCount] = 1;
            b->technology[tech::kFeatures] = row->daughterboard_id;
        }
    }
    if (DebugEnabled(DBIT(8)))
        Logger("Best fit is %s", row->model_name);
    return row->model_name;
}

// Looks up a name in a table of the caller's choice without changing the board; the fallback name
// is in the shared static buffer.
const char *ProductRowName(const BoardRecord *b, const ProdListEntry *table) {
    if (const ProdListEntry *r = BestProductRow(b, table))
        return r->model_name;
    return id_name(b);
}

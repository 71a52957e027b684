// Finding the PCI boards through the port driver: each board's bus, slot and
// description give a configured record or a new one, filled from the
// description and the device-type table; unknown types are reported.
#include <cstring>

#include "fp_discovery.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "gpio.h"
#include "kvbytes.h"

namespace {

// The id of a found board: the board-id file's for its bus and slot, or,
// when the file has none, the id set on the board.
uint16_t pci_board_id(uint16_t bus, uint16_t slot, const uint8_t *desc) {
    // The probe is static, so it is zeroed on each call; otherwise fields left from the previous
    // board would take part in the search.
    static BoardRecord probe;
    std::memset(&probe, 0, sizeof probe);
    probe.device_type = kDevPci;
    probe.pci_bus = bus;
    probe.slot = slot;
    const uint16_t filed = SearchBoardFileForId(&probe);
    // The result is 16 bits wide, so only 65535 means that the file has no entry.
    // CreateNewQlxBoardRecord treats the same value, 0xFFFF, as "no id yet".
    return filed > 65534 ? static_cast<uint16_t>(kvrn::get_u32le(desc, pcidesc::kId)) : filed;
}

// The id of a second base board: the first's id with 16 added, or, when
// that is the first's own id or another board holds it, the lowest id no
// other board uses.
uint16_t second_base_id(uint16_t first_id, const BoardRecord *second) {
    // An id is free when it differs from the first board's and no record but the second board's
    // own holds it. Leaving that record out lets a configured second board keep its id.
    auto free_id = [&](uint16_t id) {
        if (id == first_id)
            return false;
        for (int i = 0; i < NumBoards; ++i)
            if (&BoardData[i] != second && BoardData[i].board_id == id)
                return false;
        return true;
    };
    // The bit is set, not added: id 3 gives 19, while 18 already has the bit, stays 18, and so
    // goes on to the search for the lowest free id.
    const uint16_t wanted = static_cast<uint16_t>(first_id | 16);
    if (free_id(wanted))
        return wanted;
    for (uint16_t id = 0; id < kMaxBoards; ++id)
        if (free_id(id))
            return id;
    return wanted;
}

// Finds the PCI record for an id and may change it. A record already at this bus, slot and address
// is returned as it is; one with no address yet is claimed by storing the location in it. Records
// with the same id at another address are passed over, so two boards with one id do not share a
// record. Null means that a new record is needed.
BoardRecord *match_by_id(uint16_t id, uint16_t bus, uint16_t slot, uint32_t address) {
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (b->device_type != kDevPci || b->board_id != id)
            continue;
        if (b->pci_bus == bus && b->slot == slot && b->memory_base == address)
            return b;
        // A zero memory_base marks a record that no found board has claimed. Filling it here also
        // keeps the record out of the missing-board pass at the end of FindPciBoards.
        if (b->memory_base == 0) {
            b->memory_base = address;
            b->pci_bus = bus;
            b->slot = slot;
            return b;
        }
    }
    return nullptr;
}

}  // namespace

// Shares match_by_id with the discovery loop, so a call can claim an unplaced record and is not a
// pure lookup.
BoardRecord *MatchPciBoardRecord(uint16_t bus, uint16_t slot, const uint8_t *desc) {
    return match_by_id(pci_board_id(bus, slot, desc), bus, slot, kvrn::get_u32le(desc, pcidesc::kAddress));
}

// Puts the driver's values into a record that CreateNewQlxBoardRecord has prepared, replacing the
// class code and first segment set there. The board id is left alone, because the record may hold
// a configured one.
void SetBoardData(BoardRecord *b, uint32_t pci_type, uint16_t id, uint16_t slot, uint32_t address, uint32_t config,
                  uint16_t irq, uint16_t instance, uint16_t bus, uint32_t class_code, int, uint16_t kind,
                  uint32_t row_flags) {
    (void)id;
    // For PCI boards segment_list holds full addresses, not segments to be multiplied by 16, which
    // is why CreateSegmentPointers leaves these boards alone.
    b->memory_base = b->vboard_windows[0] = b->segment_list[0] = address;
    b->pci_window = config;
    b->interrupt = irq;
    b->pci_instance = instance;
    b->slot = slot;
    b->pci_bus = bus;
    b->pci_device_type = pci_type;
    b->class_code = class_code;
    if (kind == 4) {
        b->flags |= 0x80;
        // The four windows lie 0x2000 apart: address 0xD0000 gives 0xD2000, 0xD4000 and 0xD6000
        // for the other three.
        for (int k = 1; k < 4; ++k)
            b->segment_list[k] = b->vboard_windows[k] = address + static_cast<uint32_t>(k) * 0x2000;
        if (row_flags & kPciRowDaughterboard) {
            // CreateDaughterboardRecord returns at once without this flag. It also copies the
            // whole base record, so the windows and addresses above have to be in place before the
            // call.
            b->flags |= 0x800;
            CreateDaughterboardRecord(b);
        }
    } else {
        // Other kinds start as class 0 with one virtual board, four channels and no features; a
        // basic-rate board gets its real figures later from SetupPciBriRecord.
        SetTechnology(b, 0, 1, 4, 0);
    }
}

int FindPciBoards() {
    int found = 0;
    const int n = gpio_GetNumPciBoards();
    for (int i = 0; i < n; ++i) {
        uint16_t bus = 0, slot = 0;
        uint8_t d[gpioreq::kPciDescriptionSize];
        // A board whose location or description cannot be read is skipped and not counted.
        if (gpio_GetPciBoardBusAndSlot(static_cast<uint8_t>(i), &bus, &slot) != 0 ||
            gpio_GetPciBoardAddress(static_cast<uint8_t>(i), d) != 0)
            continue;
        const uint32_t type = kvrn::get_u32le(d, pcidesc::kType), own = kvrn::get_u32le(d, pcidesc::kId),
                       dslot = kvrn::get_u32le(d, pcidesc::kSlot), addr = kvrn::get_u32le(d, pcidesc::kAddress),
                       cfg = kvrn::get_u32le(d, pcidesc::kConfig), irq = kvrn::get_u32le(d, pcidesc::kIrq),
                       inst = kvrn::get_u32le(d, pcidesc::kInstance);
        if (DebugEnabled(DBIT(5)))
            Logger("\nCreating a PCI board:\n   bus/slot = %d/%d; id = %x; type = %x;\n   addr = %lX; cfg_addr = %lX; "
                   "irq = %d; instance = %d\n",
                   bus, slot, own, type, static_cast<unsigned long>(addr), static_cast<unsigned long>(cfg),
                   static_cast<int>(irq), static_cast<int>(inst));
        const DevTypeRow *row = LookupDevType(type);
        if (!row) {
            Logger("\nWARNING: Unrecognized Kelvarin PCI board found - type %lX\n", static_cast<unsigned long>(type));
            continue;
        }
        const uint16_t id = pci_board_id(bus, slot, d);
        const uint16_t s16 = static_cast<uint16_t>(dslot);
        BoardRecord *rec = match_by_id(id, bus, s16, addr);
        // The board's own id goes in as the port, while id may come from the board-id file, so the
        // two can differ. A null rec asks for a new record.
        rec = CreateNewQlxBoardRecord(rec, id, static_cast<uint16_t>(own), static_cast<uint8_t>(row->kind), kNewRecPci,
                                      bus, s16);
        if (!rec)
            continue;
        // Has to follow the creation call, which stores the locator segment in segment_list[0];
        // this call replaces it with the PCI address.
        SetBoardData(rec, type, id, s16, addr, cfg, static_cast<uint16_t>(irq), static_cast<uint16_t>(inst), bus,
                     row->class_code, i, row->kind, row->flags);
        if (row->flags & kPciRowSecondBase) {
            const uint16_t wanted = static_cast<uint16_t>(id | 16);
            // When the id already has bit 16 set, the lookup is left out, since it would find the
            // first board's own record.
            BoardRecord *second = wanted != id ? match_by_id(wanted, bus, s16, addr) : nullptr;
            const uint16_t sid = second_base_id(id, second);
            // Passing rec links the pair directly instead of through a search by the low four id
            // bits, which would miss a first board whose id came from elsewhere.
            second =
                CreateNewQlxBoardRecord(second, sid, static_cast<uint16_t>(own | 16), static_cast<uint8_t>(row->kind),
                                        kNewRecPci | kNewRecSecondBase, bus, s16, rec);
            if (second)
                SetBoardData(second, type, sid, s16, addr, cfg, static_cast<uint16_t>(irq), static_cast<uint16_t>(inst),
                             bus, row->class_code, i, row->kind, row->flags);
        }
        // PCI_BriCheck comes last because it touches the hardware and can set an error; excluded
        // and ignored boards never get that far.
        if (!BoardExcluded(rec->board_id) && rec->error_code != 255 && PCI_BriCheck(rec))
            SetupPciBriRecord(rec);
        if (type == 1378 || type == 1408) {
            // The board's interrupts stay off until its runtime firmware is stopped.
            DisableOverlappingSRAM(rec);
            // Clears bits 0 and 6 and leaves the rest of the first byte as read, so 0x43 becomes
            // 0x02; the second byte is written as zero.
            uint8_t w[2] = {static_cast<uint8_t>(memreadb(rec, cfg + 0x4C) & ~0x41), 0};
            memmov(rec, cfg + 0x4C, w, 2);
        }
        ++found;
    }
    // Runs after the whole scan, when a PCI record still without an address belongs to no found
    // board. An earlier error is kept; otherwise the record gets 255 if missing boards are ignored
    // and 8 if not.
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (b->device_type == kDevPci && b->memory_base == 0 && b->error_code == 0)
            b->error_code = GetIgnoreMissingBoards(b) == 1 ? 255 : 8;
    }
    return found;
}

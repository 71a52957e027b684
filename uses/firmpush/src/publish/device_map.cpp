// A physical board's unit in the device map: added under the host's unit
// with the board's device-map name, then given its six attributes in a fixed
// order. A failed add is reported and no attributes are set on a unit that
// does not exist; a failed attribute call is reported; neither stops the run.
#include <cstring>

#include "fp_publish.h"
#include "fp_seams.h"
#include "hostreg.h"

int addBladeToDevMap(BoardRecord *board, uint32_t parent, uint32_t *unit) {
    uint32_t added = 0;
    const int rc = dm_addAU(parent, DM_UNIT_PHYSICAL_BOARD, board->device_map_name, 0, &added);
    if (rc != 0) {
        Logger("Error calling dm_addAU(); it returned: %d\n   when adding device: %s.\n", rc, board->device_map_name);
        return 1;
    }
    if (unit)
        *unit = added;
    const bool pci = board->device_type == kDevPci;
    const char *family = board->family_text && board->family_text[0] ? board->family_text : "None";
    static const char kPlatform[] = "CORVEL";
    char serial[sizeof board->serial_number + 1];
    std::memcpy(serial, board->serial_number, sizeof board->serial_number);
    serial[sizeof board->serial_number] = '\0';
    const uint32_t id = board->board_id, slot = pci ? board->slot : 0, bus = pci ? board->pci_bus : 0;
    auto text = [](const char *name, const char *value) {
        return DmAttribute{name, value, {0, 0}, static_cast<uint32_t>(std::strlen(value) + 1)};
    };
    auto word = [](const char *name, const uint32_t *value) { return DmAttribute{name, value, {0, 0}, 4}; };
    const DmAttribute attrs[6] = {text("FAMILY", family),        text("CTPLATFORM", kPlatform),
                                  text("SERIAL_NUMBER", serial), word("Board Id (QLX ID)", &id),
                                  word("SLOT_NUMBER", &slot),    word("BUS_NUMBER", &bus)};
    const int arc = dm_setAttributes(added, 6, attrs);
    if (arc != 0)
        Logger("Error calling dm_setAttributes(); it returned: %d\n   when the device was: %s\n", arc,
               board->device_map_name);
    return 0;
}

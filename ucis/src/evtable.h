// The translation of ISDN event codes to generic ones and the model flags.
#pragma once

namespace ucis {

struct EventModel {
    unsigned table[256] = {};
    bool extension_events = false;
    bool new_model = false;
};
EventModel &event_model();
void update_table_new_model();
// The extension id of an ISDN event, 0 when it has none.
int ext_id_of(unsigned evt);

}  // namespace ucis

// The value rules of the parameter menus, the hold/retrieve menu and the
// D-channel dialog: how a number typed becomes a stored field and when a
// request may go out. No screen work here, so tests call them directly.
#pragma once

#include "lc_state.h"

#include <ccbri.h>
#include <cclib.h>

inline constexpr unsigned char kNotSent = 0xFF;  // a call-block field left out of the call
inline constexpr unsigned char kRemoveField = 16;  // the bearer screens' "remove ... field"
inline constexpr unsigned kPresentationParm = 0x6C05;
inline constexpr unsigned kScreeningParm = 0x6C06;

// The stored form of a number typed: its low 8 bits.
unsigned char lc_low8(int typed);
// True when the number typed reads as ESC (its low 8 bits are 27).
bool lc_is_esc(int typed);
// Stores the low 8 bits of typed in *field; false, nothing stored, for ESC.
bool lc_store_value(unsigned char *field, int typed);
// A layer-1 protocol or user-rate choice: 16 leaves the field out (0xFF),
// any other value is stored; false, nothing stored, for ESC.
bool lc_store_removable(unsigned char *field, int typed);
// A facility coding value: 0 leaves the facility element out (both fields
// 0xFF); any other value is stored with the feature/service field set to 1
// (service). False, nothing stored, for ESC.
bool lc_store_facility_coding(MAKECALL_BLK *blk, int typed);
// No calling party number: type and plan left out, number emptied.
void lc_no_calling_number(MAKECALL_BLK *blk);

// The presentation screen's choice text: 0 to 7, or -1 when the screen ends
// with nothing changed (empty, or a value outside 0 to 7). A text that is not
// a number reads as 0.
int lc_presentation_choice(const char *text);
struct ParmSetting {
    unsigned parm;
    int value;
};
// Choices 0 to 3 set the presentation indicator, 4 to 7 the screening
// indicator (the choice minus 4).
ParmSetting lc_presentation_parm(int choice);
// Every choice but 3 and 7 asks for a calling number.
bool lc_presentation_asks_number(int choice);

// Hold needs a call up, no hold pending and a free held slot.
bool lc_hold_allowed(const CrnHold &h);
// Retrieve needs no call up, no retrieve pending and a call on hold.
bool lc_retrieve_allowed(const CrnHold &h);
// The held slots in use, 0 to 2.
int lc_held_count(const CrnHold &h);

// The D-channel configuration's defaults: every byte 0 but layer-2 access 1,
// one endpoint, fixed TEI 1, SPID "123" and the word at offset 50 all ones.
void lc_dchan_defaults(DCHAN_CFG *cfg);
// The switch type of protocol option n: 0x80 with the low 8 bits of n.
unsigned char lc_switch_type(int n);
// The dialog reports an option outside 1 to 6, and then a switch type of an
// unsupported protocol (DMS100, NI2); either is stored all the same.
bool lc_protocol_invalid(int n);
bool lc_protocol_unsupported(unsigned char switch_type);

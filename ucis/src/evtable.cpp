// The event table cc2ucEvtTable, filled at start from the adapter's
// configuration, and the extension-id table.
#include "adapter.h"
#include "evtable.h"
#include "parmblk.h"

namespace ucis {
namespace {

// Builds the table that turns an ISDN event code into the generic code the event hook delivers.
// fill_event_table first reads the model flags from the configuration, then writes the table in
// layers, where a later layer replaces what an earlier one set. Codes that no layer sets stay 0.
// For codes that become extension events, the hook asks ext_id_of for the id to hand on.
constexpr unsigned UCEV_TASKFAIL = 0x801, UCEV_SETCHANSTATE = 0x809, UCEV_MOREINFO = 0x863, UCEV_REQMOREINFO = 0x839,
                   UCEV_DIALING = 0x861, UCEV_EXTENSION = 0x868, UCEV_SERVICEREQ = 0x86E, UCEV_SERVICERESP = 0x870;

struct Span {
    unsigned lo, hi;
};

// Codes that keep their value.
constexpr Span kIdentity[] = {{0x801, 0x802}, {0x804, 0x80C}, {0x80E, 0x80E}, {0x821, 0x824}, {0x826, 0x82B},
                              {0x82E, 0x82E}, {0x830, 0x839}, {0x840, 0x84B}, {0x859, 0x859}, {0x868, 0x868}};
// Codes delivered as extension events.
constexpr Span kExtension[] = {{0x850, 0x858}, {0x85B, 0x863}, {0x865, 0x867}, {0x869, 0x869}};
// Codes that become extension events when the configuration asks for them.
constexpr unsigned kOptionalExtension[] = {0x80A, 0x80B, 0x828, 0x829, 0x82A, 0x82B, 0x830,
                                           0x831, 0x835, 0x836, 0x837, 0x838, 0x840, 0x847};

struct ExtId {
    unsigned evt;
    int id;
};

// cc2ExtIdTable, searched front to back.
constexpr ExtId kExtIds[] = {{0x861, 1},  {0x82B, 2},  {0x840, 3},  {0x85F, 4},  {0x860, 5},  {0x82A, 6},  {0x80A, 7},
                             {0x80B, 8},  {0x85E, 9},  {0x85B, 16}, {0x85C, 17}, {0x850, 18}, {0x837, 19}, {0x836, 20},
                             {0x838, 21}, {0x831, 22}, {0x835, 23}, {0x85D, 24}, {0x857, 25}, {0x830, 32}, {0x847, 33},
                             {0x854, 34}, {0x853, 35}, {0x828, 36}, {0x863, 37}, {0x862, 38}, {0x856, 39}, {0x855, 40},
                             {0x865, 41}, {0x852, 48}, {0x851, 49}, {0x848, 50}, {0x849, 51}, {0x84A, 52}, {0x829, 53},
                             {0x867, 54}, {0x868, 55}, {0x869, 56}, {0x871, 57}};
static_assert(sizeof kExtIds / sizeof kExtIds[0] == 39, "39 extension ids");

// The low byte is the index, so 0x84C lands in entry 0x4C. The hook has to sort out codes without
// the 0x800 bit before it looks here.
void set(unsigned evt, unsigned uc) { event_model().table[evt & 0xFF] = uc; }

}  // namespace

EventModel &event_model() {
    static EventModel m;
    return m;
}

int ext_id_of(unsigned evt) {
    for (const ExtId &e : kExtIds)
        if (e.evt == evt)
            return e.id;
    // 0 tells the hook to deliver a task failure instead. 0x858, for one, is an extension event in
    // the table but has no id here.
    return 0;
}

// Sets the flag along with the entries, because the hook tests new_model itself for the alarms and
// the incoming-call information. It must run after the identity layer, which would put 0x808,
// 0x80C and 0x839 back to their own values.
void update_table_new_model() {
    EventModel &m = event_model();
    m.new_model = true;
    set(0x808, UCEV_MOREINFO);
    set(0x80C, UCEV_MOREINFO);
    set(0x839, UCEV_REQMOREINFO);
}

void fill_event_table(UCParmBlk *blk) {
    EventModel &m = event_model();
    for (const UCParmData *e = parm_first(blk); e; e = parm_next(blk, e)) {
        if (e->set_ID != UCIS_SET_GENERIC)
            continue;
        if (e->parm_ID == UCIS_PARM_EXTENSION_EVENTS) {
            m.extension_events = true;
            trace(Label::Info, 0, 0, "fillCC2UCEvtTable", "g_UsingExtensionEvents = TRUE");
        } else if (e->parm_ID == UCIS_PARM_NEW_MODEL) {
            // Only noted here; the entries are changed at the end, once the layers below are
            // written.
            m.new_model = true;
        }
    }
    for (const Span &s : kIdentity)
        for (unsigned c = s.lo; c <= s.hi; ++c)
            set(c, c);
    set(0x84C, UCEV_SERVICEREQ);
    set(0x84E, UCEV_SERVICERESP);
    set(0x84F, UCEV_SERVICERESP);
    set(0x85A, UCEV_TASKFAIL);
    set(0x864, UCEV_SETCHANSTATE);
    set(0x871, UCEV_DIALING);
    // The spans leave out 0x85A and 0x864, which keep the values set just above.
    for (const Span &s : kExtension)
        for (unsigned c = s.lo; c <= s.hi; ++c)
            set(c, UCEV_EXTENSION);
    // Replaces identity entries: 0x80A maps to itself until this loop makes it UCEV_EXTENSION.
    if (m.extension_events)
        for (unsigned c : kOptionalExtension)
            set(c, UCEV_EXTENSION);
    if (m.new_model)
        update_table_new_model();
}

}  // namespace ucis

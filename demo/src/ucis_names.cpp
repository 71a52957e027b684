// The generic events by code, as the adapter's translation names them.
#include "ucis_names.h"

#include "kvnames.h"

namespace {

// Rows are in ascending order of code and each code occurs once; keep both when adding a row, so
// that a code has one name and a gap is easy to see. Codes between the rows, such as 0x803, are
// left without a name on purpose of the lookup's null result. UCEV_ANSWERED and UCEV_OFFERED must
// agree with the constants of the same names in ucis_demo.cpp.
const kvrn::NameRow kUcevNames[] = {
    {0, "UCEV_NULL"},
    {0x801, "UCEV_TASKFAIL"},
    {0x802, "UCEV_ANSWERED"},
    {0x804, "UCEV_ACCEPT"},
    {0x805, "UCEV_DROPCALL"},
    {0x806, "UCEV_RESETLINEDEV"},
    {0x807, "UCEV_CALLINFO"},
    {0x808, "UCEV_REQANI"},
    {0x809, "UCEV_SETCHANSTATE"},
    {0x80A, "UCEV_FACILITY_ACK"},
    {0x80B, "UCEV_FACILITY_REJ"},
    {0x80C, "UCEV_MOREDIGITS"},
    {0x80E, "UCEV_SETBILLING"},
    {0x821, "UCEV_ALERTING"},
    {0x822, "UCEV_CONNECTED"},
    {0x823, "UCEV_ERROR"},
    {0x824, "UCEV_OFFERED"},
    {0x826, "UCEV_DISCONNECTED"},
    {0x827, "UCEV_PROCEEDING"},
    {0x828, "UCEV_PROGRESSING"},
    {0x829, "UCEV_USRINFO"},
    {0x82A, "UCEV_FACILITY"},
    {0x82B, "UCEV_CONGESTION"},
    {0x82E, "UCEV_D_CHAN_STATUS"},
    {0x830, "UCEV_NOUSRINFOBUF"},
    {0x831, "UCEV_NOFACILITYBUF"},
    {0x832, "UCEV_BLOCKED"},
    {0x833, "UCEV_UNBLOCKED"},
    {0x834, "UCEV_ISDNMSG"},
    {0x835, "UCEV_NOTIFY"},
    {0x836, "UCEV_L2FRAME"},
    {0x837, "UCEV_L2BFFRFULL"},
    {0x838, "UCEV_L2NOBFFR"},
    {0x839, "UCEV_REQMOREINFO"},
    {0x840, "UCEV_DIVERTED"},
    {0x841, "UCEV_HOLDACK"},
    {0x842, "UCEV_HOLDCALL"},
    {0x843, "UCEV_HOLDREJ"},
    {0x844, "UCEV_RETRIEVEACK"},
    {0x845, "UCEV_RETRIEVECALL"},
    {0x846, "UCEV_RETRIEVEREJ"},
    {0x847, "UCEV_NSI"},
    {0x848, "UCEV_TRANSFERACK"},
    {0x849, "UCEV_TRANSFERREJ"},
    {0x84A, "UCEV_TRANSIT"},
    {0x84B, "UCEV_RESTARTFAIL"},
    {0x857, "UCEV_DETECTED"},
    {0x859, "UCEV_RELEASECALL"},
    {0x861, "UCEV_DIALING"},
    {0x863, "UCEV_MOREINFO"},
    {0x865, "UCEV_SENDMOREINFO"},
    {0x866, "UCEV_CALLPROC"},
    {0x868, "UCEV_EXTENSION"},
    {0x86E, "UCEV_SERVICEREQ"},
    {0x870, "UCEV_SERVICERESP"},
};

}  // namespace

// The null passed last is the result for a code without a row: 0x824 gives "UCEV_OFFERED", 0x803
// gives null. A caller must test for it before printing, as show_events() does with "unnamed".
const char *kvrn_ucev_name(int code) { return kvrn::name_of(kUcevNames, code, nullptr); }

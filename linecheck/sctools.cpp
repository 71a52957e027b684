// The bus route functions over the voice library's switching calls. Every
// failure goes to the error hook nr_scerror, which in this system prints
// nothing: the callers read the device's last error themselves.
#include "sctools.h"

#include "kql.h"
#include "vcxx.h"
#include "vcxx_bus.h"

namespace {

// The error hook: discards its message (callers report failures).
void nr_scerror(const char *format, ...) __attribute__((format(printf, 1, 2)));
void nr_scerror(const char *, ...) {}

bool known(uint16_t type) { return type == kScVoice || type == kScAnalog; }

// Reads dev's transmit slot into ts; false (hook called) on failure.
bool read_slot(const char *fn, int dev, uint16_t type, SC_TSINFO *ts) {
    const bool voice = type == kScVoice;
    if ((voice ? vc_getxmitslot(dev, ts) : ag_getxmitslot(dev, ts)) != -1)
        return true;
    nr_scerror(voice ? "%s: %s: vc_getxmitslot ERROR: %s\n" : "%s: %s: ag_getxmitslot ERROR: %s\n", fn, ATDV_NAMEP(dev),
               ATDV_ERRMSGP(dev));
    return false;
}

// Makes dev listen to the slot of ts; false (hook called) on failure.
bool listen_to(const char *fn, int dev, uint16_t type, SC_TSINFO *ts) {
    const bool voice = type == kScVoice;
    if ((voice ? vc_listen(dev, ts) : ag_listen(dev, ts)) != -1)
        return true;
    nr_scerror(voice ? "%s: %s: Cannot vc_listen %d ERROR: %s\n" : "%s: %s: Cannot ag_listen %d ERROR: %s\n", fn,
               ATDV_NAMEP(dev), ts->sc_tsarrayp[0], ATDV_ERRMSGP(dev));
    return false;
}

// Stops dev listening; false (hook called) on failure or a refused type.
bool stop_listening(int dev, uint16_t type, const char *which) {
    if (!known(type)) {
        nr_scerror("nr_scunroute: %s: ERROR: Invalid %s device type\n", ATDV_NAMEP(dev), which);
        return false;
    }
    const bool voice = type == kScVoice;
    if ((voice ? vc_unlisten(dev) : ag_unlisten(dev)) != -1)
        return true;
    nr_scerror(voice ? "nr_scunroute: %s: vc_unlisten ERROR: %s\n" : "nr_scunroute: %s: ag_unlisten ERROR: %s\n",
               ATDV_NAMEP(dev), ATDV_ERRMSGP(dev));
    return false;
}

}  // namespace

int nr_scroute(int dev1, uint16_t type1, int dev2, uint16_t type2, uint8_t mode) {
    constexpr const char *fn = "nr_scroute";
    int slot = 0;
    SC_TSINFO ts{1, &slot};
    if (!known(type1)) {
        nr_scerror("nr_scroute: %s: ERROR: Invalid 1st device type\n", ATDV_NAMEP(dev1));
        return -1;
    }
    if (!read_slot(fn, dev1, type1, &ts))
        return -1;
    if (!known(type2)) {
        nr_scerror("nr_scroute: %s: ERROR: Invalid 2nd device type\n", ATDV_NAMEP(dev2));
        return -1;
    }
    if (!listen_to(fn, dev2, type2, &ts))
        return -1;
    if (mode == kScHalfDuplex)
        return 0;
    if (!read_slot(fn, dev2, type2, &ts) || !listen_to(fn, dev1, type1, &ts))
        return -1;
    return 0;
}

int nr_scunroute(int dev1, uint16_t type1, int dev2, uint16_t type2, uint8_t mode) {
    int result = 0;
    if (!stop_listening(dev2, type2, "2nd"))
        result = -1;
    if (mode == kScHalfDuplex)
        return result;
    if (!stop_listening(dev1, type1, "1st"))
        result = -1;
    return result;
}

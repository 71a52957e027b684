// The device families built into libtki beside the shared-stream frame. A
// family registers, once as the library is loaded, what the frame hands on
// to it: the messages of the shared stream it takes with its retriever, the
// texts of its result codes and the board and routing calls of its
// basic-rate devices. The frame reaches a family only through these entries,
// so the family's code depends on the frame and never the other way.
//
//   TKI_FAMILY(isdn) { tki::register_family({"isdn", takes, retriever, text, &ops}); }
//
// A family's folder is added to the library with tki_family() of
// trunk/CMakeLists.txt, which also links its registration into every program
// that links the static twin (an archive member nothing names would be
// dropped, its registration with it).
#pragma once

#include "kvbus.h"
#include "kvdrvmsg.h"
#include "kql.h"

namespace tki {

// The board and routing calls of basic-rate devices, in place of the frame's.
struct BasicRateOps {
    int (*getparm)(int dev, unsigned long param, void *valuep);
    int (*setparm)(int dev, unsigned long param, void *valuep);
    int (*tstcom)(int dev, int tmo);
    int (*tstdat)(int dev, int tmo);
    int (*assignxmitslot)(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd);
    int (*unassignxmitslot)(int dev, unsigned short passwd);
    int (*listen)(int dev, SC_TSINFO *sc_tsinfop);
    int (*unlisten)(int dev);
    int (*getxmitslot)(int dev, SC_TSINFO *sc_tsinfop);
    int (*getctinfo)(int dev, CT_DEVINFO *ct_devinfop);
};

struct Family {
    const char *name;
    // Whether a message of the shared stream is the family's; the retriever
    // then takes it (the control part padded to KV_DRVCMD_BUFSZ).
    bool (*takes)(const kvrn::drvmsg::View &v);
    EV_EBLK *(*retriever)(int ddd, unsigned char *ctl, int ctllen, unsigned char *data, int datalen);
    // The text of a result code the frame does not know; 0 when found.
    int (*result_text)(int dev, int code, char **msg);
    // The calls of basic-rate devices, or null.
    const BasicRateOps *basic_rate;
};

// Adds a family, in registration order (from its TKI_FAMILY block).
void register_family(const Family &f);
// The first family that takes v, or null.
const Family *family_taking(const kvrn::drvmsg::View &v);
// The text of code from the first family that knows it, or null.
const char *family_result_text(int dev, int code);
// The basic-rate calls serving dev when it is a basic-rate device, or null.
const BasicRateOps *basic_rate(int dev);

}  // namespace tki

#define TKI_FAMILY_CAT2(a, b) a##b
#define TKI_FAMILY_CAT(a, b) TKI_FAMILY_CAT2(a, b)
// Opens a family's registration block. It runs as the library is loaded;
// the C name tki_family_<fam> is what tki_family() makes every program
// linking the static twin pull in.
#define TKI_FAMILY(fam)                                                                                                \
    static void TKI_FAMILY_CAT(tki_family_init_, fam)();                                                               \
    extern "C" {                                                                                                       \
    extern const int TKI_FAMILY_CAT(tki_family_, fam);                                                                 \
    const int TKI_FAMILY_CAT(tki_family_, fam) = 1;                                                                    \
    }                                                                                                                  \
    namespace {                                                                                                        \
    struct TKI_FAMILY_CAT(TkiFamily_, fam) {                                                                           \
        TKI_FAMILY_CAT(TkiFamily_, fam)() { TKI_FAMILY_CAT(tki_family_init_, fam)(); }                                 \
    } TKI_FAMILY_CAT(tki_family_registrar_, fam);                                                                      \
    }                                                                                                                  \
    static void TKI_FAMILY_CAT(tki_family_init_, fam)()

// The small operations of the bootstrap: table look-ups, the network handle,
// the user attribute and the board callback. Each writes its entry line and
// at most an error or warning line: none has an exit line.
#include "adapter.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

extern "C" {

int ucis_CRN2LineDev(int crn, int *linedevp, void **functblp) {
    unsigned c = static_cast<unsigned>(crn);
    ucis::Guard g(kvrn::Detailed{}, 0, c, "ucis_CRN2LineDev", "crn=0x%X", c);
    g.no_exit();
    // Handed out before the look-up, so the caller has the table even when the call reference is
    // unknown.
    if (functblp)
        *functblp = ucis::isdnfunc;
    if (cc_CRN2LineDev(static_cast<CRN>(crn), linedevp) != 0) {
        trace(Label::Error, 0, c, "ucis_CRN2LineDev", "cc_CRN2LineDev failed");
        return -1;
    }
    return 0;
}

// Nothing is looked up: one table serves all line devices, so any number succeeds.
int ucis_Linedev2Functbl(int linedev, void **functblp) {
    ucis::Guard g(kvrn::Detailed{}, linedev, 0, "ucis_Linedev2Functbl", "ddd=%d", linedev);
    g.no_exit();
    if (functblp)
        *functblp = ucis::isdnfunc;
    return 0;
}

int ucis_GetNetworkH(int linedev, int *handlep) {
    ucis::Guard g(kvrn::Detailed{}, linedev, 0, "ucis_GetNetworkH", "ddd=%d", linedev);
    g.no_exit();
    // The handle is the device number itself, so device 7 answers 7.
    if (handlep)
        *handlep = linedev;
    return 0;
}

// Accepts any event, drops both arguments and reports success.
int ucis_putevt(int, int) { return 0; }

int ucis_GetUsrAttr(int linedev, int *usr_attrp) {
    ucis::Guard g(kvrn::Detailed{}, linedev, 0, "ucis_GetUsrAttr", "ddd=%d", linedev);
    g.no_exit();
    // The value read into h is thrown away. The call only tests that the ISDN library knows the
    // device; the attribute returned comes from the adapter's own record.
    unsigned h = 0;
    if (cc_GetUsrAttr(linedev, &h) != 0) {
        trace(Label::Error, linedev, 0, "ucis_GetUsrAttr", "cc_GetUsrAttr failed");
        return -1;
    }
    ucis::UcisAttr *a = ucis::attr_of(linedev);
    if (!a) {
        trace(Label::Warning, linedev, 0, "ucis_GetUsrAttr", "pUcisAttr == NULL");
        return -1;
    }
    // A null pointer turns the call into a plain check that device and record exist.
    if (usr_attrp)
        *usr_attrp = a->usr_attr;
    return 0;
}

int ucis_SetUsrAttr(int linedev, int usr_attr) {
    ucis::Guard g(kvrn::Detailed{}, linedev, 0, "ucis_SetUsrAttr", "ddd=%d,usr_attr=0x%X", linedev,
                  static_cast<unsigned>(usr_attr));
    g.no_exit();
    // The same test as in ucis_GetUsrAttr. Nothing is stored unless both it and the record look-up
    // succeed, so the record must be in place before this is called, as it is in open_line.
    unsigned h = 0;
    if (cc_GetUsrAttr(linedev, &h) != 0) {
        trace(Label::Error, linedev, 0, "ucis_SetUsrAttr", "cc_GetUsrAttr failed");
        return -1;
    }
    ucis::UcisAttr *a = ucis::attr_of(linedev);
    if (!a) {
        trace(Label::Warning, linedev, 0, "ucis_SetUsrAttr", "pUcisAttr == NULL");
        return -1;
    }
    a->usr_attr = usr_attr;
    return 0;
}

// Reaches the core through the board template, which init_object_templates fills with its address.
int ucis_alarm_callback(void) { return 2; }

}  // extern "C"

// What the run-time configuration offers the rest of the adapter: the
// conversions between the core's generic values and the ISDN call
// control's values, by value type (the make-call block reads them), and the
// event-mask translation.
#pragma once

namespace ucis {

// Value types; those without a table pass their value unchanged.
enum ValueType {
    eBC_XFER_CAP = 0,
    eBC_USR_L1PROTOCOL = 1,
    eBC_USR_RATE = 2,
    eBC_XFER_MODE = 3,
    eBC_XFER_RATE = 4,
    eADDR_PLAN = 5,
    eADDR_TYPE = 6,
    eCALLING_PRESENTATION = 7,
    eCALLING_SCREENING = 8,
    eRECEIVE_INFO_BUF = 9,
    eDIRECTORY_NUMBER = 10,
    eSUBADDR_NUMBER = 11,
    eSPID_NUMBER = 12,
    eSUBADDR_TYPE = 13,
    eSUBADDR_PLAN = 14,
};

// 0 with the converted value in *out, or -1 with -1 in *out when the type's
// table has no such value. The first matching row wins.
int convertUCtoCCValue(int generic, int *out, int type);
int convertCCtoUCValue(int isdn, int *out, int type);

// Generic event mask to ISDN mask; -1 when the mask holds a bit that has no
// ISDN counterpart (the ISDN mask is then left alone).
int UCtoCCEvtMsk(unsigned generic, unsigned *isdn);
// ISDN mask to generic mask, bit by bit; bits without a pair are dropped.
unsigned CCtoUCEvtMsk(unsigned isdn);

}  // namespace ucis

// What the run-time configuration offers the rest of the adapter: the
// conversion of the core's generic values to the ISDN call control's
// values, by value type (the make-call block reads it).
#pragma once

namespace ucis {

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

// The ISDN value of a generic value into *cc_value: 0, or -1 with -1 stored
// when the type's table has no such value. Types without a table pass the
// value unchanged.
int convertUCtoCCValue(int uc_value, int *cc_value, int type);

}  // namespace ucis

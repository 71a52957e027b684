// The call-progress tone table Tones (ids 250 to 259) that the tone-set file
// application retunes through vc_chgfreq, vc_chgdur and vc_chgrepcnt. This
// is the table and its three change calls only; downloading the templates
// to a channel (vc_initcallp) belongs to the call-progress code, which may
// take the table over.
#pragma once

#include "kvrn_api.h"

#include "vcxx_internal.h"

extern "C" {
KVRN_API_BEGIN

/* One row of Tones: frequencies in Hz, times in the board's units. */
typedef struct CP_TONEDEF {
    int freq1, freq1dev;
    int freq2, freq2dev;
    int ontime, ontdev;
    int offtime, offtdev;
    int repcnt;
} CP_TONEDEF;

#define CP_FIRST_TONE 250
#define CP_NTONES 10

extern CP_TONEDEF Tones[CP_NTONES];

int vc_chgfreq(int toneid, int freq1, int freq1dev, int freq2, int freq2dev);
int vc_chgdur(int toneid, int ontime, int ontdev, int offtime, int offtdev);
int vc_chgrepcnt(int toneid, int repcnt);
KVRN_API_END
}

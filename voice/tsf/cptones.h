// The call-progress tone table Tones (ids 250 to 259) that the tone-set file
// application retunes through vc_chgfreq, vc_chgdur and vc_chgrepcnt; the
// record and the calls are declared in vcxx_tones.h with the download of the
// set to a channel (vc_initcallp).
#pragma once

#include "vcxx_internal.h"

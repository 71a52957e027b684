// Names of the generic call-control events the adapter delivers.
#ifndef KVRN_UCIS_NAMES_H
#define KVRN_UCIS_NAMES_H

// "UCEV_OFFERED" for 0x824; "UCEV_NULL" for 0; null for a code not named.
const char *kvrn_ucev_name(int code);

#endif

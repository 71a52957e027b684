// The state the keyword handlers and board-line actions share: the current
// board and level, what has been given so far, the pending starts of ranges.
#include "fp_config.h"

BoardRecord *CurrBoard = nullptr;
uint32_t ParameterLevel = 0;
unsigned char UsingSections = 0;
unsigned char AutomaticDownload = 0;
uint16_t ExplicitSettingFlags = 0;
unsigned char PortOptionRead = 0;
uint16_t LastSkipped = 0xFFFF;
uint16_t LastIoPort = 0xFFFF;
uint16_t IoPortType = 1;
uint16_t LastAddress = 0xFFFF;
unsigned char QLX_IrqTerm = 0;
unsigned char ForceToSameAddress = 1;
unsigned char NOISABUS = 0;
unsigned char SortByAddressAndId = 1;
unsigned char OnCcmLine = 0;

const char kSegmentAddressKeyword[] = "Kx8DAddress";
const char kResourceKeyword[] = "Kx8D_RESOURCE";

void ResetHandlerState() {
    CurrBoard = nullptr;
    ParameterLevel = 0;
    UsingSections = 0;
    AutomaticDownload = 0;
    ExplicitSettingFlags = 0;
    PortOptionRead = 0;
    LastSkipped = LastIoPort = LastAddress = 0xFFFF;
    IoPortType = 1;
    QLX_IrqTerm = 0;
    ForceToSameAddress = 1;
    NOISABUS = 0;
    SortByAddressAndId = 1;
    OnCcmLine = 0;
}

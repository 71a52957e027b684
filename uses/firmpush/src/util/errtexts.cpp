// The downloader's error codes and their texts, and the numbered "ECQ"
// error line.
#include "fp_util.h"

#include <string>

// Turns numeric error codes into texts and logs them as one error line. HandleError gets its text
// through GetFirmpushErrorString, which searches this table from the top. The kTableEnd row must
// stay last, because it both stops the search and supplies the text for unknown codes: code 40
// gives "Internal Error 0x28".
const TableEntry ErrorMessage[] = {
    {0, ""},
    {1, "Timeout while waiting for ack"},
    {2, "No response from firmware"},
    {3, "General Download Error"},
    {4, "CCM protocol timeout"},
    {5, "CCM protocol violation"},
    {6, "Could not open FWL file"},
    {7, "Could not allocate file buffer"},
    {8, "Memory test failed for this board"},
    {9, "Missing FWL file parameter"},
    {10, "No Corvel boards found"},
    {11, "Incorrect port address"},
    {12, "Board not resetting"},
    {13, "Board stuck in reset"},
    {14, "Memory mapping not known"},
    {15, "Shared RAM address not in memory map"},
    {16, "An IRQ must be specified for this board"},
    {17, "Syntax error in parameter file"},
    {18, "Could not open parameter file"},
    {19, "Failed to allocate memory for board data"},
    {20, "Failed to unmap previous Corvelcard"},
    {21, "Failed to map in Shared RAM"},
    {22, "Timeout while waiting to send msg"},
    {23, "FPUSHDRV Error"},
    {24, "KINDLER did not start"},
    {25, "Daughterboard message failed"},
    {26, "Daughterboard FWL file not found"},
    {27, "Unknown daughterboard ID"},
    {28, "Invalid daughterboard firmware file"},
    {29, "Firmware message failed"},
    {30, "Error reading file"},
    {31, "Could not access shared RAM on board"},
    {32, "Internal Error"},
    {33, "Format error in Intel hex file"},
    {34, "This board cannot be TDBus clockmaster"},
    {35, "No PCI base address specified"},
    {36, "Defective basic rate PCI board"},
    {37, "Timeout while waiting for received msg"},
    {38, "Unexpected feature found in firmware file"},
    {39, "CSP feature not available in ISDN protocol"},
    {kTableEnd, "Internal Error"},
};

// The text of an unknown code lies in a reused ring of eight buffers, so it must be used or copied
// before eight further misses.
const char *GetFirmpushErrorString(uint16_t code) { return GetTableEntry(ErrorMessage, code); }

// Code 6 with text "x.fwl" logs "ECQ0006: ERROR Could not open FWL file - x.fwl". Code 0 logs the
// text alone, without number or separator. The result is Logger's character count.
int HandleError(int code, const char *text) {
    std::string line;
    char head[96];
    if (code != 0) {
        std::snprintf(head, sizeof head, "ECQ%04d: ERROR %s", code,
                      GetFirmpushErrorString(static_cast<uint16_t>(code)));
        line = head;
        if (text)
            line += " - ";
    }
    // The caller's text is added to the string and not to head, so the 96-byte limit does not cut
    // it.
    if (text)
        line += text;
    return Logger("\n%s\n", line.c_str());
}

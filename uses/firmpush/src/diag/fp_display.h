// What firmpush shows of a board: the lines of the closing report and the
// failure details of the boot loader, the firmware and the port protocol,
// the boot command and status areas under the debug options, the progress
// dots of the download; and the LED display of the boards that carry one.
#pragma once

#include <cstdint>

#include "fp_board.h"

// ---- board displays ----
void DisplayDownloadSuccess(const BoardRecord *board);
void DisplayAssert(BoardRecord *board);
void DisplayBootCommandArea(const BoardRecord *board);
void DisplayStatusArea(const BoardRecord *board);
void DisplayWorkingIndication();
void DisplayBegunDownloading();
// Waits the seconds (a negative count keeps the timer's running count),
// with a dot per second.
void DoMediumDelay(int seconds);
void DisplayKindlerError(const char *prefix, const uint16_t *error_block);
void DisplayFirmwareMsgFailure(const uint16_t *error_block);
void DisplayCCMMsgFailure(const uint16_t *error_block);

// ---- the LED display ----
// A serial shift register driven by three bits (enable, clock, data) of a
// 16-bit board register, showing two characters of a 5-row dot font.

struct DisplayContext;
using DisplayReadFn = uint16_t (*)(DisplayContext *);

// Masks in order: enable clear, enable set, data clear, data set, clock clear, clock set.
enum { kEnableClear, kEnableSet, kDataClear, kDataSet, kClockClear, kClockSet, kDisplayMasks };

struct DisplayContext {
    uint32_t address;
    uint16_t masks[kDisplayMasks];
    uint16_t last;
    DisplayReadFn read;
};

struct DisplayHolder {
    DisplayContext *context;
};

DisplayContext *siemens_display_new(uint32_t address, const uint16_t *masks, DisplayReadFn read);
void siemens_display_delete(DisplayContext *context);
DisplayHolder *bri_display_new(uint32_t address, const uint16_t *masks);
DisplayHolder *zp7_display_new(uint32_t address, const uint16_t *masks);
DisplayHolder *bri_display_alt(uint32_t address, const uint16_t *masks);
void bri_display_delete(DisplayHolder *holder);
void zp7_display_delete(DisplayHolder *holder);
uint16_t rmdl_bri_display(DisplayContext *context);
uint16_t rmdl_zp7_display(DisplayContext *context);

void write_to_display(DisplayContext *context, unsigned number);
void serial_data_generator(DisplayContext *context, uint8_t byte);
void bit_routine(DisplayContext *context, uint8_t bit);
void And_Or_Function(DisplayContext *context, uint16_t mask, int use_or);
const uint8_t *Query_Symbol_to_be_Displayed(char character);
// The display kind of a product id (0 for any unlisted one).
int DisplayKindOf(uint32_t product_id);
void DisplayNumberOnBriBrackets();

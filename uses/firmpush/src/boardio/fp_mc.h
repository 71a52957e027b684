// The Micro Channel board family: the option-select registers of each slot,
// the card table, finding and configuring the boards, and their window,
// reset and interrupt registers.
#pragma once

#include <cstdint>

#include "fp_board.h"

// One row of the card table.
struct McBoardInfo {
    uint16_t card_id;  // 0: an excluded kind, matched by no board
    uint16_t class_code;
    uint8_t segments;  // 0 ends the table
    uint16_t base_time_slot;
    uint16_t feature;
    const char *model_name;
    const char *firmware;
    uint16_t found;
    uint16_t option_byte;
    uint16_t interrupt;
};
inline constexpr uint16_t kMcVoiceCardId = 0x613A, kMcRecognitionCardId = 0x630A, kMcSpeechCardId = 0x6150;

uint8_t inpos(uint16_t slot, uint16_t reg);
void outpos(uint16_t slot, uint16_t reg, uint8_t value);
uint16_t MC_GetCardID(uint16_t slot);
uint16_t MC_GetIrqNum();

// 1 on a Micro Channel machine (option -Om1), else 0.
int chkps2();
int FindMicroChannelBoards();
void ConfigureMicroChannelBoards();
// 'D' voice, 'V' recognition, 'T' text-to-speech: no board of that kind is
// found.
void ExcludeMicroChannelBoards(char kind);
void ResetMicroChannelState();

void MC_SetHardReset(uint16_t slot);
void MC_ClearHardReset(uint16_t slot);
void MC_MapInBoard(uint16_t slot);
void MC_MapBoardOut(uint16_t slot);
void MC_LocateBoard(uint16_t slot, uint16_t segment);
void EnableMCbusInterrupts(const BoardRecord *board);

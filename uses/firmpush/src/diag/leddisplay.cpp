// The LED display: contexts per display kind, the font, the serial bit and
// byte sequence on the display register, and the board-id display of every
// board that carries one.
#include <cctype>
#include <cstdio>
#include <new>

#include "fp_boardio.h"
#include "fp_display.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "gpio.h"

namespace {
// One character of the font; its five rows are sent in array order, one serial byte each.
struct Symbol {
    char character;
    uint8_t rows[5];
};
// The '/' row ends the search and is not itself a symbol that can be found. Letters are upper case
// only, so callers must convert first.
const Symbol symbol_list[] = {
    {'0', {0x0E, 0x33, 0x55, 0x79, 0x8E}},
    {'1', {0x04, 0x2C, 0x44, 0x64, 0x8E}},
    {'2', {0x1E, 0x21, 0x46, 0x68, 0x9F}},
    {'3', {0x1E, 0x21, 0x4E, 0x61, 0x9E}},
    {'4', {0x06, 0x2A, 0x5F, 0x62, 0x82}},
    {'5', {0x1F, 0x30, 0x5E, 0x61, 0x9E}},
    {'6', {0x06, 0x28, 0x5E, 0x71, 0x8E}},
    {'7', {0x1F, 0x22, 0x44, 0x68, 0x88}},
    {'8', {0x0E, 0x31, 0x4E, 0x71, 0x8E}},
    {'9', {0x0E, 0x31, 0x4F, 0x62, 0x8C}},
    {'A', {0x04, 0x2A, 0x5F, 0x71, 0x91}},
    {'B', {0x1E, 0x29, 0x4E, 0x69, 0x9E}},
    {'C', {0x0F, 0x30, 0x50, 0x70, 0x8F}},
    {'D', {0x1E, 0x29, 0x49, 0x69, 0x9E}},
    {'E', {0x1F, 0x30, 0x5E, 0x70, 0x9F}},
    {'F', {0x1F, 0x30, 0x5E, 0x70, 0x90}},
    {'/', {0, 0, 0, 0, 0}},
};

struct DisplayType {
    uint32_t product_id;
    int kind;
};
// The row with 0xFF ends the list. Kind 0 is also the answer for an unlisted product, so the rows
// with 0 give the same result as no row.
const DisplayType list_of_board_display_types[] = {
    {0x4901, 0},     {0x104092, 0},   {0x1040A2, 2}, {0x104091, 2}, {0x10104092, 0},
    {0x101040A2, 2}, {0x10104091, 2}, {0x1081, 1},   {0xFF, 0},
};

// Each clear mask is the complement of the set mask after it, for example 0xFFDF and 0x0020. A
// changed bit must be changed in both, or a line could be raised and never lowered.
constexpr uint16_t kBriMasks[kDisplayMasks] = {0xFFDF, 0x0020, 0xFEFF, 0x0100, 0xF7FF, 0x0800};
constexpr uint16_t kZp7Masks[kDisplayMasks] = {0xFDFD, 0x0202, 0xFBFB, 0x0404, 0xF7F7, 0x0808};
constexpr uint8_t kControlByte = 0xF2, kFirstPosition = 0xA2, kSecondPosition = 0xA3;
constexpr uint32_t kLedFlag = 0x10000000;
constexpr uint32_t kBriRegister = 0x50, kBriAltRegister = 0x54, kZp7Register = 0x2000;

// Creates the context and the holder that owns it, or neither: if the holder cannot be allocated,
// the context is freed again and null is returned.
DisplayHolder *holder_of(uint32_t address, const uint16_t *masks, DisplayReadFn read) {
    DisplayContext *c = siemens_display_new(address, masks, read);
    if (!c)
        return nullptr;
    auto *h = new (std::nothrow) DisplayHolder{c};
    if (!h)
        siemens_display_delete(c);
    return h;
}
}  // namespace

DisplayContext *siemens_display_new(uint32_t address, const uint16_t *masks, DisplayReadFn read) {
    auto *c = new (std::nothrow) DisplayContext{};
    if (!c)
        return nullptr;
    c->address = address;
    for (int i = 0; i < kDisplayMasks; ++i)
        c->masks[i] = masks[i];
    // Start value for rmdl_zp7_display, which returns this field and would otherwise have nothing
    // defined to give before the first write.
    c->last = 0;
    c->read = read;
    return c;
}

void siemens_display_delete(DisplayContext *context) { delete context; }

uint16_t rmdl_bri_display(DisplayContext *context) { return gpio_readmemoryUSHORT(context->address); }
// Returns the word last written in place of a register read, so changes made to the register
// elsewhere are not seen.
uint16_t rmdl_zp7_display(DisplayContext *context) { return context->last; }

DisplayHolder *bri_display_new(uint32_t address, const uint16_t *masks) {
    return holder_of(address, masks, rmdl_bri_display);
}
DisplayHolder *zp7_display_new(uint32_t address, const uint16_t *masks) {
    return holder_of(address, masks, rmdl_zp7_display);
}
DisplayHolder *bri_display_alt(uint32_t address, const uint16_t *masks) {
    return holder_of(address, masks, rmdl_bri_display);
}

// Frees the context before the holder that points to it. It serves holders of every kind, as they
// are all built by holder_of.
void bri_display_delete(DisplayHolder *holder) {
    if (!holder)
        return;
    siemens_display_delete(holder->context);
    delete holder;
}
void zp7_display_delete(DisplayHolder *holder) { bri_display_delete(holder); }

// Changes some bits of the register and keeps the others, by reading, masking and writing back the
// whole word. use_or picks setting with a set mask or clearing with a clear mask.
void And_Or_Function(DisplayContext *context, uint16_t mask, int use_or) {
    uint16_t v = context->read(context);
    v = use_or ? static_cast<uint16_t>(v | mask) : static_cast<uint16_t>(v & mask);
    SRAM_WriteOneWord(context->address, v);
    // Must follow every write: for a zp7 display this is the value the next read returns, and a
    // stale one would undo the bits just changed.
    context->last = v;
}

// Puts the data bit out before the clock is raised and lowered, so that the data line is already
// steady at the clock pulse.
void bit_routine(DisplayContext *context, uint8_t bit) {
    if (bit)
        And_Or_Function(context, context->masks[kDataSet], 1);
    else
        And_Or_Function(context, context->masks[kDataClear], 0);
    And_Or_Function(context, context->masks[kClockSet], 1);
    And_Or_Function(context, context->masks[kClockClear], 0);
}

// Sends one byte, lowest bit first, with the enable bit cleared for the eight bits and set again
// after them. 0xA2 goes out as 0, 1, 0, 0, 0, 1, 0, 1.
void serial_data_generator(DisplayContext *context, uint8_t byte) {
    And_Or_Function(context, context->masks[kEnableClear], 0);
    for (int i = 0; i < 8; ++i)
        bit_routine(context, (byte >> i) & 1);
    And_Or_Function(context, context->masks[kEnableSet], 1);
}

const uint8_t *Query_Symbol_to_be_Displayed(char character) {
    for (const Symbol *s = symbol_list; s->character != '/'; ++s)
        if (s->character == character)
            return s->rows;
    return nullptr;
}

void write_to_display(DisplayContext *context, unsigned number) {
    And_Or_Function(context, 0x0492, 1);
    // Together with the line before, this forces the low twelve bits to 0x492 and keeps the top
    // four. With kBriMasks the enable, data and clock bits therefore all start low.
    And_Or_Function(context, 0xF492, 0);
    And_Or_Function(context, 0x0004, 1);
    And_Or_Function(context, 0xFFFB, 0);
    serial_data_generator(context, kControlByte);
    char text[16];
    // Pads to two hexadecimal digits, as the loop below always reads two characters: 5 becomes
    // "05" and 0x1F becomes "1f", whose f is raised to F for the font.
    std::snprintf(text, sizeof text, number < 0x10 ? "0%x" : "%x", number);
    const uint8_t positions[2] = {kFirstPosition, kSecondPosition};
    for (int i = 0; i < 2; ++i) {
        const uint8_t *rows =
            Query_Symbol_to_be_Displayed(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
        if (!rows)
            return;
        // The position byte has to precede the five rows of its character.
        serial_data_generator(context, positions[i]);
        for (int r = 0; r < 5; ++r)
            serial_data_generator(context, rows[r]);
    }
}

int DisplayKindOf(uint32_t product_id) {
    for (const DisplayType *t = list_of_board_display_types; t->product_id != 0xFF; ++t)
        if (t->product_id == product_id)
            return t->kind;
    return 0;
}

void DisplayNumberOnBriBrackets() {
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (!PFlagIsSet(b, kLedFlag))
            continue;
        const int kind = DisplayKindOf(b->product_id);
        // Done before the display register of this board is touched.
        DisableOverlappingSRAM(b);
        // The kind decides both the register and how it is read back: 1 lies in board memory,
        // while 2 and the default use two different offsets in the PCI window.
        DisplayHolder *h = kind == 1 ? zp7_display_new(b->memory_base + kZp7Register, kZp7Masks)
            : kind == 2              ? bri_display_alt(b->pci_window + kBriAltRegister, kBriMasks)
                                     : bri_display_new(b->pci_window + kBriRegister, kBriMasks);
        if (!h)
            continue;
        write_to_display(h->context, b->board_id);
        bri_display_delete(h);
    }
}

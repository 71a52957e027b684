// The LED display on the fake port driver: the register writes are decoded
// back into the bytes shifted out (a data bit at each rising clock edge,
// lowest bit first), and the display kinds choose their register.
#include <gtest/gtest.h>

#include "fp_display.h"
#include "fp_fixture.h"
#include "fp_seams.h"
#include "gpio_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// The bytes shifted out through register writes at address, with the clock
// and data masks of the display kind.
Bytes shifted_bytes(const std::vector<GpioCall> &calls, uint32_t address, uint16_t clock, uint16_t data) {
    Bytes out;
    uint16_t prev = 0;
    unsigned bits = 0, n = 0;
    for (const auto &c : calls) {
        if (c.cmd != kGpioWriteMemory || c.address() != address || c.count() != 2)
            continue;
        const auto v = static_cast<uint16_t>(kvrn::get_u16le(c.data().data(), 0));
        if ((v & clock) && !(prev & clock)) {
            bits |= ((v & data) ? 1u : 0u) << n;
            if (++n == 8) {
                out.push_back(static_cast<uint8_t>(bits));
                bits = n = 0;
            }
        }
        prev = v;
    }
    return out;
}

class DisplayTest : public FirmpushTest {
protected:
    GpioFake fake_;
};

TEST_F(DisplayTest, BoardIdsAreShownAsTwoCharacters) {
    const struct {
        unsigned id;
        const char *bytes;
    } cases[] = {
        {0x1A, "F2 A2 04 2C 44 64 8E A3 04 2A 5F 71 91"},
        {0x5, "F2 A2 0E 33 55 79 8E A3 1F 30 5E 61 9E"},
        {0xFF, "F2 A2 1F 30 5E 70 90 A3 1F 30 5E 70 90"},
    };
    static const uint16_t masks[kDisplayMasks] = {0xFFDF, 0x0020, 0xFEFF, 0x0100, 0xF7FF, 0x0800};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        fake_.clear();
        DisplayHolder *h = bri_display_new(0xE0000050, masks);
        ASSERT_NE(h, nullptr);
        write_to_display(h->context, c.id);
        bri_display_delete(h);
        EXPECT_EQ(kvfake::to_hex(shifted_bytes(fake_.calls(), 0xE0000050, 0x0800, 0x0100)),
                  kvfake::to_hex(hex(c.bytes)));
    }
}

// The register is read back before each change on the kinds that can be read.
TEST_F(DisplayTest, ChangesAreMadeOnTheValueReadBack) {
    fake_.poke(0xE0000050, hex("00 C0"));
    static const uint16_t masks[kDisplayMasks] = {0xFFDF, 0x0020, 0xFEFF, 0x0100, 0xF7FF, 0x0800};
    DisplayHolder *h = bri_display_new(0xE0000050, masks);
    And_Or_Function(h->context, 0x0004, 1);
    EXPECT_EQ(h->context->last, 0xC004);
    EXPECT_EQ(fake_.peek(0xE0000050, 2), hex("04 C0"));
    bri_display_delete(h);
}

TEST_F(DisplayTest, KindsChooseTheRegister) {
    static ProductInfo led{.class_name = "B", .flags = 0x10000000};
    const struct {
        uint32_t product_id;
        uint32_t address;
        uint16_t clock, data;
    } cases[] = {
        {0x104092, 0xE0000000 + 0x50, 0x0800, 0x0100},
        {0x1040A2, 0xE0000000 + 0x54, 0x0800, 0x0100},
        {0x1081, 0xD0000 + 0x2000, 0x0808, 0x0404},
        {0x123456, 0xE0000000 + 0x50, 0x0800, 0x0100},
    };
    EXPECT_EQ(DisplayKindOf(0x1081), 1);
    EXPECT_EQ(DisplayKindOf(0x123456), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.product_id);
        fresh();
        fake_.clear();
        BoardRecord *b = AllocateNewBoard();
        b->board_id = 0x1A;
        b->product = &led;
        b->product_id = c.product_id;
        b->pci_window = 0xE0000000;
        b->memory_base = 0xD0000;
        DisplayNumberOnBriBrackets();
        EXPECT_EQ(kvfake::to_hex(shifted_bytes(fake_.calls(), c.address, c.clock, c.data)),
                  kvfake::to_hex(hex("F2 A2 04 2C 44 64 8E A3 04 2A 5F 71 91")));
    }
}

}  // namespace

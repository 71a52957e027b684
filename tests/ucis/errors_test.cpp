// Mapping of ISDN error codes to the generic ones through the library
// table.
#include "adapter_fixture.h"

using namespace ucistest;

namespace {

// Stores an ISDN code with cc_seterror, then reads it through word 5, which translates it, and
// word 1, which returns it unchanged. Several codes share the generic 137, even the negative one,
// and 256 counts as no error.
TEST(UcisErrors, IsdnCodesMapToGenericCodes) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto seterror = t.fn<void (*)(int)>("cc_seterror");
        auto value = word<int (*)()>(cclib(), 5);
        auto raw = word<int (*)()>(cclib(), 1);
        struct {
            int isdn, generic;
        } cases[] = {{2, 9},      {11, 29},    {962, 66}, {906, 68},  {455, 1286}, {640, 137}, {0, 0},      {256, 0},
                     {529, 1289}, {639, 1286}, {1, 137},  {974, 137}, {975, 137},  {-5, 137},  {276, 1286}, {283, 137}};
        for (auto &c : cases) {
            seterror(c.isdn);
            EXPECT_EQ(value(), c.generic) << c.isdn;
            EXPECT_EQ(raw(), c.isdn);
        }
    });
}

}  // namespace

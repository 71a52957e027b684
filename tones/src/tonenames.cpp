// Names of the call-progress tone ids.
#include <cstdio>

#include "kvnames.h"
#include "tonebank.h"

namespace {

// Turns a tone id into its display name by looking it up in a fixed table.
const kvrn::NameRow kToneNames[] = {
    {250, "Dial Tone"}, {251, "Int'l Dial Tone"}, {252, "Extra Dial Tone"}, {253, "Busy"},  {254, "Ringback"},
    {255, "Reorder"},   {256, "Ringback 2"},      {257, "Disconnect"},      {258, "Fax 1"}, {259, "Fax 2"},
};

}  // namespace

extern "C" void resolveToneID(unsigned short id, char *name) {
    // The caller's buffer must hold 16 bytes; "Int'l Dial Tone" has 15 characters and just fits
    // with its terminator.
    if (name != nullptr)
        std::snprintf(name, 16, "%s", kvrn::name_of(kToneNames, id, ""));
}

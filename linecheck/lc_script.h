// The line syntax of the script files (information elements, messages and
// DPNSS elements): a line split into its leading fields and element bytes.
// Pure text handling, callable without a screen or a line device.
#pragma once

#include <cclib.h>

// Element bytes a script block holds.
inline constexpr int kScriptRoom = 260;

struct ScriptLine {
    bool data = false;  // false: a comment or empty line
    unsigned lead[2] = {};  // the leading fields, read with atoh
    int count = 0;  // element bytes stored in bytes
    unsigned char bytes[kScriptRoom] = {};
};

// Splits line into nlead (0 to 2) leading fields and the element bytes
// after them; element tokens past kScriptRoom are read but not stored.
ScriptLine parse_script_line(const char *line, int nlead);

// Fills blk (zeroed first) with a length field and the line's element bytes
// and writes the 0 byte after them. false, with blk zeroed, when the length
// field exceeds the bytes the line gives or kScriptRoom.
bool script_block(IE_BLK *blk, unsigned length, const ScriptLine &l);

// The seconds of a message line "sleep N" (N hexadecimal); -1 when the
// line, after its leading blanks, does not begin with the word.
long script_sleep_seconds(const char *line);

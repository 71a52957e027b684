// portpoke's commands: the table, the help lines, the argument checks and
// the handlers over the port and memory driver library. A failed request
// shows the command's message with the library's and the system's error
// texts and ends the command; a broken argument shows its caret message
// and nothing is accessed.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "gpio.h"
#include "portpoke.h"

namespace portpoke {

namespace {

constexpr const char *kNonHex = "Non-Hex Digit Specified";
constexpr const char *kValueLarge = "Specified Value Too Large";
constexpr const char *kLengthLarge = "Specified Length Too Large";
// Passed as max to broken_at, it turns the length test off; such values are cut to 32 bits by atox
// instead.
constexpr size_t kAnyLength = 0;

// The value of a hexadecimal text; wraps at 32 bits.
uint32_t atox(const char *text) {
    // Works digit by digit: "1F" gives 1, then 1 * 16 + 15 = 31. Letters of either case count,
    // since 'A' is 65 and 65 - 55 is 10. The text must have been checked for hexadecimal digits
    // first, as nothing is refused here. "100000001" wraps to 1.
    uint32_t v = 0;
    for (const char *p = text; *p; ++p) {
        const int c = static_cast<unsigned char>(*p);
        v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::toupper(c) - 55);
    }
    return v;
}
uint32_t atolx(const char *text) { return atox(text); }

// The empty string padded to a width of pos puts the caret under character pos of the text,
// counted from 0.
void show_caret(FILE *out, const char *text, size_t pos, const char *message) {
    std::fprintf(out, "%s\n%*s^ %s\n", text, static_cast<int>(pos), "", message);
}

// The first character of text that breaks the rule (hexadecimal digits,
// at most max of them), with its message; -1 when none does.
long broken_at(const char *text, size_t max, const char *too_large, const char **message) {
    // The digit test comes before the length test at each character, so the leftmost offence wins.
    // With max 4, "12345" gives 4 and the too-large message, while "12G45" gives 2 and the non-hex
    // message.
    for (size_t i = 0; text[i]; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            *message = kNonHex;
            return static_cast<long>(i);
        }
        if (max != kAnyLength && i >= max) {
            *message = too_large;
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Checks word i; shows the caret message when it breaks the rule.
bool check(Session &s, size_t i, size_t max, const char *too_large = kValueLarge) {
    const char *message = nullptr;
    const long at = broken_at(s.cmdargs[i], max, too_large, &message);
    if (at < 0)
        return true;
    // The caret position is the word's place in the line plus the offence's place in the word. In
    // "c 100 12345 200" the length starts at 6 and breaks at 4, so the caret stands at 10, under
    // the 5.
    cmd_error(s, s.pos[i] + static_cast<size_t>(at), message);
    return false;
}

// The argument count (the command word included) within lo..hi.
bool counted(Session &s, size_t lo, size_t hi, bool caret_at_extra = false) {
    // Too few words puts the caret just past the end of the line, where the missing one would go.
    if (s.totarg < lo) {
        cmd_error(s, std::strlen(s.line), "Too Few Arguments");
        return false;
    }
    if (s.totarg > hi) {
        // Words are numbered from 0 with the command first, so pos[hi] is the first surplus word:
        // for "i 60 61" with hi 2 the caret stands at 5, under 61.
        cmd_error(s, caret_at_extra ? s.pos[hi] : std::strlen(s.line), "Too Many Arguments");
        return false;
    }
    return true;
}

// Returns nothing, so a handler can report and leave in one return statement. The empty string
// makes perror print the system's text without a prefix.
void failed(const char *message) {
    gpio_perror(message);
    std::perror("");
}

// One byte of memory; false (reported) when the read failed.
bool read_byte(uint32_t address, uint8_t &v) {
    // Any returned byte can be valid data, so only gpio_errno tells a failure. It must be cleared
    // first, or an error left by an earlier request would make a good read look failed.
    gpio_errno = kGpioNoError;
    v = gpio_readmemoryUCHAR(address);
    if (gpio_errno == kGpioNoError)
        return true;
    failed("Memory Read Failed");
    return false;
}

void null_address(Session &s, const char *message) { std::fprintf(s.out, "%s\n", message); }

// The pattern of list values from word first on; false (reported) for a
// value that does not start with two hexadecimal digits.
bool pattern(Session &s, size_t first, uint8_t *bytes, size_t &n) {
    n = 0;
    for (size_t i = first; i < s.totarg; ++i) {
        const char *w = s.cmdargs[i];
        // A list value needs both digits: "05" is taken, "5" is refused because its second
        // character is the closing NUL. The test of w[1] is reached only when w[0] is a digit, so
        // it stays within the word.
        if (!std::isxdigit(static_cast<unsigned char>(w[0])) || !std::isxdigit(static_cast<unsigned char>(w[1]))) {
            cmd_error(s, s.pos[i], kNonHex);
            return false;
        }
        bytes[n++] = static_cast<uint8_t>(atox(w));
    }
    return true;
}

void cmd_compare(Session &s) {
    if (!counted(s, 4, 4) || !check(s, 1, kAnyLength) || !check(s, 2, 4, kLengthLarge) || !check(s, 3, kAnyLength))
        return;
    const uint32_t a1 = atolx(s.cmdargs[1]), len = atox(s.cmdargs[2]), a2 = atolx(s.cmdargs[3]);
    // The addresses are remembered before the null test, so a refused zero address replaces the
    // former one too.
    s.current_address1 = a1;
    s.current_address2 = a2;
    if (a1 == 0 || a2 == 0)
        return null_address(s, "gpio_readmemory() : Address Value is NULL!");
    // Bytes are read and compared one pair at a time and only differing pairs are shown. A read
    // that fails midway ends the command, but the differences already printed stay.
    for (uint32_t i = 0; i < len; ++i) {
        uint8_t b1 = 0, b2 = 0;
        if (!read_byte(a1 + i, b1) || !read_byte(a2 + i, b2))
            return;
        if (b1 != b2)
            std::fprintf(s.out, "%08lX  %02X  %02X  %08lX  \n", static_cast<unsigned long>(a1 + i), b1, b2,
                         static_cast<unsigned long>(a2 + i));
    }
}

void cmd_dump(Session &s) {
    if (!counted(s, 2, 3) || !check(s, 1, kAnyLength) || (s.totarg == 3 && !check(s, 2, 4)))
        return;
    const uint32_t address = atolx(s.cmdargs[1]);
    // Without a length 128 bytes are shown, which is eight lines. A given length has at most four
    // digits, so it cannot exceed FFFF and fits the 65536 bytes of membuf; a change to that limit
    // must keep the two in step.
    const uint32_t len = s.totarg == 3 ? atox(s.cmdargs[2]) : 128;
    if (address == 0)
        return null_address(s, "gpio_readmemory() : Address Value is NULL!");
    // The whole range is read before anything is printed, so a failed read leaves no partial dump.
    if (gpio_readmemory(address, s.membuf, len) != 0)
        return failed("Memory Read Failed");
    uint32_t line = address;
    // One pass makes one line of 16 bytes. A length of 20 gives two lines, the second with 4 bytes
    // and 12 blank cells of three columns, which keep the character column aligned.
    for (uint32_t at = 0; at < len; at += 16) {
        std::fprintf(s.out, "%08X  ", line);
        for (uint32_t k = 0; k < 16; ++k) {
            if (at + k < len)
                std::fprintf(s.out, k == 7 ? "%02X-" : "%02X ", s.membuf[at + k]);
            else
                std::fputs("   ", s.out);
        }
        std::fputs("  ", s.out);
        for (uint32_t k = 0; k < 16 && at + k < len; ++k) {
            const uint8_t c = s.membuf[at + k];
            // Characters outside printable ASCII become a dot, so control bytes cannot disturb the
            // terminal.
            std::fputc(c >= 0x20 && c < 0x7F ? c : '.', s.out);
        }
        std::fputc('\n', s.out);
        line += 16;
        // After the dump the current address is the start of the line that would follow; a length
        // of 0 prints no line and leaves it as it was.
        s.current_address = line;
    }
}

void cmd_enter(Session &s) {
    if (!counted(s, 2, 3) || !check(s, 1, kAnyLength))
        return;
    const uint32_t address = atolx(s.cmdargs[1]);
    s.current_address = address;
    if (address == 0)
        return null_address(s, "gpio_readmemory() : Address Value is NULL!");
    uint8_t byte = 0;
    // The old byte is read even when the value stands on the command line, so an address that
    // cannot be read is not written either.
    if (!read_byte(address, byte))
        return;
    char reply[kReplyMax + 1] = {};
    const char *value = s.totarg == 3 ? s.cmdargs[2] : reply;
    if (s.totarg == 2) {
        std::fprintf(s.out, "%08lX  %02X.", static_cast<unsigned long>(address), byte);
        std::fflush(s.out);
        // The reply comes from the same stream as the commands, so in piped input the next line is
        // taken as the value. At the end of input the eof flag makes the prompt loop stop after
        // this command.
        if (!read_line(s.in, reply, kReplyMax))
            s.eof = true;
        // An empty reply keeps the byte as it is.
        if (reply[0] == '\0')
            return;
    }
    const char *message = nullptr;
    const long at = broken_at(value, 2, kValueLarge, &message);
    // The caret message echoes the value alone, not the command line, because a typed reply is not
    // part of that line. A reply of "41 " is refused at position 2, since a blank is no
    // hexadecimal digit.
    if (at >= 0)
        return show_caret(s.out, value, static_cast<size_t>(at), message);
    if (gpio_writememoryUCHAR(address, static_cast<uint8_t>(atox(value))) != 0)
        failed("Memory Write Failed");
}

// The words of fill and search: address, length and the byte pattern
// (checked, the current address set); false when they are refused.
bool pattern_command(Session &s, uint8_t *bytes, size_t &n, uint32_t &address, uint32_t &len) {
    // At least four words means at least one pattern byte, which cmd_fill relies on when it
    // divides by n. At most 15 words leaves at most 12 pattern bytes, so the callers' arrays are
    // large enough.
    if (!counted(s, 4, kWordsMax) || !check(s, 1, kAnyLength) || !check(s, 2, 4, kLengthLarge))
        return false;
    if (!pattern(s, 3, bytes, n))
        return false;
    address = atolx(s.cmdargs[1]);
    len = atox(s.cmdargs[2]);
    s.current_address = address;
    return true;
}

void cmd_fill(Session &s) {
    uint8_t bytes[kWordsMax];
    size_t n = 0;
    uint32_t address = 0, len = 0;
    if (!pattern_command(s, bytes, n, address, len))
        return;
    // The pattern repeats over the length and may be cut at the end: 01 02 03 over 5 bytes gives
    // 01 02 03 01 02. The four-digit limit on the length keeps i within membuf.
    for (uint32_t i = 0; i < len; ++i)
        s.membuf[i] = bytes[i % n];
    if (address == 0)
        return null_address(s, "gpio_writememory() : Address Value is NULL!");
    if (gpio_writememory(address, s.membuf, len) != 0)
        failed("Memory Write Failed");
}

void cmd_help(Session &s) {
    for (const char *const *l = helpscrn; (*l)[0]; ++l)
        std::fprintf(s.out, "%s\n", *l);
}

void cmd_hex(Session &s) {
    if (!counted(s, 3, kWordsMax) || !check(s, 1, kAnyLength) || !check(s, 2, kAnyLength))
        return;
    // Both results are unsigned 32-bit values and wrap: 1 and 2 give 0003 and FFFFFFFF. Four
    // digits is the least width, not a limit.
    const uint32_t a = atox(s.cmdargs[1]), b = atox(s.cmdargs[2]);
    std::fprintf(s.out, "%04X  %04X\n", a + b, a - b);
}

void cmd_input(Session &s) {
    if (!counted(s, 2, 2, true) || !check(s, 1, 4))
        return;
    // The result is kept as an int so that the failure value -1 stays distinct from the byte FF.
    const int v = inp(atox(s.cmdargs[1]));
    if (v == -1)
        return failed("Port Read Failed");
    std::fprintf(s.out, "%02X\n", v);
}

void cmd_move(Session &s) {
    if (!counted(s, 4, 4) || !check(s, 1, kAnyLength) || !check(s, 2, 4, kLengthLarge) || !check(s, 3, kAnyLength))
        return;
    const uint32_t a1 = atolx(s.cmdargs[1]), len = atox(s.cmdargs[2]), a2 = atolx(s.cmdargs[3]);
    s.current_address1 = a1;
    s.current_address2 = a2;
    if (a1 == 0)
        return null_address(s, "gpio_readmemory() : First Address Value is NULL!");
    // The whole source goes through membuf before the first write, so overlapping ranges still
    // receive the original bytes. The second address is tested for null only after this read.
    if (gpio_readmemory(a1, s.membuf, len) != 0)
        return failed("Memory Read Failed");
    if (a2 == 0)
        return null_address(s, "gpio_writememory() : Second Address Value is NULL!");
    if (gpio_writememory(a2, s.membuf, len) != 0)
        failed("Memory Write Failed");
}

void cmd_output(Session &s) {
    // Two digits at most for the value means the cast to a byte below loses nothing.
    if (!counted(s, 3, 3, true) || !check(s, 1, 4) || !check(s, 2, 2))
        return;
    if (outp(atox(s.cmdargs[1]), static_cast<uint8_t>(atox(s.cmdargs[2]))) != 0)
        failed("Port Write Failed");
}

void cmd_quit(Session &s) { s.quit = true; }

void cmd_search(Session &s) {
    uint8_t bytes[kWordsMax];
    size_t n = 0;
    uint32_t address = 0, len = 0;
    if (!pattern_command(s, bytes, n, address, len))
        return;
    // The length counts start addresses, not bytes read: a match beginning at the last one is
    // compared beyond it. Matches may overlap, so 41 41 searched over 41 41 41 with length 2 is
    // shown at both starts.
    for (uint32_t i = 0; i < len; ++i) {
        size_t k = 0;
        for (; k < n; ++k) {
            uint8_t b = 0;
            if (!read_byte(address + i + static_cast<uint32_t>(k), b))
                return;
            if (b != bytes[k])
                break;
        }
        if (k == n)
            std::fprintf(s.out, "%08lX  \n", static_cast<unsigned long>(address + i));
    }
}

// One function per text, each with the Handler signature the table needs. The texts are named
// arrays because a string literal cannot be a template argument, and each carries its own newline
// since fputs adds none.
template <const char *Text> void not_implemented(Session &s) { std::fputs(Text, s.out); }
constexpr char kAssemble[] = "ASSEMBLE Command Currently NOT Implemented\n";
constexpr char kGo[] = "GO Command Currently NOT Implemented\n";
constexpr char kLoad[] = "LOAD Command Currently NOT Implemented\n";
constexpr char kName[] = "NAME Command Currently NOT Implemented\n";
constexpr char kProceed[] = "PROCEED Command Currently NOT Implemented\n";
constexpr char kRegister[] = "REGISTER Command Currently NOT Implemented\n";
constexpr char kTrace[] = "TRACE Command Currently NOT Implemented\n";
constexpr char kUnassemble[] = "UNASSEMBLE Command Currently NOT Implemented\n";
constexpr char kWrite[] = "WRITE Command Currently NOT Implemented\n";

}  // namespace

// get_command takes the first matching row, so letters must stay unique. Help has '?' because 'H'
// belongs to hex. Letters are stored in upper case, as the typed one is raised before the
// comparison.
const Command cmdblk[] = {
    {"assemble", 'A', not_implemented<kAssemble>},
    {"compare", 'C', cmd_compare},
    {"dump", 'D', cmd_dump},
    {"enter", 'E', cmd_enter},
    {"fill", 'F', cmd_fill},
    {"go", 'G', not_implemented<kGo>},
    {"help", '?', cmd_help},
    {"hex", 'H', cmd_hex},
    {"input", 'I', cmd_input},
    {"load", 'L', not_implemented<kLoad>},
    {"move", 'M', cmd_move},
    {"name", 'N', not_implemented<kName>},
    {"output", 'O', cmd_output},
    {"proceed", 'P', not_implemented<kProceed>},
    {"quit", 'Q', cmd_quit},
    {"register", 'R', not_implemented<kRegister>},
    {"search", 'S', cmd_search},
    {"trace", 'T', not_implemented<kTrace>},
    {"unassemble", 'U', not_implemented<kUnassemble>},
    {"write", 'W', not_implemented<kWrite>},
    {"", 0, nullptr},
};

// Text for cmd_help only; the argument checks live in the handlers, so a change there needs its
// line here changed by hand.
const char *const helpscrn[] = {
    "assemble     A [address]",
    "compare      C address1 length address2",
    "dump         D [address length]",
    "enter        E address [value]",
    "fill         F address length list",
    "go           G [=address] [addresses]",
    "hex          H value1 value2",
    "input        I port",
    "load         L [address] [drive] [firstsector] [number]",
    "move         M address1 length address2",
    "name         N [pathname] [arglist]",
    "output       O port byte",
    "proceed      P [=address] [number]",
    "quit         Q",
    "register     R [register]",
    "search       S address length list",
    "trace        T [=address] [value]",
    "unassemble   U [range]",
    "write        W [address] [drive] [firstsector] [number]",
    "",
};

}  // namespace portpoke

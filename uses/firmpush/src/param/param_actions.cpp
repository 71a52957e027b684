// The parameter statements of the parameter-file language: PARAM and the
// short PARM form with their types, arrays and values, the default size and
// base, and the old form of a number followed by byte values. Inside an
// inactive IF block statements are read but nothing is written.
#include <cstring>

#include "fp_options.h"
#include "fp_param.h"
#include "kvbytes.h"

namespace {
// Carries out the parameter statements; each handler returns 0 when the statement is accepted and
// 1 when it is refused. They share this state: PARAM loads the default size and base and starts a
// number, size and base statements then adjust it, a length reserves a zeroed array, and values
// either fill that array or are appended to the packet. The old form starts its own number and
// appends single bytes.
struct Lang {
    uint16_t value_size = 1, default_size = 1;
    char base = 'X', default_base = 'X';
    uint16_t array_length = 0;  // bytes of the current array, 0 when none
    unsigned array_start = 0;
    int32_t num_bytes = 0;  // bytes of values given for the current parameter
    bool set_default = false;
    bool first_value = true;
};
Lang lang;

constexpr uint32_t kLimit[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
// Largest element count for each value size whose byte total still fits the 16-bit array_length:
// 0x5555 three-byte values make 0xFFFF bytes.
constexpr uint32_t kMaxLen[5] = {0, 0xFFFF, 0x7FFF, 0x5555, 0x3FFF};

int refuse(const char *text, const char *word = nullptr) {
    cfg_error_str(1, text, word);
    return 1;
}

using kvrn::hex_digit;

// Reads digits of base 16 or 10 up to end; false for another character or
// none. Values past 32 bits read as 0x100000000.
bool read_number(const char *p, const char *end, int base, uint64_t &out) {
    out = 0;
    if (p >= end)
        return false;
    for (; p < end; ++p) {
        const int d = hex_digit(*p);
        if (d < 0 || d >= base)
            return false;
        out = out * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Holding the number just above 32 bits keeps long digit strings from wrapping the 64-bit
        // total, and lets the callers' limit checks refuse it as too large.
        if (out > 0xFFFFFFFFull)
            out = 0x100000000ull;
    }
    return true;
}

// A value token: "...H" and "0x..." in hexadecimal, else the current base.
bool read_value(const char *t, uint64_t &out) {
    const size_t n = std::strlen(t);
    // The suffix outranks the current base: 10H is 16 even after DECIMAL, whereas plain 10 is 10
    // there and 16 under HEX.
    if (n > 1 && (t[n - 1] == 'H' || t[n - 1] == 'h'))
        return read_number(t, t + n - 1, 16, out);
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        return read_number(t + 2, t + n, 16, out);
    return read_number(t, t + n, lang.base == 'd' ? 10 : 16, out);
}

int set_size(uint16_t size, const char *word) {
    // A pending default request is used up by one size or base statement. It changes what the next
    // PARAM starts with and leaves the current parameter alone.
    if (lang.set_default) {
        lang.default_size = size;
        lang.set_default = false;
        if (DebugEnabled(DBIT(15)))
            Logger("\n Setting default parameter value size to %s", word);
    } else {
        lang.value_size = size;
    }
    return 0;
}

int set_base(char base, const char *word) {
    if (lang.set_default) {
        lang.default_base = base;
        lang.set_default = false;
        if (DebugEnabled(DBIT(15)))
            Logger("\n Setting default parameter value base to %s", word);
    } else {
        lang.base = base;
    }
    return 0;
}

bool only_of(const char *t, const char *allowed) {
    for (; *t; ++t)
        if (!std::strchr(allowed, *t))
            return false;
    return true;
}
}  // namespace

// Goes back to single bytes in hexadecimal and drops a pending default request and the current
// array.
void ResetParamLanguage() { lang = Lang{}; }

int do_setdefault() {
    lang.set_default = true;
    return 0;
}
int do_hex() { return set_base('X', "HEX"); }
int do_decimal() { return set_base('d', "DECIMAL"); }
int do_byte() { return set_size(1, "BYTE"); }
int do_word() { return set_size(2, "WORD"); }
int do_long() { return set_size(4, "LONG"); }
int do_24bit() { return set_size(3, "24-BIT"); }

// Sets the current size and base directly, so a pending default request stays pending, unlike with
// do_word and do_decimal.
int do_decimal_word() {
    lang.value_size = 2;
    lang.base = 'd';
    return 0;
}

int do_param() {
    uint32_t number = 0;
    // The number is read and checked before the IF test, so its token is consumed in an inactive
    // block too.
    if (GetDecimalNumberToken(&number) != 0)
        return 1;
    if (number > 0xFFFF)
        return refuse("Parameter number too large");
    if (ParamsIgnored())
        return 0;
    lang.num_bytes = 0;
    lang.array_length = 0;
    lang.value_size = lang.default_size;
    lang.base = lang.default_base;
    lang.first_value = true;
    if (DebugEnabled(DBIT(15)))
        Logger("\n Parameter %u:", number);
    return ParamStartNumber(number, 2);
}

int do_length() {
    uint32_t n = 0;
    if (GetDecimalNumberToken(&n) != 0)
        return 1;
    if (n > kMaxLen[lang.value_size])
        return refuse("Length too large");
    if (n == 0)
        return refuse("Length must be greater than 0");
    if (ParamsIgnored())
        return 0;
    const unsigned total = n * lang.value_size;
    static const uint8_t zeros[256] = {};
    // Room for the whole array is checked before anything is written, so a refusal leaves no
    // partial zeros. Ten WORD values need 20 bytes; elements given no value stay zero.
    if (!ParamRoom(total))
        return 1;
    lang.array_start = ParamNextOffset();
    for (unsigned left = total; left > 0;) {
        const unsigned k = left < sizeof zeros ? left : sizeof zeros;
        ParamAppend(zeros, k);
        left -= k;
    }
    lang.array_length = static_cast<uint16_t>(total);
    lang.num_bytes = 0;
    return 0;
}

int do_value() {
    // In an inactive block the token is not examined at all, whereas do_old_value checks it first.
    if (ParamsIgnored())
        return 0;
    const char *t = GetPreviousToken();
    if (!t)
        return 1;
    uint64_t v = 0;
    if (!read_value(t, v))
        return refuse("Improper number", t);
    if (v > kLimit[lang.value_size])
        return refuse("Value too large", t);
    const uint32_t value = static_cast<uint32_t>(v);
    if (DebugEnabled(DBIT(15)))
        Logger(lang.base == 'd' ? "%02lu " : "%02lX ", static_cast<unsigned long>(value));
    const unsigned size = lang.value_size;
    if (lang.array_length) {
        // A WORD array of length 3 has 6 bytes: a fourth value gives 6 + 2 > 6 and is refused, so
        // it cannot overwrite what follows the array.
        if (lang.num_bytes + size > lang.array_length)
            return refuse("Value outside of array limits ignored", t);
        uint8_t bytes[4];
        for (unsigned i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        ParamWriteAt(lang.array_start + static_cast<unsigned>(lang.num_bytes), bytes, size);
        // Array values bypass ParamPutValue, so the message header's copy of the first value is
        // stored here.
        if (lang.first_value && Packet.mechanism == kMechMessage)
            kvrn::put_u16le(Packet.message, prmmsg::kFirst, value & 0xFFFF);
        lang.num_bytes += static_cast<int32_t>(size);
    } else {
        if (!ParamPutValue(value, size, lang.first_value))
            return 1;
        lang.num_bytes += static_cast<int32_t>(size);
    }
    lang.first_value = false;
    return 0;
}

int do_old_param() {
    const char *t = GetPreviousToken();
    if (!t)
        return 1;
    // A token with characters no number can contain is treated as a mistyped keyword.
    if (!only_of(t, "0123456789xXabcdefABCDEFhH")) {
        cfg_error_str(0, "Invalid Keyword", t);
        DisplayClosestKeyword(t);
        return 1;
    }
    uint64_t number = 0;
    const bool ok = read_value(t, number);
    // Separates two bad forms: x5 is reported as an incorrect parameter number, 0x without digits
    // as an improper number.
    if ((!ok || number == 0) && t[0] != '0')
        return refuse("Incorrect parameter number", t);
    if (!ok)
        return refuse("Improper number", t);
    if (number > 0xFFFF)
        return refuse("Parameter number too large", t);
    if (ParamsIgnored())
        return 0;
    lang.array_length = 0;
    lang.first_value = true;
    // ForceByteParams wins over ForceWordParams; with neither set, firmware format 0x110 and above
    // gets two-byte numbers and lower formats one byte.
    const bool two = !ForceByteParams && (ForceWordParams || Packet.board->fwl_format >= 0x110);
    return ParamStartNumber(static_cast<uint32_t>(number), two ? 2 : 1);
}

int do_old_value() {
    const char *t = GetPreviousToken();
    if (!t)
        return 1;
    uint64_t v = 0;
    const bool ok = read_value(t, v);
    if (!ok || (v == 0 && t[0] != '0'))
        return refuse("Improper number", t);
    if (v > 0xFF)
        return refuse("Value too large", t);
    if (ParamsIgnored())
        return 0;
    const bool first = lang.first_value;
    lang.first_value = false;
    // Old-form values are written as one byte whatever size is set, hence the 0xFF limit above.
    return ParamPutValue(static_cast<uint32_t>(v), 1, first) ? 0 : 1;
}

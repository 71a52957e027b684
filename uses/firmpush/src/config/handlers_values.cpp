// Keyword handlers of single values: country, ISDN protocols, command line,
// debug letters, log file, firmware and daughterboard files, resource name,
// download passes, time slot, masks and ids. Texts that do not fit their
// field are refused, never cut.
#include <cctype>
#include <cstring>

#include "fp_settings.h"
#include "handler_util.h"
#include "kvbytes.h"

using cfgh::board_level;
using cfgh::result_of;

// Handlers that take one value after a keyword, check it and store it in the current board's
// record or hand it to a program-wide setter. Each pulls its value from the shared tokenizer, so
// reading modes such as colon and dash must be switched before the read and put back before
// returning, on error paths too. A missing value counts as success in the text handlers and
// changes nothing. Text lengths are checked before copying, as strcpy itself has no limit. Numeric
// handlers read into a local first and store only on success and at board level.
char *cfgh::read_word(bool colon_off, bool dash_off) {
    // The Recognize calls hand back the former setting; -1 marks a mode that was left alone and so
    // must not be restored.
    const int colon = colon_off ? RecognizeColon(0) : -1;
    const int dash = dash_off ? RecognizeDash(0) : -1;
    char *t = GetStringValueToken();
    // Back to what the line had: a board line keeps "-" plain throughout.
    if (colon >= 0)
        RecognizeColon(colon);
    if (dash >= 0)
        RecognizeDash(dash);
    if (!t || is_line_end(t))
        return nullptr;
    return t;
}

// Returns 0 for a usable number, 1 or 2 when the token reader fails, and the error helper's result
// when the IRQ is taken. On a clash *v already holds the refused number, so callers must look at
// the result before using it.
int cfgh::read_irq(uint32_t *v, uint32_t other_family, const char *held_text) {
    const int r = GetDecimalNumberToken(v);
    if (r != 0)
        return r < 0 ? 1 : 2;
    if (*v == Global.ccm_interrupt)
        return cfg_fail_dec("This IRQ has already been assigned to CCM boards", static_cast<long>(*v));
    if (*v == other_family)
        return cfg_fail_dec(held_text, static_cast<long>(*v));
    return 0;
}

namespace {
int too_long(const char *what, const char *value) {
    cfg_error_str(0, what, value);
    return 1;
}

// On failure *out keeps its old value and the reader's raw code comes back, which callers pass
// through result_of.
int hex_into(uint32_t *out) {
    uint32_t v = 0;
    const int r = GetHexValueToken(&v);
    if (r == 0)
        *out = v;
    return r;
}

// The number is read at either level so that the token is consumed, but out is null outside a
// board section and may be written only after the board_level test.
int hex16_into(uint16_t *out) {
    uint32_t v = 0;
    const int r = GetHexValueToken(&v);
    if (r != 0)
        return result_of(r);
    if (board_level())
        *out = static_cast<uint16_t>(v);
    return 0;
}

// dest is null at global level, so the level test must stay ahead of the copy. The word "default"
// leaves any name stored earlier, and its flag, as they are. size counts the terminating zero: a
// name of size - 1 characters is the longest taken.
int file_into(char *dest, size_t size, uint32_t flag, bool dash_off) {
    char *t = cfgh::read_word(true, dash_off);
    if (!t || !board_level() || stricmp(t, "default") == 0)
        return 0;
    if (std::strlen(t) >= size)
        return too_long("File name too long", t);
    std::strcpy(dest, t);
    CurrBoard->flags |= flag;
    return 0;
}

// Maps A to J, in either case, to 1 to 10, so 'c' gives 3; 0 means the character is no pass
// letter.
int pass_letter(char c) {
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (c >= 'A' && c <= 'J') ? c - 'A' + 1 : 0;
}
// '0' gives 0, the same as no digit at all.
int pass_digit(char c) { return (c >= '1' && c <= '9') ? c - '0' : 0; }
}  // namespace

int do_country() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t))
        return 0;
    if (SetCountryCode(board_level() ? CurrBoard : nullptr, t) != 0)
        return cfg_fail_str("Invalid country code", t);
    return 0;
}

int do_isdn_protocol() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t))
        return 0;
    if (SetIsdnProtocol(board_level() ? CurrBoard : nullptr, t) != 0)
        return too_long("ISDN protocol name longer than 8 characters", t);
    return 0;
}

int do_isdn_prot2() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t) || !board_level())
        return 0;
    if (std::strlen(t) > 8)
        return too_long("ISDN protocol name longer than 8 characters", t);
    std::strcpy(CurrBoard->isdn_protocol2, t);
    return 0;
}

// With spaces and dashes made plain characters, a value such as "-a -b" arrives as one token. A
// refused value sets r instead of returning early, because both modes must be switched back below.
int do_command_line() {
    SetSpacesDontDelimit();
    RecognizeDash(0);
    char *t = GetStringValueToken();
    int r = 0;
    if (t && !cfgh::is_line_end(t) && StoreCommandLine(1, t) != 0) {
        cfg_error(0, "CommandLine value not taken");
        r = 1;
    }
    RecognizeDash(1);
    SetSpacesDelimit();
    return r;
}

int do_debug_options() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t))
        return 0;
    if (std::strlen(t) > 25)
        return too_long("DebugOptions longer than 25 letters", t);
    return SetDebugOptions(t);
}

int do_logfile() {
    char *t = cfgh::read_word(true, true);
    if (!t)
        return 0;
    if (CreateNewLogFile(t) != 0)
        return cfg_fail_str("Unable to open file for logging", t);
    return 0;
}

// sizeof does not evaluate its operand, so naming CurrBoard there is harmless at global level;
// only the first argument needs the test. The second firmware file sets the same flag, 0x20000, so
// the flag alone does not tell which of the two names was given.
int do_dnld() {
    return file_into(board_level() ? CurrBoard->firmware_file : nullptr, sizeof CurrBoard->firmware_file, 0x20000,
                     true);
}

int do_dnld2() {
    return file_into(board_level() ? CurrBoard->second_firmware_file : nullptr, sizeof CurrBoard->second_firmware_file,
                     0x20000, true);
}

// Serves both DbFirmwareFile and PBXSwitch, so the later of two such lines in a section decides
// the name. The dash mode is left as the line had it.
int do_dbdnld() {
    return file_into(board_level() ? CurrBoard->daughterboard_file : nullptr, sizeof CurrBoard->daughterboard_file,
                     0x800000, false);
}

int do_name() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t) || !board_level())
        return 0;
    if (std::strlen(t) >= sizeof CurrBoard->resource_name)
        return too_long("Voice resource name longer than 19 characters", t);
    std::strcpy(CurrBoard->resource_name, t);
    return 0;
}

int do_pass() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t) || !board_level())
        return 0;
    int letter = 0, digit = 0;
    // Letter and digit may come in either order: "B3" and "3b" both give letter 2 and digit 3.
    for (int i = 0; i < 2 && t[i]; ++i) {
        if (!letter)
            letter = pass_letter(t[i]);
        if (!digit)
            digit = pass_digit(t[i]);
    }
    // A lone letter stands for both parts, so "C" means C3. A lone digit leaves letter at 0 and is
    // refused below.
    if (letter && !digit && t[1] == '\0')
        digit = letter;
    // Passes 0 to 7 run: letters up to F and digits up to 6 (passes 2 to 7).
    if (!letter || !digit || letter > 6 || digit > 6)
        return cfg_fail_str("PASS value must be between A1 and F6", t);
    // "C2" is refused here, as 3 > 2, while "C3" passes.
    if (letter > digit)
        return cfg_fail_str("PASS: KINDLER.FWL pass letter must be <= firmware pass #", t);
    // Both numbers move up by one: "B3" gives runtime pass 4 and extension pass 3.
    CurrBoard->runtime_pass = static_cast<uint32_t>(digit + 1);
    CurrBoard->extension_pass = static_cast<uint32_t>(letter + 1);
    CurrBoard->flags |= 0x100;
    return 0;
}

int do_tslot() {
    const char *t = GetStringValueToken();
    if (!t || cfgh::is_line_end(t) || !board_level())
        return 0;
    BoardRecord *b = CurrBoard;
    // A leading digit means a slot number, so the token is handed back and read again as a
    // decimal.
    if (t[0] >= '0' && t[0] <= '9') {
        reuse_token();
        uint32_t v = 0;
        const int r = GetDecimalNumberToken(&v);
        if (r != 0)
            return result_of(r);
        b->base_time_slot = static_cast<uint16_t>(v);
        return 0;
    }
    if (stricmp(t, "NONE") == 0) {
        b->base_time_slot = 0;
        return 0;
    }
    const bool high = stricmp(t, "HIGH") == 0, medium = stricmp(t, "MEDIUM") == 0;
    // The slot for HIGH or MEDIUM depends on segment_count as it stands when this line is read.
    // With 4 segments HIGH gives 17, MEDIUM 9 and other words 1; a count outside 1 to 4 leaves the
    // slot unchanged.
    switch (b->segment_count) {
    case 1:
    case 3: b->base_time_slot = high ? 13 : 1; break;
    case 4: b->base_time_slot = high ? 17 : (medium ? 9 : 1); break;
    case 2: b->base_time_slot = high ? 13 : (medium ? 5 : 21); break;
    default: break;
    }
    return 0;
}

int do_featmask() {
    uint32_t v = 0;
    const int r = hex_into(&v);
    if (r == 0 && board_level())
        kvrn::put_u32le(CurrBoard->boot_command, bootcmd::kFeatMask, v);
    return result_of(r);
}

int do_defmask() {
    uint32_t v = 0;
    const int r = hex_into(&v);
    if (r == 0 && board_level())
        kvrn::put_u32le(CurrBoard->boot_command, bootcmd::kDefMask, v);
    return result_of(r);
}

// The value given is an offset from 0x42000000: "1234" is stored as 0x42001234.
int do_pid() {
    uint32_t v = 0;
    const int r = hex_into(&v);
    if (r == 0 && board_level())
        kvrn::put_u32le(CurrBoard->boot_command, bootcmd::kPid, v + 0x42000000);
    return result_of(r);
}

int do_dbid() {
    uint32_t v = 0;
    const int r = hex_into(&v);
    if (r == 0 && board_level()) {
        CurrBoard->daughterboard_id = static_cast<uint8_t>(v & 0xFF);
        // The flag is set even for an id of 0, so a given zero can be told from no DBID line.
        CurrBoard->flags |= 0x40000;
    }
    return result_of(r);
}

int do_dchan_bid() { return hex16_into(board_level() ? &CurrBoard->dchan_board_id : nullptr); }
int do_interface_id() { return hex16_into(board_level() ? &CurrBoard->isdn_interface_id : nullptr); }

int do_numvb() {
    uint32_t v = 0;
    const int r = GetDecimalNumberToken(&v);
    if (r == 0 && board_level())
        CurrBoard->vboard_number = static_cast<uint16_t>(v);
    return result_of(r);
}

int do_pci_brd_type() {
    uint32_t v = 0;
    const int r = hex_into(&v);
    if (r == 0 && board_level())
        CurrBoard->pci_device_type = v;
    return result_of(r);
}

namespace {
// Either PCI keyword marks the board as a PCI device, so bus and slot may come in any order and
// one alone is enough to set the type.
int pci_number(bool bus) {
    uint32_t v = 0;
    const int r = GetDecimalNumberToken(&v);
    if (r != 0 || !board_level())
        return result_of(r);
    if (DebugEnabled(DBIT(3)))
        Logger(bus ? "\nSetting PCI bus number to %d" : "\nSetting PCI slot number to %d", static_cast<int>(v));
    SetBoardType(CurrBoard, kDevPci);
    if (bus)
        CurrBoard->pci_bus = static_cast<uint16_t>(v);
    else
        CurrBoard->slot = static_cast<uint16_t>(v);
    return 0;
}
}  // namespace

int do_pci_bus_num() { return pci_number(true); }
int do_pci_slot_num() { return pci_number(false); }

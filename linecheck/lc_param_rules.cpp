// The value rules of the parameter menus, the hold/retrieve menu and the
// D-channel dialog (see lc_param_rules.h).
#include "lc_param_rules.h"

#include <kvbytes.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kEsc = 27;

// Byte offsets of the D-channel configuration.
constexpr size_t kDchLayer2Access = 0;
constexpr size_t kDchEndpoints = 3;
constexpr size_t kDchFixedTei = 9;
constexpr size_t kDchSpid = 11;
// These words and the one at 50 are not on 4-byte boundaries, so they are written by byte offset
// instead of through an integer pointer.
constexpr size_t kDchZeroWords[] = {42, 46, 54, 58, 66, 70, 74};
constexpr size_t kDchAllOnesWord = 50;

constexpr unsigned char kSwitchTypeBase = 0x80;
constexpr unsigned char kDms100 = 0x82, kNi2 = 0x86;

}  // namespace

// Higher bits are dropped without notice: 300 becomes 44, and -1 becomes 255, the same value as
// kNotSent.
unsigned char lc_low8(int typed) { return static_cast<unsigned char>(typed & 0xFF); }

// The test is made on the low byte, so 283 (256 + 27) is ESC as well, and the store functions
// below can never store 27.
bool lc_is_esc(int typed) { return lc_low8(typed) == kEsc; }

bool lc_store_value(unsigned char *field, int typed) {
    if (lc_is_esc(typed))
        return false;
    *field = lc_low8(typed);
    return true;
}

bool lc_store_removable(unsigned char *field, int typed) {
    // The removal code is also compared after the cut to 8 bits: 16 and 272 both store 0xFF.
    if (lc_is_esc(typed))
        return false;
    *field = lc_low8(typed) == kRemoveField ? kNotSent : lc_low8(typed);
    return true;
}

bool lc_store_facility_coding(MAKECALL_BLK *blk, int typed) {
    if (lc_is_esc(typed))
        return false;
    const unsigned char v = lc_low8(typed);
    // Both fields follow the same test so that they are left out or sent together; 256 counts as 0
    // here.
    blk->facility_coding_value = v == 0 ? kNotSent : v;
    blk->facility_feature_service = v == 0 ? kNotSent : 1;
    return true;
}

void lc_no_calling_number(MAKECALL_BLK *blk) {
    blk->origination_number_type = kNotSent;
    blk->origination_number_plan = kNotSent;
    blk->origination_phone_number[0] = '\0';
}

int lc_presentation_choice(const char *text) {
    if (text[0] == '\0')
        return -1;
    // strtol sets errno on overflow but never resets it, so an old ERANGE would otherwise reject a
    // good number. Trailing text is ignored: "5x" gives 5.
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || v < 0 || v > 7)
        return -1;
    return static_cast<int>(v);
}

// Choice 6 becomes screening value 2. The -1 of lc_presentation_choice must be caught by the
// caller, as it would pass here as a presentation value.
ParmSetting lc_presentation_parm(int choice) {
    if (choice < 4)
        return {kPresentationParm, choice};
    return {kScreeningParm, choice - 4};
}

bool lc_presentation_asks_number(int choice) { return choice != 3 && choice != 7; }

int lc_held_count(const CrnHold &h) { return (h.held_crn[0] != 0 ? 1 : 0) + (h.held_crn[1] != 0 ? 1 : 0); }

bool lc_hold_allowed(const CrnHold &h) {
    // Only the hold bit of pending is tested; a retrieve still pending does not block a hold here.
    return h.active_crn != 0 && (h.pending & kHoldPending) == 0 && lc_held_count(h) < 2;
}

bool lc_retrieve_allowed(const CrnHold &h) {
    return h.active_crn == 0 && (h.pending & kRetrievePending) == 0 && lc_held_count(h) > 0;
}

void lc_dchan_defaults(DCHAN_CFG *cfg) {
    auto *p = reinterpret_cast<unsigned char *>(cfg);
    // The memset comes first because it would wipe the settings below it.
    std::memset(p, 0, DCHAN_CFG_SZ);
    kvrn::put_u8(p, kDchLayer2Access, 1);
    kvrn::put_u8(p, kDchEndpoints, 1);
    kvrn::put_u8(p, kDchFixedTei, 1);
    // Four bytes, so the terminating 0 is copied with the three digits.
    std::memcpy(p + kDchSpid, "123", 4);
    for (const size_t off : kDchZeroWords)
        kvrn::put_u32le(p, off, 0);
    kvrn::put_u32le(p, kDchAllOnesWord, 0xFFFFFFFFu);
}

// Option 2 gives 0x82 and option 6 gives 0x86, the two that lc_protocol_unsupported reports
// although lc_protocol_invalid accepts them.
unsigned char lc_switch_type(int n) { return static_cast<unsigned char>(kSwitchTypeBase | lc_low8(n)); }

bool lc_protocol_invalid(int n) { return n < 1 || n > 6; }

bool lc_protocol_unsupported(unsigned char switch_type) { return switch_type == kDms100 || switch_type == kNi2; }

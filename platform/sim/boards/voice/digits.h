// Digits on the simulated voice channels: what a channel detects, and
// strings of digits sent on an endpoint's slot one after the other.
#pragma once

#include <functional>
#include <string>

#include "kvsim_board.h"

namespace voicesim {

inline constexpr long kDigitOnMs = 50, kDigitOffMs = 50;  // one digit sent

// '0'-'9', '*', '#', 'a'-'d' and 'A'-'D': the digits a channel detects.
bool is_digit(char c);

// The channel detected a digit: it goes into the channel's digit buffer and
// counts for its running operation's terminations.
void digit_heard(kvsim::Driver &drv, kvsim::Device &d, char digit);

// Makes every voice channel detect the digits its voice side hears on the bus.
void watch_digits(kvsim::Driver &drv);

// Sends s on ep, character by character: a digit sounds for kDigitOnMs and
// is followed by kDigitOffMs of silence; any other character is silence for
// as long. each(c) runs as a digit starts; done() after the last character.
// Stops early (without done) once more() is false.
void send_string(kvsim::Driver &drv, const kvsim::Endpoint &ep, const std::string &s, std::function<bool()> more,
                 std::function<void(char)> each, std::function<void()> done);

}  // namespace voicesim

// The 968-byte information block a device of the simulated driver answers to
// driver command 0x2003, as every family builds it: the catalogue's block
// sized to 968 bytes, with the fields the libraries read filled from the
// catalogue where the block leaves them zero. Each family adds its own
// fields (voice channel numbers, trunk time-slot flags) on top.
#pragma once

#include <string>
#include <vector>

#include "kvsim_board.h"

namespace kvsim::info {

inline constexpr size_t kSize = 968;
inline constexpr size_t kOffName = 4;  // 32 bytes, the device's name
inline constexpr size_t kOffBoard = 36;  // 32 bytes, the board of a sub-device
inline constexpr size_t kOffFlags = 80;  // u32 device-type flags
inline constexpr size_t kOffSubdevs = 88;  // u16 number of sub-devices of a board
inline constexpr size_t kOffSubNames = 124;  // 32 bytes per sub-device name
inline constexpr size_t kOffProduct = 961;  // u8 product code
inline constexpr size_t kNameSize = 32;

// The catalogue's block of dev sized to kSize, its name at 4 and its
// product code (attribute product=) at 961 where the block has zeros.
Bytes base(const Device &dev);

// Writes s (cut to 31 characters) at off when those 32 bytes are all zero.
void put_name(Bytes &b, size_t off, const std::string &s);

// ORs bits into the device-type flags.
void add_flags(Bytes &b, uint32_t bits);

// The sub-devices of a board: their count at 88 (where zero) and the first
// max_names names from 124 on, never past the end of the block.
void put_subdevs(Bytes &b, long count, const std::vector<std::string> &names, size_t max_names);

// The names of the devices of kind whose attribute board= names board, in
// catalogue order.
std::vector<std::string> subdevices(Driver &drv, const std::string &kind, const std::string &board);

}  // namespace kvsim::info

// The records firmpush publishes in the shared store for the board-monitoring
// tool: the types "Family" and "Board", the family instance's name, and the
// layout of a "Board" instance's data (offsets of its texts and 32-bit
// little-endian words). Kept apart from the rest of the publishing code so
// that a reader of the store (the main job's demo) uses the same layout.
#pragma once

namespace bci {
inline constexpr unsigned kSize = 2128, kText = 80;
inline constexpr unsigned kVersion = 0, kModel = 80, kType = 160, kFuncDescr = 164, kFWName = 244, kFWVers = 324,
                          kSerNum = 404, kMemBaseAddr = 484, kIOBaseAddr = 488, kIrq = 492, kBoardID = 496,
                          kPCISlotID = 500, kOperStatus = 504, kDeviceChangeDate = 508, kAdminStatus = 588,
                          kPingToken = 1616, kPingTokenSize = 512;
inline constexpr unsigned kMaxRecords = 100, kFamilyNameSize = 30;
inline constexpr char kFamilyType[] = "Family", kBoardType[] = "Board", kFamilyName[] = "CORVEL4SPAN",
                      kVersionText[] = "CM1.0_BCI_Struct";
}  // namespace bci

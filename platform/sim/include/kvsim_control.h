/*
 * Talking to a running kvsim (the one serving $KVRN_DEVROOT) through its
 * control node "kvsimctl": for tests and scripts that need the driver to
 * emit an unsolicited message.
 */
#ifndef KVRN_KVSIM_CONTROL_H
#define KVRN_KVSIM_CONTROL_H

#include "kvsim_board.h"

#include <optional>
#include <string>

namespace kvsim {

/* Sends one control command ("event ...", "stop") and returns the driver's
 * answer ("ok ..." or "error: ..."); "error: ..." too when no driver answers. */
std::string control(const std::string &command, int timeout_ms = 5000);

/* Makes the driver send (ctl, data) to every stream that holds handle; the
 * number of streams reached, or -1. nullopt parts are absent. */
int emit_event(uint32_t handle, const std::optional<Bytes> &ctl, const std::optional<Bytes> &data = std::nullopt);

}  // namespace kvsim

#endif

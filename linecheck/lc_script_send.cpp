// What one line of an information-element or message file does on the
// current channel: appends elements to the line's pending elements, sends
// a message on its call, or pauses. A line whose length field exceeds the
// bytes it gives, or the block's room, is refused and nothing is sent.
#include "lc_commands.h"

#include "lc_console.h"
#include "lc_script.h"
#include "lc_state.h"

#include <kvos.h>

namespace {

// The current channel's table index, or -1 when no channel is chosen.
int current_index() {
    const int chan = lc_state().chan;
    return chan >= 1 && chan <= kMaxLines ? chan - 1 : -1;
}

void report(const char *text) { tx_message(text, lc_state().brd, lc_state().chan); }

}  // namespace

void set_info(const char *line) {
    const ScriptLine l = parse_script_line(line, 1);
    if (!l.data)
        return;
    IE_BLK blk;
    const int i = current_index();
    const bool ok = script_block(&blk, l.lead[0], l) && i >= 0 && cc_SetInfoElem(lc_state().isdndev[i], &blk) == 0;
    report(ok ? "SetInfoElem O.K...." : "SetInfoElem failure");
}

void send_msg(const char *line) {
    const ScriptLine l = parse_script_line(line, 2);
    if (!l.data)
        return;
    if (l.lead[0] == 0) {
        const long seconds = script_sleep_seconds(line);
        if (seconds > 0)
            kvrn_sleep_ms(seconds * 1000);
        return;
    }
    IE_BLK blk;
    const int i = current_index();
    const bool ok = script_block(&blk, l.lead[1], l) && i >= 0 &&
        cc_SndMsg(lc_state().CallRefNum[i], static_cast<int>(l.lead[0]), &blk) == 0;
    report(ok ? "SndMsg O.K...." : "SndMsg failure");
}

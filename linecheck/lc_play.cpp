// Playing a file on a voice channel: the channel's transfer table holds the
// open file until the play-complete handler closes it.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_event.h"
#include "lc_state.h"

#include <kql.h>
#include <vcxx.h>
#include <vcxx_attr.h>
#include <vcxx_chan.h>
#include <vcxx_media.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr unsigned short kTermDigits = 1;  // the play ends at the first digit
constexpr unsigned short kTermFlags = 9;
constexpr long kStoppedByCommand = 0x100;

void play_error(const char *text, int wait) {
    mvwaddstr(w, 23, 20, text);
    wrefresh(w);
    pause_seconds(wait);
}

}  // namespace

void CloseIOTTfds(int b) {
    if (b < 0 || b >= kMaxLines)
        return;
    VC_IOTT &io = lc_state().voxiott[b][0];
    if (io.io_fhandle > 0)
        ::close(io.io_fhandle);
    io.io_fhandle = -1;  // the entry no longer names a file
}

int StartPlay(int vdev, const char *file) {
    LineState &s = lc_state();
    const int b = findVox(vdev, s.maxvox);
    if (b < 0) {
        play_error("findVox error !!!!!", 2);
        return -1;
    }
    VC_IOTT &io = s.voxiott[b][0];
    // A play still running owns the entry and its file.
    if (io.io_fhandle > 0) {
        play_error("Play already in progress", 2);
        return -1;
    }
    const int fd = ::open(file, O_RDONLY);
    if (fd < 0) {
        play_error("Error opening file", 2);
        return -1;
    }
    io = VC_IOTT{};
    io.io_type = IO_EOT;
    io.io_fhandle = fd;
    io.io_offset = 0;
    io.io_length = -1;
    DV_TPT tpt{};
    vc_clrtpt(&tpt, 1);
    tpt.tp_type = IO_EOT;
    tpt.tp_termno = kTermDigits;
    tpt.tp_length = 1;
    tpt.tp_flags = kTermFlags;
    vc_clrdigbuf(vdev);
    if (vc_play(vdev, &io, &tpt, EV_ASYNC) == 0)
        return 0;
    const long code = ATDV_LASTERR(vdev);
    char *text = nullptr;
    if (cc_ResultMsg(vdev, static_cast<int>(code), &text) != 0 || !text)
        text = const_cast<char *>("");
    CloseIOTTfds(b);  // a refused play leaves no file open
    mvwprintw(w, 23, 20, "vc_play() Error: (%lx) %s", code, text);
    wrefresh(w);
    pause_seconds(4);
    return -1;
}

int playHdlr() {
    const Event e = current_event();
    const int b = findVox(static_cast<int>(e.dev), lc_state().maxvox);
    const long mask = ATVC_TERMMSK(static_cast<int>(e.dev));
    CloseIOTTfds(b);
    if (b >= 0 && (mask & kStoppedByCommand)) {
        blank_at(23, 0, 60);
        const char *name = vc_namep(static_cast<int>(e.dev));
        mvwprintw(w, 23, 0, "\tTransition to QUIET (stop) on %s\n", name ? name : "");
        wrefresh(w);
    }
    return 0;
}

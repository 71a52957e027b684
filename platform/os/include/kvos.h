/*
 * libkvos: device nodes and STREAMS messages on Linux, fixed paths and sleeps.
 *
 * A node path /dev/NAME maps to $KVRN_DEVROOT/NAME (a Unix socket served by
 * the simulated driver) when KVRN_DEVROOT is set, and only there: a node the
 * root does not hold is missing, never the real device. Without the variable
 * the real path is used. With no such node the open fails as for a missing
 * file (ENOENT). Other paths go straight to the system calls. An opened node
 * is a pollable SOCK_SEQPACKET connection carrying one packet per STREAMS
 * message; ioctls travel on a second connection of the same node, so their
 * answers never mix with the messages read by getmsg.
 *
 * Details of this layer:
 * - With KVRN_DEVROOT set (an empty value included), kv_open and kv_access of
 *   /dev/NAME fail with ENOENT unless $KVRN_DEVROOT/NAME exists and NAME has
 *   no ".." component; they never fall back to the real /dev/NAME. A socket
 *   there that nobody serves is a missing node (ENOENT); a regular file there
 *   is opened as it is.
 * - putmsg: a part is absent when its strbuf is NULL or its len is -1; with
 *   both absent nothing is sent. Flags 0 or RS_HIPRI (which needs a control
 *   part), else EINVAL; a part over 65536 bytes gives ERANGE; a descriptor
 *   that is not a node gives ENOSTR; after the driver hung up, ENXIO.
 * - getmsg: a part longer than maxlen is cut and MORECTL/MOREDATA returned;
 *   the rest stays queued for the next getmsg (a part delivered whole is then
 *   absent, len -1). A NULL strbuf or maxlen -1 leaves that part queued.
 *   *flagsp is 0 or RS_HIPRI on entry (else EINVAL) and tells on return
 *   whether the message was put with RS_HIPRI; messages keep arrival order.
 *   After a hangup: 0 with both lengths 0. A malformed packet: EBADMSG.
 * - ioctl I_STR: ic_timout 0 waits the default 15 s, -1 without limit, n > 0
 *   n seconds (scaled by KVRN_TIMESCALE); a time-out gives ETIME. The
 *   driver's result and errno are returned; its answer bytes are copied to
 *   ic_dp and ic_len set to their number (the driver answers no more than the
 *   command's buffer holds). I_PUSH takes a module name of 1 to 8 characters.
 *   Other requests on a node fail with EINVAL.
 * - A node shared by processes after fork shares its connections as a STREAMS
 *   descriptor would; ioctls on it should come from one process at a time.
 */
#ifndef KVRN_KVOS_H
#define KVRN_KVOS_H

#include <kvrn_api.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* STREAMS message parts. len -1 on input to putmsg: no such part. On return
 * from getmsg, len -1 means the message had no such part (distinct from 0). */
struct strbuf {
    int maxlen;
    int len;
    char *buf;
};

/* The I_STR ioctl block (24 bytes on this build). */
struct strioctl {
    int ic_cmd;
    int ic_timout;
    int ic_len;
    char *ic_dp;
};

#define I_PUSH 0x5302
#define I_STR 0x5308
#define MORECTL 1
#define MOREDATA 2
#define RS_HIPRI 1

int kv_open(const char *path, int flags, ...);
int kv_access(const char *path, int mode);
int kv_close(int fd);
int kv_ioctl(int fd, unsigned long request, ...);
int putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags);
int getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp);

/* Fault injection for tests (process-wide): the next n calls fail with errno. */
void kv_fail_putmsg(int n, int err);
void kv_fail_ioctl(int n, int err);
void kv_fail_push(int n, int err);

/* Fixed paths: a path under /usr/kelvarin gets $KVRN_ROOT in front when that is
 * set. Writes at most size bytes with the NUL; returns out, or NULL when it does not fit. */
char *kvrn_path(const char *path, char *out, size_t size);

/* The time scale (KVRN_TIMESCALE, a positive factor, default 1) and the one
 * sleep that honours it. kvrn_scale_ms returns ms scaled (at least 1 when ms > 0). */
double kvrn_timescale(void);
long kvrn_scale_ms(long ms);
void kvrn_sleep_ms(long ms);

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif

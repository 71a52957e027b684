/*
 * libkvos: device nodes and STREAMS messages on Linux, fixed paths and sleeps.
 *
 * A node path /dev/NAME maps to $KVRN_DEVROOT/NAME (a Unix socket served by
 * the simulated driver) when KVRN_DEVROOT is set; otherwise the real path is
 * used, and with no such node the open fails as for a missing file. Other
 * paths go straight to the system calls. An opened node is a pollable
 * SOCK_SEQPACKET connection carrying one packet per STREAMS message; ioctls
 * travel on a second connection of the same node, so their answers never mix
 * with the messages read by getmsg.
 */
#ifndef KVRN_KVOS_H
#define KVRN_KVOS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif
#endif

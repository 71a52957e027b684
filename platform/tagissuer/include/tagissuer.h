/*
 * The device-name allocator of the host: for a name type such as "vcxxB%d"
 * it hands out the next name of that type ("vcxxB1", "vcxxB2", ...).
 * Answers 0 on success, another value is an error code.
 */
#ifndef KVRN_TAGISSUER_H
#define KVRN_TAGISSUER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Room for a device name, with its NUL. */
#define DND_NAME_SIZE 32

/* Writes the next name of name_type (a format with one %d) into name, which
 * has DND_NAME_SIZE bytes of room. */
int dnd_allocateDeviceName(const char *name_type, char *name);

#ifdef __cplusplus
}
#endif
#endif

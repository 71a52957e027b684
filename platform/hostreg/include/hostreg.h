/*
 * The device map of the host: units (the host, its boards and their virtual
 * boards) in a tree, each with a name, a unit type and named attributes.
 * firmpush adds a unit per physical board and per virtual board and sets six
 * attributes on each board unit. Every call answers 0 on success, another
 * value is an error code.
 */
#ifndef KVRN_HOSTREG_H
#define KVRN_HOSTREG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Unit types. */
#define DM_UNIT_PHYSICAL_BOARD 200

/* One attribute: its name, its value bytes and their number. */
typedef struct DmAttribute {
    const char *name;
    const void *value;
    uint32_t reserved[2]; /* 0 */
    uint32_t length;
} DmAttribute;

/* The host's own unit. */
int dm_getHostAU(uint32_t *host_unit);
/* Adds a unit of the type under parent; its handle goes to *new_unit. */
int dm_addAU(uint32_t parent, int unit_type, const char *name, int flags, uint32_t *new_unit);
/* Sets count attributes on a unit. */
int dm_setAttributes(uint32_t unit, int count, const DmAttribute *attributes);

#ifdef __cplusplus
}
#endif
#endif

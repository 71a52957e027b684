/*
 * libcoffer: a typed record store shared by every process of the host.
 *
 * The store keeps a tree of named data types and, for each type, a list of
 * fixed-size instances. Types live in one System V shared-memory segment,
 * instances in another, and one System V semaphore serialises every
 * operation across processes. Links inside the segments are byte offsets
 * from the segment's start (0 = none), so every process can attach the
 * segments at any address. Nothing is ever freed: types and instances are
 * only added, changed, enabled or disabled.
 *
 * The store's location is $KVRNCFGPATH/.smsi; that file only names the
 * System V keys (ftok ids 0 = semaphore, 1 = types, 2 = instances).
 *
 * Every call answers a CofferReturnCode. The library is meant for one
 * thread per process; iteration state is kept per process.
 */
#ifndef KVRN_COFFER_H
#define KVRN_COFFER_H

#include <kvrn_api.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

typedef enum CofferReturnCode {
    COFFER_OK = 0, /* success */
    COFFER_ERR_SYSTEM = 1, /* lock or system failure */
    COFFER_ERR_PARAM = 2, /* invalid parameters */
    COFFER_ERR_TYPE_EXISTS = 3, /* the type name is used anywhere in the tree */
    COFFER_ERR_NO_PARENT_TYPE = 4,
    COFFER_ERR_NO_PARENT_INST = 5,
    COFFER_ERR_NO_TYPE = 6, /* type not found, or not a child of the parent type */
    COFFER_ERR_NO_INST = 7,
    COFFER_ERR_NO_MORE = 8, /* no entries, or no more entries */
    COFFER_ERR_CLOSED = 9, /* storage not open in this process */
    COFFER_ERR_FULL = 10, /* segment full */
    COFFER_ERR_NO_LOCATION = 11, /* KVRNCFGPATH not set */
    COFFER_ERR_DAMAGED = 12 /* a segment holds an offset or size out of range */
} CofferReturnCode;

/* Names are kept in 32 bytes: at most 31 characters and a NUL. */
#define COFFER_NAME_SIZE 32
#define COFFER_NAME_MAX 31

#define COFFER_ROOT_TYPE_NAME "root"
#define COFFER_ROOT_INSTANCE_ID 1u

#define COFFER_LOCATION_NAME "/.smsi"
#define COFFER_LOCK_KEY_ID 0
#define COFFER_TYPES_KEY_ID 1
#define COFFER_INSTANCES_KEY_ID 2
#define COFFER_TYPES_SEGMENT_SIZE 0x8000u
#define COFFER_INSTANCES_SEGMENT_SIZE 0x40000u

/* Segment records, all words 32-bit little-endian (the host's order).
 * The library reads and writes them byte by byte at these offsets; the
 * structures document the layout for tools that inspect raw segments. */

/* Type entry: 52 bytes. */
typedef struct CofferTypeEntry {
    uint32_t id; /* 0: always 1 */
    uint32_t next_sibling; /* 4: offset of the next sibling type */
    uint32_t first_child; /* 8: offset of the first child type */
    uint32_t first_instance; /* 12: offset of the first instance (instances segment) */
    uint32_t data_size; /* 16: data bytes of each instance */
    char name[COFFER_NAME_SIZE]; /* 20: at most 31 characters, the rest zero */
} CofferTypeEntry;

/* Instance entry header: 16 bytes, followed by the type's data size rounded
 * up to a multiple of 4. */
typedef struct CofferInstEntry {
    uint32_t id; /* 0 */
    uint32_t parent_id; /* 4: id of the parent instance */
    uint32_t next; /* 8: offset of the next instance of the same type */
    uint32_t enabled; /* 12: 1 enabled, 0 disabled */
} CofferInstEntry;

/* Start of the types segment: next-free offset, then the root type "root". */
typedef struct CofferTypeSegment {
    uint32_t next_free;
    CofferTypeEntry root;
} CofferTypeSegment;

/* Start of the instances segment: next-free offset, then the root instance. */
typedef struct CofferInstSegment {
    uint32_t next_free;
    CofferInstEntry root;
} CofferInstSegment;

CofferReturnCode CofferOpenStorage(char *root_type_name, uint32_t *root_instance_id);
CofferReturnCode CofferCloseStorage(void);

CofferReturnCode CofferCreateDataType(const char *name, uint32_t data_size, const char *parent_type_name);
CofferReturnCode CofferCreateInstance(const char *type_name, const void *initial_data, const char *parent_type_name,
                                      uint32_t parent_instance_id, uint32_t *new_id);

CofferReturnCode CofferGetFirstDataType(const char *parent_type_name, char *child_type_name);
CofferReturnCode CofferGetNextDataType(char *child_type_name);
CofferReturnCode CofferGetFirstInstance(const char *type_name, const char *parent_type_name,
                                        uint32_t parent_instance_id, uint32_t *instance_id);
CofferReturnCode CofferGetNextInstance(uint32_t *instance_id);

CofferReturnCode CofferGetDataValue(const char *type_name, uint32_t instance_id, uint32_t offset, uint32_t length,
                                    void *buffer);
CofferReturnCode CofferSetDataValue(const char *type_name, uint32_t instance_id, uint32_t offset, uint32_t length,
                                    const void *buffer);
CofferReturnCode CofferDisableInstance(const char *type_name, uint32_t instance_id);
CofferReturnCode CofferEnableInstance(const char *type_name, uint32_t instance_id);

CofferReturnCode CofferSetRetrieveAllInstances(void);
CofferReturnCode CofferSetRetrieveEnabledInstances(void);

/* Message level: 0 none, 1 failures, 2 every step (printed on stdout). */
CofferReturnCode CofferDebugOn(int level);
CofferReturnCode CofferDebugOff(void);

CofferReturnCode CofferGetVersion(const char **version);

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif

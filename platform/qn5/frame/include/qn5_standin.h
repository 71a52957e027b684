/*
 * The stand-in frame: what a stand-in for a run-time-loaded outside library is
 * written with.
 *
 * A stand-in is a shared library built by the CMake function kvrn_standin()
 * (platform/qn5/StandIn.cmake) as lib<name>.so in its own directory. Its
 * entries are plain extern "C" functions of the stand-in's own source, looked
 * up by name with dlsym by the library under test. Each entry records its call
 * in the stand-in's journal and answers the value the test chose:
 *
 *     int vc_dial(int dev, const char *dialstr, void *capp, unsigned short mode)
 *     {
 *         return (int)qn5_call("vc_dial", 0, "%d,%s,%p,%hu",
 *                              dev, dialstr, capp, mode);
 *     }
 *
 * Variants of one library (full, lacking some names) come from the same source
 * built with different DEFINES, e.g. "#ifndef QN5_LACKS_VC_DIAL" around an
 * entry.
 *
 * The journal is a list of texts "name(arg1,arg2,...)", one per call, kept in
 * the stand-in. Each stand-in has its own journal, even when several are
 * loaded in one process: the reading functions below are exported by every
 * stand-in, so a test reads them through the stand-in's handle,
 * dlsym(handle, "qn5_journal_count") (see qn5_journal.h), never through
 * RTLD_DEFAULT. When the environment variable KVRN_QN5_JOURNAL names a file,
 * every record is also appended to it as one line "lib<name>.so name(args)\n",
 * so that a parent process can read what a child's stand-ins were asked.
 *
 * All functions are thread-safe. Nothing here throws.
 */
#ifndef KVRN_QN5_STANDIN_H
#define KVRN_QN5_STANDIN_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QN5_EXPORT __attribute__((visibility("default")))

/* Name of the environment variable naming the journal file. */
#define QN5_JOURNAL_ENV "KVRN_QN5_JOURNAL"

/* ---- For the stand-in's entries ---------------------------------------- */

/* Appends "name(<args formatted by fmt>)" to the journal. fmt may be NULL or
 * "" for an entry without arguments ("name()"). A NULL name records "?". */
void qn5_record(const char *name, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void qn5_vrecord(const char *name, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));

/* The value a test set for name with qn5_set_result, else dflt. */
long qn5_result(const char *name, long dflt);
/* The pointer a test set for name with qn5_set_result_ptr, else dflt. */
void *qn5_result_ptr(const char *name, void *dflt);

/* Records the call and returns qn5_result(name, dflt): the usual body of an
 * entry with an integer result. */
long qn5_call(const char *name, long dflt, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
/* The same for an entry with a pointer result. */
void *qn5_call_ptr(const char *name, void *dflt, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

/* ---- Exported by every stand-in, for tests ------------------------------ */

/* Number of records since load or the last clear. */
QN5_EXPORT int qn5_journal_count(void);
/* Record i (0 first), NULL when i is out of range. The text stays valid until
 * qn5_journal_clear or qn5_reset. */
QN5_EXPORT const char *qn5_journal_entry(int i);
/* Number of records of entry name (texts starting with "name("). */
QN5_EXPORT int qn5_journal_calls(const char *name);
QN5_EXPORT void qn5_journal_clear(void);

/* Chooses what entry name answers from now on (qn5_result / qn5_result_ptr). */
QN5_EXPORT void qn5_set_result(const char *name, long value);
QN5_EXPORT void qn5_set_result_ptr(const char *name, void *value);
/* Forgets every chosen result, so entries answer their defaults again. */
QN5_EXPORT void qn5_clear_results(void);
/* Clears the journal and the chosen results. */
QN5_EXPORT void qn5_reset(void);

/* The stand-in's file name ("lib<name>.so"), as given to kvrn_standin. */
QN5_EXPORT const char *qn5_standin_name(void);

#ifdef __cplusplus
}
#endif
#endif

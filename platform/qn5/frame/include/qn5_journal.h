/*
 * Reading a stand-in's journal from a test that loaded it with dlopen.
 *
 * Every stand-in exports the same reading functions (qn5_standin.h), so they
 * are looked up through the stand-in's own handle:
 *
 *     void *h = dlopen("libvcxqn5.so", RTLD_NOW | RTLD_NOLOAD);
 *     struct qn5_journal j;
 *     if (qn5_journal_bind(h, &j) == 0 && j.calls("vc_dial") == 1) ...
 *
 * Header only; link with -ldl where the C library needs it.
 */
#ifndef KVRN_QN5_JOURNAL_H
#define KVRN_QN5_JOURNAL_H

#include <dlfcn.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct qn5_journal {
    int (*count)(void);
    const char *(*entry)(int i);
    int (*calls)(const char *name);
    void (*clear)(void);
    void (*set_result)(const char *name, long value);
    void (*set_result_ptr)(const char *name, void *value);
    void (*clear_results)(void);
    void (*reset)(void);
    const char *(*name)(void);
};

/* Fills j from the stand-in behind handle. 0 on success; -1 when handle is
 * NULL or is not a stand-in (then j is zeroed). */
static inline int qn5_journal_bind(void *handle, struct qn5_journal *j) {
    struct qn5_journal none = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (j == NULL)
        return -1;
    *j = none;
    if (handle == NULL)
        return -1;
#define QN5_BIND_(field, sym)                                                                                          \
    do {                                                                                                               \
        void *p_ = dlsym(handle, sym);                                                                                 \
        if (p_ == NULL) {                                                                                              \
            *j = none;                                                                                                 \
            return -1;                                                                                                 \
        }                                                                                                              \
        *(void **)(&j->field) = p_;                                                                                    \
    } while (0)
    QN5_BIND_(count, "qn5_journal_count");
    QN5_BIND_(entry, "qn5_journal_entry");
    QN5_BIND_(calls, "qn5_journal_calls");
    QN5_BIND_(clear, "qn5_journal_clear");
    QN5_BIND_(set_result, "qn5_set_result");
    QN5_BIND_(set_result_ptr, "qn5_set_result_ptr");
    QN5_BIND_(clear_results, "qn5_clear_results");
    QN5_BIND_(reset, "qn5_reset");
    QN5_BIND_(name, "qn5_standin_name");
#undef QN5_BIND_
    return 0;
}

#ifdef __cplusplus
}
#endif
#endif

/* Marks the exported interface of the system's shared libraries. Every
 * library is built with hidden visibility; a public header wraps its
 * declarations in KVRN_API_BEGIN / KVRN_API_END (or marks one with KVRN_API),
 * and the library's version script names what it exports. */
#ifndef KVRN_API_H
#define KVRN_API_H

#if defined(__GNUC__)
#define KVRN_API __attribute__((visibility("default")))
#define KVRN_API_BEGIN _Pragma("GCC visibility push(default)")
#define KVRN_API_END _Pragma("GCC visibility pop")
#else
#define KVRN_API
#define KVRN_API_BEGIN
#define KVRN_API_END
#endif

#endif

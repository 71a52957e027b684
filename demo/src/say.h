// One line of the demo's output: "kvrn_demo: " and the formatted text.
#ifndef KVRN_DEMO_SAY_H
#define KVRN_DEMO_SAY_H

#include <cstdarg>
#include <cstdio>

void kvrn_say(std::FILE *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void kvrn_vsay(std::FILE *out, const char *fmt, va_list ap);

#endif

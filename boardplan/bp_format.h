// printf-style formatting into a string, for the prompts, summary entries
// and configuration lines (each at most 511 characters).
#pragma once

#include <string>

std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Error and warning lines of a parse: "ERROR line N: text" (or WARNING) with
// the token or value the report carries.
#include "fp_parse.h"
#include "fp_util.h"

int print_error_info(int warning, const char *text) {
    return Logger("\n%s line %d: %s", warning ? "WARNING" : "ERROR", static_cast<int>(GetParsedLineNumber()), text);
}

int cfg_error(int warning, const char *text) {
    print_error_info(warning, text);
    return Logger("\n");
}

int cfg_error_str(int warning, const char *text, const char *string) {
    print_error_info(warning, text);
    return string ? Logger(" - %s\n", string) : Logger("\n");
}

int cfg_error_dec(int warning, const char *text, long value) {
    print_error_info(warning, text);
    return Logger(" - %ld\n", value);
}

int cfg_error_hex(int warning, const char *text, unsigned long value) {
    print_error_info(warning, text);
    return Logger(" - %lX\n", value);
}

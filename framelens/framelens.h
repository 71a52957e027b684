/* framelens: turns an ISDN trace file (start-time header, then the board's
 * trace stream) into a text listing of layer-2 and layer-3 messages.
 *
 * framelens_main is the whole program (command line, files, exit status).
 * framelens_decode_memory decodes a complete trace file held in memory and
 * hands the listing to a sink; tests, the fuzz target and the benchmark use it.
 * Both return the program's exit status: 0 after the whole stream was decoded,
 * 1 after an error stop. */
#ifndef FRAMELENS_H
#define FRAMELENS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the listing in successive blocks. */
typedef void (*framelens_sink)(void *ctx, const char *bytes, size_t count);

int framelens_main(int argc, char **argv);

/* file/size: the whole trace file, header included. hex_text: non-zero when
 * the stream after the header is hexadecimal text (the -d form). */
int framelens_decode_memory(const unsigned char *file, size_t size, int hex_text, framelens_sink sink, void *ctx);

#ifdef __cplusplus
}
#endif

#endif

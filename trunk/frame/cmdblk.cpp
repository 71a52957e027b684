// Command blocks and data buffers: each allocated zeroed for one message and
// released after it; blocks come from the library allocator, which
// allocates with event delivery held.
#include <cstdlib>
#include <cstring>

#include "ntk.h"
#include "tki_otk.h"

extern "C" {

void *_tk_malloc(size_t size) {
    if (ev_holdevt() == -1)
        return nullptr;
    void *p = std::malloc(size);
    if (ev_relevt() == -1) {
        std::free(p);
        return nullptr;
    }
    return p;
}

// Frees with event delivery held; when the hold fails the memory is kept.
void _tk_free(void *p) {
    if (ev_holdevt() == -1)
        return;
    std::free(p);
    ev_relevt();
}

void _tk_memset(void *p, int val, size_t n) {
    if (p)
        std::memset(p, val, n);
}

void ntk_initfreecmd(unsigned char *block, unsigned short type, unsigned short id, unsigned short handle,
                     unsigned short replies, unsigned short protocol) {
    if (!block)
        return;
    kvrn::drvmsg::put_header(block, type, id, handle, replies, protocol, NTK_TMO_WORD);
}

unsigned char *ntk_getfreecmd(unsigned short type, unsigned short id, unsigned short handle, unsigned short replies,
                              unsigned short protocol) {
    // Room for the largest inbound control part, so the retriever reads into it too.
    auto *b = static_cast<unsigned char *>(_tk_malloc(KV_DRVCMD_BUFSZ));
    if (!b)
        return nullptr;
    std::memset(b, 0, KV_DRVCMD_BUFSZ);
    ntk_initfreecmd(b, type, id, handle, replies, protocol);
    return b;
}

void ntk_putfreecmd(unsigned char *block) { std::free(block); }

unsigned char *ntk_getfreebuf(void) { return static_cast<unsigned char *>(std::calloc(1, NTK_BUFSZ)); }

unsigned char *ntk_evt_getfreebuf(void) { return ntk_getfreebuf(); }

int ntk_putfreebuf(unsigned char *buf) {
    std::free(buf);
    return 0;
}
}

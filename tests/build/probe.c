/* A library that notes being loaded: its constructor creates the file named
 * by KVRN_PROBE_MARK. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void probe_loaded(void) {
    const char *mark = getenv("KVRN_PROBE_MARK");
    if (mark == NULL)
        return;
    int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
}

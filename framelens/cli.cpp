// The program: command line, files, banner and console texts around one run.
// The binary form is decoded straight from the file, one value per byte, so no
// intermediate file is written. A destination that is the source file itself
// (the same name, or a link to it) is refused before anything is truncated.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "decode.h"
#include "framelens.h"

namespace framelens {

namespace {

// Turns the command line into one decoding run: parse fills Options, run compares the two files,
// reads the start-time header, and passes the rest of the source to decode_trace. The source's
// device and inode are taken before a destination is opened, and the later destination checks
// compare against them. Listing text goes out through write_all, whose FdSink remembers a failed
// write until run reports it at the end. framelens_main wraps run for C callers.
const char *const kUsage[] = {
    "FRAMELENS Version 1.00-Alpha\n\n",
    "Usage: FRAMELENS SOURCE [DESTINATION] [options]\n",
    "SOURCE          Specifies the input filename to be read.\n",
    "[DESTINATION]   Specifies the output filename to be written.\n",
    "                      If NOT specified then output filename will\n",
    "                      default to SOURCE name with extension \"res\" \n",
    "options:\n",
    "[-d]            To run the Hex trace file\n",
    "[-p|b]          ISDN Protocol [PRI|BRI]  (DEFAULT=PRI)\n",
};

const char kOptionLetters[] = "dD";

// The result 1 serves as the exit status, so parse can return it directly.
int usage() {
    for (const char *line : kUsage)
        std::fputs(line, stdout);
    return 1;
}

void banner() {
    std::fputs("\nKelvarin ISDN Trace Utility\n", stdout);
    std::fputs("Kelvarin Telephony Systems\n", stdout);
    std::fputs("Version 1.00-Alpha-0.10\n", stdout);
}

// Only a dash plus exactly one character counts, so a longer argument such as -dx is never
// rejected as an invalid option.
bool is_short_option(const char *a) { return std::strlen(a) == 2 && a[0] == '-'; }

struct Options {
    std::string source;
    std::string destination;
    bool destination_given = false;
    bool hex_text = false;
};

// Returns -1 when the command line is good, else the exit status.
int parse(int argc, char **argv, Options &o) {
    if (argc < 2)
        return usage();
    // All arguments are checked before Options is filled, so a bad option ends the run before a
    // file is touched.
    for (int k = 1; k < argc; ++k) {
        if (is_short_option(argv[k]) && !std::strchr(kOptionLetters, argv[k][1])) {
            std::fputs("Error - Invalid option\n", stdout);
            return usage();
        }
    }
    // The scan starts at the second argument because the first is taken as the source whatever it
    // looks like.
    for (int k = 2; k < argc; ++k)
        if (is_short_option(argv[k]) && (argv[k][1] == 'd' || argv[k][1] == 'D'))
            o.hex_text = true;
    o.source = argv[1];
    const int n = argc - 1;
    // The argument count decides whether argv[2] names the destination. With "t.log out.txt -d", n
    // is 3 and argv[2] has no dash, so out.txt is used; with "t.log -d", n is 2 and the dash leads
    // to the default.
    if ((n == 2 && argv[2][0] != '-') || n == 4 || (n == 3 && !(argv[2][0] == '-' && argv[3][0] == '-'))) {
        o.destination = argv[2];
        o.destination_given = true;
    } else {
        // The suffix is appended and does not replace an extension: t.log gives t.log.res.
        o.destination = o.source + ".res";
    }
    return -1;
}

struct FdSink {
    int fd;
    bool failed = false;
};

// Listing callback. write may accept only part of a block, so the loop advances until n is 0. Once
// failed is set, later blocks are dropped, which keeps text from landing after a gap.
void write_all(void *ctx, const char *p, size_t n) {
    auto *sink = static_cast<FdSink *>(ctx);
    while (n && !sink->failed) {
        ssize_t w = ::write(sink->fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        // A result of 0 also counts as failure, since retrying it could loop without end.
        if (w <= 0) {
            sink->failed = true;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// The device and inode of the source, when it exists.
struct FileId {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // A source that could not be examined has known false and matches nothing, so its zero device
    // and inode are never compared.
    bool is(const struct stat &st) const { return known && st.st_dev == dev && st.st_ino == ino; }
};

FileId id_of(const std::string &name) {
    struct stat st;
    FileId id;
    if (::stat(name.c_str(), &st) == 0)
        id = FileId{true, st.st_dev, st.st_ino};
    return id;
}

// stat follows symbolic links, so a link to the source matches too. A destination that does not
// exist yet is not the source.
bool is_source(const std::string &destination, const FileId &source) {
    struct stat st;
    return ::stat(destination.c_str(), &st) == 0 && source.is(st);
}

int same_file_error(const Options &o) {
    std::printf("ERROR:Destination %s is the source file %s.\n", o.destination.c_str(), o.source.c_str());
    return 1;
}

// Distinct from the -1 of an ordinary failure and from any descriptor, so callers must test for it
// before the general fd < 0 test.
constexpr int kIsSource = -2;

// Opened for writing and emptied; kIsSource, untouched, when it is the source
// file (the check on the open file itself: nothing is truncated in between).
int open_destination(const std::string &name, const FileId &source) {
    // O_TRUNC is left out on purpose: it would empty the source before fstat could identify it.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    // Zeroed so that the second source.is(st) reads defined values when fstat has failed.
    struct stat st {};
    // The order matters: the identity test must come before ftruncate. Only regular files are
    // truncated, because the call fails on terminals and pipes.
    if (::fstat(fd, &st) != 0 || source.is(st) || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        const bool same = source.is(st);
        ::close(fd);
        return same ? kIsSource : -1;
    }
    return fd;
}

int run(int argc, char **argv) {
    Options o;
    if (int status = parse(argc, argv, o); status >= 0)
        return status;
    const FileId source = id_of(o.source);
    if (is_source(o.destination, source))
        return same_file_error(o);

    // A default destination is created or emptied here, before the source is opened, so a failure
    // is reported ahead of the banner. It is opened again below for the listing.
    if (!o.destination_given) {
        int fd = open_destination(o.destination, source);
        if (fd == kIsSource)
            return same_file_error(o);
        if (fd < 0) {
            std::printf("Failed opening file %s\n", o.destination.c_str());
            return 1;
        }
        ::close(fd);
    }

    // Bytes missing from a short source stay zero, and header_count tells parse_header how many
    // are real.
    uint8_t header[kHeaderSize] = {};
    size_t header_count = 0;
    // A failure here only prints a message; the second open after the banner is what ends the run.
    if (int fd = ::open(o.source.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        std::printf("Failed opening File %s \n", o.source.c_str());
    } else {
        // read may return fewer bytes than asked for, so the loop goes on until the header is
        // full, the file ends or an error occurs.
        while (header_count < kHeaderSize) {
            ssize_t r = ::read(fd, header + header_count, kHeaderSize - header_count);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            header_count += static_cast<size_t>(r);
        }
        ::close(fd);
    }

    banner();

    const int in = ::open(o.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::printf("Failed opening file %s\n", o.source.c_str());
        return 1;
    }
    const int out = open_destination(o.destination, source);
    if (out == kIsSource) {
        ::close(in);
        return same_file_error(o);
    }
    if (out < 0) {
        std::printf("ERROR:Fail to open %s file.\n", o.destination.c_str());
        std::fputs("Info:The destination file may exist on your system and ready only\n", stdout);
        std::fputs("Suggestion:\nChange the permission. OR Delete the file to re-use same name. "
                   "OR Use different destination file name.\n",
                   stdout);
        ::close(in);
        return 1;
    }
    // This descriptor starts at offset 0, so the header has to be skipped again. A source that
    // cannot seek, such as a pipe, stops here.
    if (::lseek(in, static_cast<off_t>(kHeaderSize), SEEK_SET) < 0) {
        std::fputs(o.hex_text ? "Seek Failed for Source File 1030\n" : "Seek Failed 999\n", stdout);
        ::close(in);
        ::close(out);
        return 1;
    }
    std::fputs(o.hex_text ? "KVFCHK TRACE\n" : "BINARY TRACE \n", stdout);

    FdSink sink{out};
    int status;
    {
        ByteSource bytes(in);
        NumberSource src(bytes, o.hex_text);
        Listing listing(write_all, &sink);
        status = decode_trace(src, listing, parse_header(header, header_count), stdout);
        // Buffered text must be handed to write_all while out is still open.
        listing.flush();
    }
    ::close(in);
    // Some file systems report a write error only at close, so its result counts as a write
    // failure as well.
    if (::close(out) < 0)
        sink.failed = true;
    // A failed write overrides the decoder's status: an incomplete listing must not end with 0.
    if (sink.failed) {
        std::printf("Failed writing file %s\n", o.destination.c_str());
        status = 1;
    }
    return status;
}

}  // namespace
}  // namespace framelens

// Exceptions must not cross the C boundary, so each one becomes status 1. Console output is
// flushed on both paths.
extern "C" int framelens_main(int argc, char **argv) {
    int status;
    try {
        status = framelens::run(argc, argv);
    } catch (...) {
        status = 1;
    }
    std::fflush(stdout);
    return status;
}

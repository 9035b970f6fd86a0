// zevcat: writes the inflated contents of gzip files, or of the first entry of PKZIP
// archives, to standard output, through the zevinf library.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "zevinf.h"

namespace {

const unsigned ChunkSize = 65536;

const char Usage[] = "usage: zevcat [-g|-z] file...\n"
                     "  writes the inflated contents of gzip files (-g) or of the first\n"
                     "  entry of PKZIP archives (-z) to standard output; by default the\n"
                     "  kind is taken from the file's first bytes\n";

// Every failure leaves its code as the library's last error.
void Complain(const char *path)
{
    const char *text = nullptr;
    ZEVINFLASTERROR(&text);
    std::fprintf(stderr, "zevcat: %s: %s\n", path, text);
}

// The library says only that it could not open the file; the system knows why.
void ComplainOpen(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (f) {
        std::fclose(f);
        Complain(path);
        return;
    }
    std::fprintf(stderr, "zevcat: %s: %s\n", path, std::strerror(errno));
}

// The library reads the first member of a gzip file; say when more follow, since gzip
// itself would have written them too.
void NoteWhatFollows(const char *path)
{
    long long end = ZEVINFDATAEND();
    FILE *f = std::fopen(path, "rb");
    if (!f || end < 0)
        return;
    unsigned char magic[2] = {}, next[2] = {};
    bool gzip = std::fread(magic, 1, 2, f) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
#ifdef _WIN32
    bool seeked = _fseeki64(f, end, SEEK_SET) == 0;
#else
    bool seeked = fseeko(f, off_t(end), SEEK_SET) == 0;
#endif
    size_t got = seeked ? std::fread(next, 1, 2, f) : 0;
    std::fclose(f);
    if (!gzip || got == 0)
        return;
    if (got == 2 && next[0] == 0x1F && next[1] == 0x8B)
        std::fprintf(stderr, "zevcat: %s: further gzip members not written; only the first is read\n", path);
    else
        std::fprintf(stderr, "zevcat: %s: bytes after the gzip data ignored\n", path);
}

bool Cat(const char *path, int container, std::vector<char> &buffer)
{
    int r = ZEVINFOPEN(path, container);
    if (r == ZEV_INTERNAL) {
        ComplainOpen(path);
        ZEVINFCLOSE();
        return false;
    }
    if (r != 0) {
        Complain(path);
        ZEVINFCLOSE();
        return false;
    }
    bool first = true;
    for (;;) {
        int n = ZEVINFREAD(buffer.data(), ChunkSize);
        if (n < 0) {
            Complain(path);
            ZEVINFCLOSE();
            return false;
        }
        // The first read reports a bad header as 2, 3 or 4; the last error tells a
        // code from a count.
        if (first && n >= 2 && n <= 4 && ZEVINFLASTERROR(nullptr) == n) {
            Complain(path);
            ZEVINFCLOSE();
            return false;
        }
        first = false;
        if (n == 0)
            break;
        if (std::fwrite(buffer.data(), 1, size_t(n), stdout) != size_t(n)) {
            std::fprintf(stderr, "zevcat: %s: %s\n", path, std::strerror(errno));
            ZEVINFCLOSE();
            return false;
        }
    }
    r = ZEVINFCLOSE();
    if (r == ZEV_MORE_DATA && ZEVINFLASTERROR(nullptr) == ZEV_MORE_DATA && container != ZEV_GZIP) {
        // Everything was read, so this is a PKZIP archive with further entries: the first
        // one is what we promise.
        std::fprintf(stderr, "zevcat: %s: further entries not written\n", path);
        return true;
    }
    if (r != 0) {
        Complain(path);
        return false;
    }
    NoteWhatFollows(path);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc > 1 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    int container = ZEV_DETECT;
    int firstFile = 1;
    if (argc > 1 && (!std::strcmp(argv[1], "-z") || !std::strcmp(argv[1], "-g"))) {
        container = argv[1][1] == 'z' ? ZEV_PKZIP : ZEV_GZIP;
        firstFile = 2;
    }
    if (firstFile >= argc) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::vector<char> buffer(ChunkSize);
    int status = 0;
    for (int i = firstFile; i < argc; i++)
        if (!Cat(argv[i], container, buffer))
            status = 1;
    if (std::fflush(stdout) != 0)
        status = 1;
    return status;
}

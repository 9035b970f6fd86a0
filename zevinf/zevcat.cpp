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

// Every failure leaves its code as the library's last error.
void Complain(const char *path)
{
    const char *text = nullptr;
    ZEVINFLASTERROR(&text);
    std::fprintf(stderr, "zevcat: %s: %s\n", path, text);
}

bool Cat(const char *path, int container, std::vector<char> &buffer)
{
    int r = ZEVINFOPEN(path, container);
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
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int container = ZEV_DETECT;
    int firstFile = 1;
    if (argc > 1 && (!std::strcmp(argv[1], "-z") || !std::strcmp(argv[1], "-g"))) {
        container = argv[1][1] == 'z' ? ZEV_PKZIP : ZEV_GZIP;
        firstFile = 2;
    }
    if (firstFile >= argc) {
        std::fprintf(stderr, "usage: zevcat [-g|-z] file...\n"
                             "  writes the inflated contents of gzip files (-g) or of the first\n"
                             "  entry of PKZIP archives (-z) to standard output; by default the\n"
                             "  kind is taken from the file's first bytes\n");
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

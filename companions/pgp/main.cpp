// The pgp front: all the work is in the library, so that tests reach it directly.
#include <cstring>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Messages are handled whole in memory: keep freed buffers for the next one
    // instead of handing them back and faulting fresh pages in again.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
    pgp::Context ctx;
    std::vector<std::string> args(argv + 1, argv + argc);
    // As PGP does: pass phrases given with -z are blanked in the process's own copy
    // of its command line, so that a process listing no longer shows them.
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-' || (argv[i][1] != 'z' && argv[i][1] != 'Z')) continue;
        if (argv[i][2]) memset(argv[i] + 2, ' ', strlen(argv[i] + 2));
        else if (i + 1 < argc) memset(argv[i + 1], ' ', strlen(argv[i + 1]));
    }
    return pgp::RunPgp(args, ctx);
}

// The pgp front: all the work is in the library, so that tests reach it directly.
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
    return pgp::RunPgp(args, ctx);
}

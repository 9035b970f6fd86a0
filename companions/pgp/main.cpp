// The pgp front: all the work is in the library, so that tests reach it directly.
#include <string>
#include <vector>

#include "app.h"

int main(int argc, char** argv) {
    pgp::Context ctx;
    std::vector<std::string> args(argv + 1, argv + argc);
    return pgp::RunPgp(args, ctx);
}

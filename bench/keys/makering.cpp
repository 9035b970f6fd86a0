// Writes a public key ring of N keys (see ringmaker.h):
//   makering <ring> <count> [seed]
#include <cstdio>
#include <cstdlib>

#include "ringmaker.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: makering <ring> <count> [seed]\n");
        return 2;
    }
    std::vector<uint8_t> ring = ringmaker::MakeRing(atoi(argv[2]), argc > 3 ? strtoull(argv[3], nullptr, 10) : 1);
    FILE *file = fopen(argv[1], "wb");
    if (!file || fwrite(ring.data(), 1, ring.size(), file) != ring.size() || fclose(file) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}

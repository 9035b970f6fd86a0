// Two builds of the library in one process, decompressing the same file in turns: the
// ratio of their times, round by round, is steadier than figures from separate runs,
// which move by 5-15 % on a shared machine. Times are the thread's CPU time.
//
//   zevinf_ab libA.so libB.so file.gz [rounds] [read size]
// prints B's speed over A's: the median of the rounds' ratios and its quartiles.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Library {
    int (*open)(const char *, int);
    int (*read)(void *, unsigned);
    int (*close)();
};

bool Load(const char *path, Library &lib)
{
    // Each copy keeps its own symbols, and with them its own state.
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        return false;
    }
    lib.open = reinterpret_cast<int (*)(const char *, int)>(dlsym(h, "ZEVINFOPEN"));
    lib.read = reinterpret_cast<int (*)(void *, unsigned)>(dlsym(h, "ZEVINFREAD"));
    lib.close = reinterpret_cast<int (*)()>(dlsym(h, "ZEVINFCLOSE"));
    if (!lib.open || !lib.read || !lib.close) {
        std::fprintf(stderr, "%s: the exports are missing\n", path);
        return false;
    }
    return true;
}

double CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One whole decompression; the byte count, so that both builds can be checked alike.
double Run(const Library &lib, const char *path, unsigned piece, size_t &total)
{
    static unsigned char buffer[65536];
    double t0 = CpuSeconds();
    if (lib.open(path, 2) != 0) {
        std::fprintf(stderr, "cannot open %s as gzip\n", path);
        std::exit(2);
    }
    total = 0;
    int n;
    while ((n = lib.read(buffer, piece)) > 0)
        total += unsigned(n);
    if (n < 0 || lib.close() != 0) {
        std::fprintf(stderr, "decompression of %s failed\n", path);
        std::exit(2);
    }
    return CpuSeconds() - t0;
}

double At(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: zevinf_ab libA.so libB.so file.gz [rounds] [read size]\n");
        return 2;
    }
    Library libs[2];
    if (!Load(argv[1], libs[0]) || !Load(argv[2], libs[1]))
        return 2;
    int rounds = argc > 4 ? std::atoi(argv[4]) : 16;
    unsigned piece = argc > 5 ? unsigned(std::atoi(argv[5])) : 65536;
    if (rounds < 1 || piece < 1 || piece > 65536) {
        std::fprintf(stderr, "rounds must be at least 1 and the read size 1 to 65536\n");
        return 2;
    }
    size_t sizes[2];
    Run(libs[0], argv[3], piece, sizes[0]);  // warms the caches and the file's pages
    Run(libs[1], argv[3], piece, sizes[1]);
    if (sizes[0] != sizes[1]) {
        std::fprintf(stderr, "the builds disagree: %zu and %zu bytes\n", sizes[0], sizes[1]);
        return 2;
    }
    std::vector<double> ratios, a, b;
    for (int i = 0; i < rounds; i++) {
        // Which build goes first alternates, so that neither always meets a warmer cache.
        int first = i & 1;
        double t[2];
        t[first] = Run(libs[first], argv[3], piece, sizes[0]);
        t[1 - first] = Run(libs[1 - first], argv[3], piece, sizes[1]);
        ratios.push_back(t[0] / t[1]);
        a.push_back(double(sizes[0]) / 1e6 / t[0]);
        b.push_back(double(sizes[1]) / 1e6 / t[1]);
    }
    std::printf("B over A: %.3f (quartiles %.3f-%.3f); A %.0f MB/s, B %.0f MB/s (medians of %d "
                "rounds, %u-byte reads)\n",
                At(ratios, 0.5), At(ratios, 0.25), At(ratios, 0.75), At(a, 0.5), At(b, 0.5), rounds,
                piece);
    return 0;
}

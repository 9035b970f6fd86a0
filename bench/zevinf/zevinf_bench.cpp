// Decompresses the same gzip files with zevinf, zlib, libdeflate and ISA-L's igzip,
// side by side, and prints output MB/s (median, min, max over the rounds) with the
// ratios of the medians to zlib at the same read size (whole buffers: to zlib's 64 KiB
// reads), to igzip and to libdeflate. zevinf and zlib read the file as they go; the
// whole-buffer decoders are timed twice: from the compressed file already in memory,
// and from the file (x igzipF, x libdflF), with reading it into memory counted.
//
//   zevinf_bench [--rounds N] label=file.gz ...
//   zevinf_bench --memory file.gz     peak memory of one zevinf decompression
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "inflate.h"
#include "zevinf.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

volatile uint32_t sink;

Bytes ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each decoder returns the bytes it produced; the checksum goes to the sink so that
// nothing is optimised away.
size_t RunZevinf(const std::string &path, unsigned piece)
{
    static uint8_t buffer[65536];
    if (ZEVINFOPEN(path.c_str(), ZEV_GZIP) != 0)
        std::exit(2);
    size_t total = 0;
    uint32_t x = 0;
    for (;;) {
        int n = ZEVINFREAD(buffer, piece);
        if (n < 0) {
            std::fprintf(stderr, "zevinf failed on %s\n", path.c_str());
            std::exit(2);
        }
        if (n == 0)
            break;
        x += buffer[0];
        total += unsigned(n);
    }
    if (ZEVINFCLOSE() != 0) {
        std::fprintf(stderr, "zevinf close failed on %s\n", path.c_str());
        std::exit(2);
    }
    sink = x;
    return total;
}

// zlib fed as zevinf is: input from the file through a buffer of zevinf's size, output
// in pieces.
size_t RunZlib(const std::string &path, unsigned piece)
{
    static uint8_t in[zevinf::InputSize], out[65536];
    FILE *f = std::fopen(path.c_str(), "rb");
    z_stream z{};
    inflateInit2(&z, 15 + 16);  // gzip wrapper, CRC checked
    size_t total = 0;
    uint32_t x = 0;
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0) {
            z.avail_in = uInt(std::fread(in, 1, sizeof in, f));
            z.next_in = in;
            if (z.avail_in == 0)
                break;
        }
        z.next_out = out;
        z.avail_out = piece;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            std::fprintf(stderr, "zlib failed on %s\n", path.c_str());
            std::exit(2);
        }
        total += piece - z.avail_out;
        x += out[0];
    }
    inflateEnd(&z);
    std::fclose(f);
    sink = x;
    return total;
}

// The whole-buffer decoders start from the compressed file in memory, or, as zevinf and
// zlib do, from the file: then reading it into a buffer of its size is part of the time.
void ReadInto(const std::string &path, Bytes &gz)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(gz.data(), 1, gz.size(), f) != gz.size()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::fclose(f);
}

size_t RunLibdeflate(const Bytes &gz, Bytes &out)
{
    static libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    size_t actual = 0;
    if (libdeflate_gzip_decompress(d, gz.data(), gz.size(), out.data(), out.size(), &actual) !=
        LIBDEFLATE_SUCCESS) {
        std::fprintf(stderr, "libdeflate failed\n");
        std::exit(2);
    }
    sink = out[actual / 2];
    return actual;
}

size_t RunIgzip(const Bytes &gz, Bytes &out)
{
    inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_GZIP;
    state.next_in = const_cast<uint8_t *>(gz.data());
    state.avail_in = uint32_t(gz.size());
    state.next_out = out.data();
    state.avail_out = uint32_t(out.size());
    int r = isal_inflate(&state);
    if (r != ISAL_DECOMP_OK || state.block_state != ISAL_BLOCK_FINISH) {
        std::fprintf(stderr, "igzip failed: %d\n", r);
        std::exit(2);
    }
    sink = out[state.total_out / 2];
    return state.total_out;
}

struct Figures {
    double median, min, max;
};

double Rate(size_t expected, const std::function<size_t()> &run)
{
    auto t0 = Clock::now();
    size_t n = run();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (n != expected) {
        std::fprintf(stderr, "wrong size: %zu instead of %zu\n", n, expected);
        std::exit(2);
    }
    return double(n) / 1e6 / s;
}

Figures Summarize(std::vector<double> rates)
{
    std::sort(rates.begin(), rates.end());
    return {rates[rates.size() / 2], rates.front(), rates.back()};
}

// The decoders take turns round by round, so that a busy moment of the machine falls
// on all of them alike.
std::vector<Figures> MeasureTogether(int rounds, size_t expected,
                                     const std::vector<std::function<size_t()>> &runs)
{
    std::vector<std::vector<double>> rates(runs.size());
    for (int i = 0; i < rounds; i++)
        for (size_t k = 0; k < runs.size(); k++)
            rates[k].push_back(Rate(expected, runs[k]));
    std::vector<Figures> figures;
    for (auto &r : rates)
        figures.push_back(Summarize(r));
    return figures;
}

long PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

int MemoryReport(const std::string &path)
{
    long before = PeakKb();
    size_t n = RunZevinf(path, 65536);
    long after = PeakKb();
    std::printf("zevinf peak memory, %.1f MB decompressed in 64 KiB reads: process peak %ld KiB "
                "before, %ld KiB after (+%ld KiB); the library allocates %zu bytes "
                "(%u bytes window, %u bytes input buffer, tables)\n",
                double(n) / 1e6, before, after, after - before, sizeof(zevinf::WorkArea),
                zevinf::WindowSize + zevinf::WriteAhead, zevinf::InputSize);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = 5;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--memory" && i + 1 < argc)
            return MemoryReport(argv[i + 1]);
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            continue;
        }
        size_t eq = a.find('=');
        inputs.push_back({a.substr(0, eq), a.substr(eq + 1)});
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: zevinf_bench [--rounds N] label=file.gz ... | --memory file.gz\n");
        return 2;
    }
    const int slowRounds = std::max(3, rounds / 2);
    std::printf("%-26s %-11s %-8s %9s %9s %9s %8s %8s %8s %8s %8s\n", "input", "decoder", "reads",
                "median", "min", "max", "x zlib", "x igzip", "x libdfl", "x igzipF", "x libdflF");
    for (auto &[label, path] : inputs) {
        Bytes gz = ReadFile(path);
        uint32_t isize;
        std::memcpy(&isize, gz.data() + gz.size() - 4, 4);
        size_t size = isize;
        Bytes out(size + 64);
        // Every decoder and read size takes its turn in every round; 1-byte reads, which
        // are slow, go in a second group with fewer rounds.
        Bytes gzRead(gz.size());
        std::vector<Figures> f = MeasureTogether(
            rounds, size,
            {[&] { return RunZlib(path, 65536); }, [&] { return RunZevinf(path, 65536); },
             [&] { return RunZlib(path, 4096); }, [&] { return RunZevinf(path, 4096); },
             [&] { return RunLibdeflate(gz, out); }, [&] { return RunIgzip(gz, out); },
             [&] { ReadInto(path, gzRead); return RunLibdeflate(gzRead, out); },
             [&] { ReadInto(path, gzRead); return RunIgzip(gzRead, out); }});
        std::vector<Figures> slow = MeasureTogether(
            slowRounds, size, {[&] { return RunZlib(path, 1); }, [&] { return RunZevinf(path, 1); }});
        double igzip = f[5].median, libdeflate = f[4].median;
        double igzipFile = f[7].median, libdeflateFile = f[6].median;
        auto row = [&](const char *decoder, const char *reads, Figures x, double zlib) {
            std::printf("%-26s %-11s %-8s %9.0f %9.0f %9.0f %8.2f %8.2f %8.2f %8.2f %8.2f\n", label.c_str(),
                        decoder, reads, x.median, x.min, x.max, x.median / zlib, x.median / igzip,
                        x.median / libdeflate, x.median / igzipFile, x.median / libdeflateFile);
            std::fflush(stdout);
        };
        row("zlib", "64 KiB", f[0], f[0].median);
        row("zevinf", "64 KiB", f[1], f[0].median);
        row("zlib", "4 KiB", f[2], f[2].median);
        row("zevinf", "4 KiB", f[3], f[2].median);
        row("zlib", "1 byte", slow[0], slow[0].median);
        row("zevinf", "1 byte", slow[1], slow[0].median);
        row("libdeflate", "memory", f[4], f[0].median);
        row("igzip", "memory", f[5], f[0].median);
        row("libdeflate", "file", f[6], f[0].median);
        row("igzip", "file", f[7], f[0].median);
    }
    return 0;
}

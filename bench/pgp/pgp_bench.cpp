// The companion against gpg1, side by side on one machine: encrypt+sign+armor and
// decrypt+verify of a 10 KB and a 1 MB text to a 2048-bit key, and the listing of a
// 1,000-key ring. Both are started as programs, as ZOLT starts them; the table
// gives median wall times and the ratio companion/gpg1. Then one large file
// (2 GiB unless told otherwise) goes through encrypt+sign+armor and back, with
// each program's peak memory and throughput.
// Usage: pgp_bench [pgp] [runs, 0 for the large file alone] [MiB, 0 for none]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app.h"
#include "keyring.h"
#include "packets.h"

using namespace pgp;

namespace {

// g_dir is the temporary folder every command runs in, g_home is gpg1's home inside it, and g_pgp
// is the companion's path.
std::string g_dir, g_home, g_pgp;

// Single quotes for sh. A quote inside closes the string, adds an escaped quote and reopens it, so
// it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the line through the shell inside g_dir and gives its exit status, or -1 when the shell did
// not end normally.
int Sh(const std::string& cmd) {
    int rc = std::system(("cd " + Quote(g_dir) + " && " + cmd).c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// ring names a folder under g_dir that becomes PGPPATH. The passphrase is Alice's, so runs that
// need Bob's are written out in full elsewhere. All output is thrown away.
std::string Pgp(const std::string& args, const std::string& ring = "ring") {
    return "PGPPATH=" + Quote(g_dir + "/" + ring) + " PGPPASS='alice pass' " + Quote(g_pgp) + " " + args +
           " >/dev/null 2>&1";
}

// An empty home means g_home. The flags let gpg1 accept weak digests and user IDs without
// self-signatures and trust every key, so no batch run stops to ask.
std::string Gpg(const std::string& args, const std::string& home = "") {
    return "gpg1 --batch --no-tty --yes --homedir " + Quote(home.empty() ? g_home : home) +
           " --allow-weak-digest-algos --allow-non-selfsigned-uid --always-trust " + args + " >/dev/null 2>&1";
}

// before runs untimed ahead of each timed run. Exit 1 passes silently like 0; any other code draws
// a warning but is still timed. The sorted times give the middle one, index 3 of 7, or the upper
// of the two middle ones for an even count. RunTable is only reached with runs above zero, so t is
// never empty.
double Median(const std::string& cmd, int runs, const std::string& before = "") {
    std::vector<double> t;
    for (int i = 0; i < runs; i++) {
        if (!before.empty()) Sh(before);
        auto a = std::chrono::steady_clock::now();
        int rc = Sh(cmd);
        auto b = std::chrono::steady_clock::now();
        if (rc != 0 && rc != 1) fprintf(stderr, "warning: exit %d from %s\n", rc, cmd.c_str());
        t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Wall time in seconds, the peak resident size as wait4 reports it (kilobytes on Linux), and the
// exit code, or -1 when the program did not exit normally.
struct Measure {
    double seconds = 0;
    long peakKib = 0;
    int rc = -1;
};

// One run of a shell command line that ends in exec, with the program's own peak.
Measure RunMeasured(const std::string& cmd) {
    Measure m;
    auto a = std::chrono::steady_clock::now();
    // The shell changes into g_dir and then runs exec env. The shell's process becomes env and
    // then the program itself, so wait4's usage is the program's own peak rather than a shell's.
    // The leading VAR=value words go to env, and the shell sets up the redirections before the
    // exec.
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("cd " + Quote(g_dir) + " && exec env " + cmd).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    wait4(pid, &status, 0, &ru);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    m.peakKib = ru.ru_maxrss;
    m.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

// Text-like data: one MiB of words, repeated (a period far beyond the 8 KiB
// window, so it compresses as ordinary text does).
void WriteLarge(const std::string& path, size_t mib) {
    // Builds one block of exactly 1 MiB and writes it mib times. Each word is counted as 8
    // columns, so a line breaks after the ninth word (9 × 8 = 72 > 64).
    std::string block;
    const char* words[] = {"pretty", "good", "privacy", "for", "the", "masses", "mail", "reader", "window", "key"};
    unsigned seed = 4242;
    size_t col = 0;
    while (block.size() < (1 << 20)) {
        seed = seed * 1103515245 + 12345;
        block += words[(seed >> 16) % 10];
        col += 8;
        block += col > 64 ? "\n" : " ";
        if (col > 64) col = 0;
    }
    block.resize(1 << 20);
    FILE* f = fopen(path.c_str(), "wb");
    for (size_t i = 0; i < mib; i++) fwrite(block.data(), 1, block.size(), f);
    fclose(f);
}

// Adds up the byte counts fprintf returns and stops once the sum reaches bytes, so the file may
// run up to one word and a separator longer. Lines break when the real column passes 64. With a
// fixed seed, each size gives the same text every time.
void WriteText(const std::string& path, size_t bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    const char* words[] = {"pretty", "good", "privacy", "for", "the", "masses", "mail", "reader", "window", "key"};
    size_t n = 0, col = 0;
    unsigned seed = 12345;
    while (n < bytes) {
        seed = seed * 1103515245 + 12345;
        const char* w = words[(seed >> 16) % 10];
        n += fprintf(f, "%s", w);
        col += strlen(w);
        if (col > 64) { n += fprintf(f, "\n"); col = 0; }
        else { n += fprintf(f, " "); col++; }
    }
    fclose(f);
}

// 1,000 768-bit keys with self-signatures, made in this process.
bool MakeBigRing(const std::string& ringDir) {
    // Each key is generated for real and carries a self-signature of type 0x10 over its user ID.
    // Every packet is followed by a trust packet, and the first failed generation ends the work
    // with false.
    mkdir(ringDir.c_str(), 0700);
    std::vector<KeyBlock> ring;
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    for (int i = 0; i < 1000; i++) {
        RsaSecret sk;
        if (!RsaGenerate(768, 17, sk)) return false;
        PublicKey pub;
        pub.created = now;
        pub.n = sk.n;
        pub.e = sk.e;
        pub.body = PublicKeyBody(pub);
        std::string uid = "Person " + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>";
        Signature s;
        MakeSignature(sk, pub.KeyId(), 0x10, now, SignatureDigestKey(pub, uid, 0x10, now), s);
        KeyBlock k;
        k.pub = pub;
        k.packets = {MakeRingPacket(kTagPublicKey, pub.body, 1), TrustPacket(0),
                     MakeRingPacket(kTagUserId, Bytes(uid.begin(), uid.end()), 0), TrustPacket(0),
                     MakeRingPacket(kTagSignature, SignatureBody(s), 1), TrustPacket(0)};
        ring.push_back(std::move(k));
    }
    // An empty config.txt beside the ring, as main makes for the ring folder.
    FILE* f = fopen((ringDir + "/config.txt").c_str(), "wb");
    if (f) fclose(f);
    return SaveRing(ringDir + "/pubring.pgp", ring);
}

// Declared here because both are defined after main.
void RunTable(int runs);
void RunLarge(size_t mib);

}  // namespace

int main(int argc, char** argv) {
    // PGP_EXE is the default set at build time. runs defaults to 7 and the large file to 2048 MiB,
    // and 0 skips either part.
    g_pgp = argc > 1 ? argv[1] : PGP_EXE;
    int runs = argc > 2 ? atoi(argv[2]) : 7;
    size_t largeMib = argc > 3 ? static_cast<size_t>(atol(argv[3])) : 2048;
    CryptoInit();
    char tmpl[] = "/tmp/zolt-pgp-bench-XXXXXX";
    g_dir = mkdtemp(tmpl);
    g_home = g_dir + "/gnupg";
    // ring holds both key pairs; gnupg, made with mode 700, is gpg1's home.
    Sh("mkdir -m 700 gnupg ring && touch ring/config.txt");
    fprintf(stderr, "making 2048-bit keys, texts and a 1,000-key ring in %s ...\n", g_dir.c_str());
    // Alice's key takes the passphrase Pgp sets; Bob's line is written out because it needs his
    // own passphrase.
    Sh(Pgp("+bat -kg 2048 -u 'Alice Bench <alice@example.org>'"));
    Sh("PGPPATH=ring PGPPASS='bob pass' " + Quote(g_pgp) + " +bat -kg 2048 -u 'Bob Bench <bob@example.org>' >/dev/null 2>&1");
    // Each key is exported armored, public and secret, and imported into gpg1 below, so both
    // programs work with the same keys. The && chain stops at the first failure.
    Sh(Pgp("+bat -kxa alice alicepub") + " && " + Pgp("+bat -kxa alice alicesec ring/secring.pgp") + " && " +
       Pgp("+bat -kxa bob bobpub") + " && " + Pgp("+bat -kxa bob bobsec ring/secring.pgp"));
    for (const char* k : {"alicepub.asc", "alicesec.asc", "bobpub.asc", "bobsec.asc"}) Sh(Gpg(std::string("--import ") + k));
    if (runs > 0) RunTable(runs);
    if (largeMib > 0) RunLarge(largeMib);
    // Leaves the folder before removing it. Setting ZOLT_KEEP_TEMP keeps the folder for a look
    // afterwards.
    if (!getenv("ZOLT_KEEP_TEMP")) Sh("cd / && rm -rf " + Quote(g_dir));
    return 0;
}

namespace {

void RunLarge(size_t mib) {
    fprintf(stderr, "writing a %zu MiB file ...\n", mib);
    // Each side encrypts the same file as Alice to Bob and decrypts it back, and cmp checks the
    // result byte for byte. Each side's outputs are removed right after it runs, and huge.dat only
    // once both sides are done.
    WriteLarge(g_dir + "/huge.dat", mib);
    struct Side {
        const char* who;
        Measure enc, dec;
        bool same;
    } sides[2];
    sides[0].who = "companion";
    sides[0].enc = RunMeasured(Pgp("+bat +force -esa huge.dat bob -u alice -o ours.asc"));
    sides[0].dec = RunMeasured("PGPPATH=ring PGPPASS='bob pass' " + Quote(g_pgp) + " +bat +force ours.asc -o ours.back >/dev/null 2>&1");
    sides[0].same = Sh("cmp -s huge.dat ours.back") == 0;
    Sh("rm -f ours.asc ours.back");
    sides[1].who = "gpg1";
    sides[1].enc = RunMeasured(Gpg("--passphrase 'alice pass' -u alice -r bob --cipher-algo IDEA --digest-algo MD5 "
                                   "--compress-algo 1 --force-v3-sigs --disable-mdc -sea -o gpg.asc huge.dat"));
    sides[1].dec = RunMeasured(Gpg("--passphrase 'bob pass' -o gpg.back --decrypt gpg.asc"));
    sides[1].same = Sh("cmp -s huge.dat gpg.back") == 0;
    Sh("rm -f gpg.asc gpg.back huge.dat");
    printf("\n%zu MiB file, encrypt+sign+armor to a 2048-bit key, then decrypt+verify:\n", mib);
    printf("| program | encrypt MB/s | encrypt peak (MiB) | decrypt MB/s | decrypt peak (MiB) | exit codes | back byte for byte |\n"
           "|---|---|---|---|---|---|---|\n");
    // MB/s is the size in MiB divided by the seconds, and the peak is shown in MiB; for example,
    // 2048 MiB in 40 s shows 51.2.
    for (const auto& sd : sides)
        printf("| %s | %.1f | %.1f | %.1f | %.1f | %d, %d | %s |\n", sd.who, mib / sd.enc.seconds, sd.enc.peakKib / 1024.0,
               mib / sd.dec.seconds, sd.dec.peakKib / 1024.0, sd.enc.rc, sd.dec.rc, sd.same ? "yes" : "NO");
}

void RunTable(int runs) {
    // For each text size the encrypt runs come first, because both decrypt timings read ours.asc,
    // the message the companion's last encrypt run left. gpg1's gpg.asc is written but never read
    // back.
    WriteText(g_dir + "/small.txt", 10 * 1024);
    WriteText(g_dir + "/large.txt", 1024 * 1024);
    if (!MakeBigRing(g_dir + "/big")) {
        fprintf(stderr, "could not make the big ring\n");
        return;
    }
    std::string bigHome = g_dir + "/gnupg-big";
    Sh("mkdir -m 700 gnupg-big");
    // The big ring goes into a home of its own once, outside any timing.
    Sh(Gpg("--import big/pubring.pgp", bigHome));

    struct Row {
        std::string name;
        double ours, theirs;
    };
    std::vector<Row> rows;
    for (const char* size : {"small", "large"}) {
        std::string in = std::string(size) + ".txt";
        std::string label = std::string(size) == "small" ? "10 KB" : "1 MB";
        double ours = Median(Pgp("+bat +force -seat " + in + " bob -u alice -o ours.asc"), runs);
        // gpg1 with PGP 2's algorithms: IDEA, MD5, ZIP, version 3 signatures.
        double theirs = Median(Gpg("--passphrase 'alice pass' -u alice -r bob --textmode --cipher-algo IDEA "
                                   "--digest-algo MD5 --compress-algo 1 --force-v3-sigs --disable-mdc -sea -o gpg.asc " + in),
                               runs);
        rows.push_back({"encrypt+sign+armor " + label, ours, theirs});
        // Both read the companion's message.
        double ours2 = Median("PGPPATH=ring PGPPASS='bob pass' " + Quote(g_pgp) + " +bat +force ours.asc -o ours.out >/dev/null 2>&1", runs);
        double theirs2 = Median(Gpg("--passphrase 'bob pass' -o gpg.out --decrypt ours.asc"), runs);
        rows.push_back({"decrypt+verify " + label, ours2, theirs2});
    }
    // PGPPATH points at the big folder for this listing.
    double ours3 = Median(Pgp("-kv", "big"), runs);
    double theirs3 = Median(Gpg("--list-keys", bigHome), runs);
    rows.push_back({"list 1,000-key ring", ours3, theirs3});

    printf("| operation | companion (ms) | gpg1 (ms) | companion/gpg1 |\n|---|---|---|---|\n");
    // A ratio above 1 means the companion took longer; for example, 120 ms against 80 ms gives
    // 1.50.
    for (const auto& r : rows) printf("| %s | %.1f | %.1f | %.2f |\n", r.name.c_str(), r.ours, r.theirs, r.ours / r.theirs);
    printf("(median of %d runs each; both programs started anew for every run)\n", runs);
}

}  // namespace

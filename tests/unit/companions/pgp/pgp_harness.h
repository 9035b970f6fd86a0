// Runs the built pgp program in a scratch folder of its own, with its own PGPPATH,
// and keeps what it printed and returned. Fixture rings are made once per test
// program with the companion itself.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pgptest {

struct Result {
    int rc = -1;
    std::string out, err;
};

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::string MakeTempDir(const char* tag) {
    std::string t = std::string("/tmp/zolt-pgp-") + tag + "-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
}

inline int Shell(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// One scratch folder: dir/ring holds the rings and an empty config.txt.
class Scratch {
public:
    explicit Scratch(const char* tag) {
        dir = MakeTempDir(tag);
        ring = dir + "/ring";
        mkdir(ring.c_str(), 0700);
        WriteAll(ring + "/config.txt", "");
    }
    ~Scratch() {
        if (!dir.empty() && !getenv("ZOLT_KEEP_TEMP")) Shell("rm -rf " + Quote(dir));
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // env: extra "NAME=value" words; stdinText goes to the program's stdin.
    Result Pgp(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& stdinText = "") const {
        std::string cmd = "cd " + Quote(dir) + " && env -u PGPPASS PGPPATH=" + Quote(ring);
        for (const auto& e : env) cmd += " " + Quote(e);
        cmd += " " + Quote(PGP_EXE);
        for (const auto& a : args) cmd += " " + Quote(a);
        WriteAll(dir + "/.stdin", stdinText);
        cmd += " <" + Quote(dir + "/.stdin") + " >" + Quote(dir + "/.out") + " 2>" + Quote(dir + "/.err");
        Result r;
        r.rc = Shell(cmd);
        r.out = ReadAll(dir + "/.out");
        r.err = ReadAll(dir + "/.err");
        return r;
    }

    std::string dir, ring;
};

// Alice and Bob, 1024-bit keys with pass phrases, made once and copied per test.
inline const std::string& FixtureRings() {
    static std::string rings;
    if (!rings.empty()) return rings;
    static Scratch maker("fixture");
    maker.Pgp({"+batchmode", "-kg", "1024", "-u", "Alice Example <alice@example.org>"}, {"PGPPASS=alice pass"});
    maker.Pgp({"+batchmode", "-kg", "1024", "-u", "Bob Example <bob@example.org>"}, {"PGPPASS=bob pass"});
    rings = maker.ring;
    return rings;
}

inline void UseFixture(const Scratch& s) {
    Shell("cp " + Quote(FixtureRings()) + "/pubring.pgp " + Quote(FixtureRings()) + "/secring.pgp " + Quote(s.ring));
}

// The 8-digit key ID shown for the first key whose user ID contains who.
inline std::string KeyIdOf(const Scratch& s, const std::string& who) {
    Result r = s.Pgp({"-kv", who});
    size_t at = r.out.find("pub  1024/");
    return at == std::string::npos ? "" : r.out.substr(at + 10, 8);
}

}  // namespace pgptest

// pgp.exe under Wine, started through cmd.exe as ZOLT's batch files start it,
// with PGPPATH set: keys first, then messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Result of one pgp run: its exit code and everything it wrote to stdout and stderr. rc starts at
// 999, the value Start returns when no process was created, so a run that never happened cannot
// look like one of the exit codes the tests expect (0, 1, 32).
struct PgpRun {
    DWORD rc = 999;
    std::string out;
};

// Binary mode keeps the "\r\n" line ends that the expectations search for. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Binary mode writes the "\r\n" of the letter unchanged, so the decrypted files can be compared
// with the letter byte for byte.
void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class PgpUnderCmd : public ::testing::Test {
protected:
    // Each test gets its own folder under the temp path, named from the process id and tick count.
    // Inside it, the key folder gets an empty config.txt, and PGPPATH points pgp at that folder.
    // pgp.exe is expected next to the test executable.
    void SetUp() override {
        char buf[MAX_PATH];
        GetModuleFileNameA(nullptr, buf, MAX_PATH);
        exe = buf;
        // find_last_of('\\') + 1 keeps the trailing backslash, so "C:\t\run.exe" becomes
        // "C:\t\pgp.exe".
        exe = exe.substr(0, exe.find_last_of('\\') + 1) + "pgp.exe";
        GetTempPathA(MAX_PATH, buf);
        dir = std::string(buf) + "zoltpgp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
        CreateDirectoryA(dir.c_str(), nullptr);
        ring = dir + "\\keys";
        CreateDirectoryA(ring.c_str(), nullptr);
        WriteAll(ring + "\\config.txt", "");
        SetEnvironmentVariableA("PGPPATH", ring.c_str());
    }
    void TearDown() override {
        // Not from inside the folder: an interpreter cannot remove its own current folder.
        std::string cmd = "cmd.exe /c rmdir /s /q \"" + dir + "\"";
        Start(cmd, nullptr, parentOf(dir));
    }

    static std::string parentOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

    // All three standard handles go to NUL. That handle is inheritable, which is why
    // bInheritHandles is TRUE. Any output is captured only by redirection inside cmdline. The
    // process runs in cwd if given, else in dir. The result is the exit code, 999 if the process
    // could not be created, or 998 if it was still running after 60 seconds.
    DWORD Start(const std::string& cmdline, std::string* outFile, const std::string& cwd = std::string()) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, nullptr);
        si.hStdInput = si.hStdOutput = si.hStdError = nul;
        PROCESS_INFORMATION pi = {};
        std::string line = cmdline;
        DWORD rc = 999;
        // CreateProcessA may write into the command buffer, so it gets the copy in line rather
        // than cmdline.
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, (cwd.empty() ? dir : cwd).c_str(), &si, &pi)) {
            // A stuck interpreter fails the run instead of outliving the test.
            if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 998);
            GetExitCodeProcess(pi.hProcess, &rc);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        CloseHandle(nul);
        (void)outFile;
        return rc;
    }

    // args are pasted into the cmd.exe line as a batch file would hold them.
    PgpRun Pgp(const std::string& args, const char* pgppass = nullptr) {
        // A null value deletes PGPPASS, so a run without a passphrase never inherits the one set
        // for the previous run.
        SetEnvironmentVariableA("PGPPASS", pgppass);
        // A fresh output file per run: nothing left from an earlier run can be read back.
        std::string out = dir + "\\pgpout" + std::to_string(++runs) + ".txt";
        PgpRun r;
        // /s makes cmd strip only the outermost quotes, leaving the quoted exe path, args and
        // redirections intact. For example, args "-kv" gives cmd.exe /s /c ""C:\t\pgp.exe" -kv >
        // "...\pgpout1.txt" 2>&1", and 2>&1 puts stderr into the same file.
        r.rc = Start("cmd.exe /s /c \"\"" + exe + "\" " + args + " > \"" + out + "\" 2>&1\"", nullptr);
        r.out = ReadAll(out);
        return r;
    }

    // The key id is the 8 characters after "pub  1024/", which is 10 characters long. If who is
    // not listed, the expectation fails and the result is "".
    std::string KeyId(const std::string& who) {
        PgpRun r = Pgp("-kv " + who);
        size_t at = r.out.find("pub  1024/");
        EXPECT_NE(at, std::string::npos) << r.rc << ": " << r.out;
        return at == std::string::npos ? "" : r.out.substr(at + 10, 8);
    }

    // Generates 1024-bit keys for Alice and then Bob in batch mode, with the passphrase passed
    // through PGPPASS. The ASSERTs only leave this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void MakeKeys() {
        PgpRun a = Pgp("+batchmode -kg 1024 -u \"Alice <alice@example.org>\"", "alice pass");
        ASSERT_EQ(a.rc, 0u) << a.out;
        EXPECT_NE(a.out.find("\r\n\007Key generation completed.\r\n"), std::string::npos) << a.out;
        PgpRun b = Pgp("+batchmode -kg 1024 -u \"Bob <bob@example.org>\"", "bob pass");
        ASSERT_EQ(b.rc, 0u) << b.out;
    }

    std::string exe, dir, ring;
    int runs = 0;
};

TEST_F(PgpUnderCmd, KeyCommandsWithDosLineEnds) {
    ASSERT_NO_FATAL_FAILURE(MakeKeys());
    std::string alice = KeyId("alice"), bob = KeyId("bob");
    ASSERT_EQ(alice.size(), 8u);

    PgpRun v = Pgp("-kv");
    EXPECT_EQ(v.rc, 0u);
    // The listing is expected to name the ring file under PGPPATH and to show Bob's key directly
    // under the header, with Alice's after Bob's user id.
    EXPECT_NE(v.out.find("\r\nKey ring: '" + ring + "\\pubring.pgp'\r\nType Bits/KeyID    Date       User ID\r\npub  1024/" + bob + " "),
              std::string::npos) << v.out;
    EXPECT_NE(v.out.find(" Bob <bob@example.org>\r\npub  1024/" + alice + " "), std::string::npos);
    EXPECT_NE(v.out.find("\r\n2 matching keys found.\r\n"), std::string::npos);

    // The path is relative to dir, the working directory. Given the secret ring file, pgp lists
    // its sec entries, and exit code 1 is what this run is expected to give.
    PgpRun sec = Pgp("+batchmode keys\\secring.pgp");
    EXPECT_EQ(sec.rc, 1u);
    EXPECT_NE(sec.out.find("\r\nsec  1024/" + bob + " "), std::string::npos) << sec.out;
    EXPECT_NE(sec.out.find("\r\nsec  1024/" + alice + " "), std::string::npos);

    PgpRun c = Pgp("-kvc alice");
    EXPECT_NE(c.out.find("Alice <alice@example.org>\r\n            Key fingerprint = "), std::string::npos) << c.out;

    PgpRun x = Pgp("+batchmode -kxa bob bobkey.txt");
    EXPECT_EQ(x.rc, 0u) << x.out;
    EXPECT_TRUE(Exists(dir + "\\bobkey.asc"));  // DOS names lose their extension
    std::string other = dir + "\\other";
    CreateDirectoryA(other.c_str(), nullptr);
    WriteAll(other + "\\config.txt", "");
    // Bob's exported key goes into an empty second ring, reached by switching PGPPATH. PGPPATH is
    // then set back so the later commands use the first ring again.
    SetEnvironmentVariableA("PGPPATH", other.c_str());
    PgpRun a = Pgp("+batchmode -ka bobkey.asc");
    EXPECT_EQ(a.rc, 0u) << a.out;
    EXPECT_NE(Pgp("-kv").out.find("pub  1024/" + bob), std::string::npos);
    SetEnvironmentVariableA("PGPPATH", ring.c_str());

    // Alice signs Bob's key. -kvv must then show her sig line, and -kc must show it as checked
    // ("sig!").
    PgpRun k = Pgp("+batchmode -ks bob -u alice", "alice pass");
    EXPECT_EQ(k.rc, 0u) << k.out;
    EXPECT_NE(Pgp("-kvv bob").out.find("\r\nsig       " + alice + "             Alice <alice@example.org>\r\n"), std::string::npos);
    EXPECT_NE(Pgp("-kc bob").out.find("\r\nsig!      " + alice + " "), std::string::npos);

    // +force removes Bob's key without asking, which leaves only Alice's.
    PgpRun r = Pgp("+batchmode +force -kr bob");
    EXPECT_EQ(r.rc, 0u) << r.out;
    EXPECT_NE(Pgp("-kv").out.find("\r\n1 matching key found.\r\n"), std::string::npos);
}

TEST_F(PgpUnderCmd, MessagesRoundTripThroughCmd) {
    ASSERT_NO_FATAL_FAILURE(MakeKeys());
    std::string alice = KeyId("alice");
    // The lines beginning "--" and "From" are the ones a clear signature has to escape with "- ",
    // as the note.asc check below shows.
    const std::string letter = "Dear Bob,\r\n-- a dash line\r\nFrom Alice\r\n";
    WriteAll(dir + "\\letter.txt", letter);
    PgpRun e = Pgp("+bat -weats -u0x" + alice + " letter.txt alice bob", "alice pass");
    ASSERT_EQ(e.rc, 0u) << e.out;
    EXPECT_NE(e.out.find("\r\nTransport armor file: letter.asc\r\n"), std::string::npos) << e.out;
    // -w removes the plaintext once letter.asc is written.
    EXPECT_FALSE(Exists(dir + "\\letter.txt"));

    PgpRun d = Pgp("+bat letter.asc", "bob pass");
    EXPECT_EQ(d.rc, 0u) << d.out;
    EXPECT_NE(d.out.find("\r\nGood signature from user \"Alice <alice@example.org>\".\r\n"), std::string::npos) << d.out;
    // With no -o, the decrypted text lands in "letter", without an extension.
    EXPECT_EQ(ReadAll(dir + "\\letter"), letter);

    PgpRun v = Pgp("+ve=2 +bat letter.asc -o out.txt", "bob pass");
    EXPECT_EQ(v.rc, 0u) << v.out;
    EXPECT_NE(v.out.find("Original plaintext file name was: 'letter.txt'\r\n"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("exitPGP: exitcode = 0\r\n"), std::string::npos);
    EXPECT_EQ(ReadAll(dir + "\\out.txt"), letter);

    WriteAll(dir + "\\note.txt", letter);
    PgpRun s = Pgp("+bat -sta note.txt -u alice", "alice pass");
    EXPECT_EQ(s.rc, 0u) << s.out;
    std::string clear = ReadAll(dir + "\\note.asc");
    // rfind(prefix, 0) == 0 holds only when the file starts with that prefix.
    EXPECT_EQ(clear.rfind("-----BEGIN PGP SIGNED MESSAGE-----\r\n\r\nDear Bob,\r\n- -- a dash line\r\n- From Alice\r\n\r\n-----BEGIN PGP SIGNATURE-----\r\n", 0), 0u) << clear;
    EXPECT_NE(Pgp("+bat +force note.asc -o note.chk").out.find("Good signature from user"), std::string::npos);

    WriteAll(dir + "\\conv.txt", letter);
    PgpRun c = Pgp("+bat -ca -z\"secret words\" conv.txt");
    EXPECT_EQ(c.rc, 0u) << c.out;
    PgpRun cd = Pgp("+bat conv.asc -o conv.out -z\"secret words\"");
    EXPECT_EQ(cd.rc, 1u) << cd.out;  // batch mode, no signature
    EXPECT_EQ(ReadAll(dir + "\\conv.out"), letter);
    PgpRun wrong = Pgp("+bat +force conv.asc -o conv.bad -z\"other words\"");
    // A wrong conventional passphrase gives exit code 32 and writes no output file.
    EXPECT_EQ(wrong.rc, 32u);
    EXPECT_FALSE(Exists(dir + "\\conv.bad"));
}

}  // namespace

// The Windows gpg driven the way ZOLT will drive it: argument vectors from
// GnupgArguments made into one command line for CreateProcessW, the passphrase on
// a pipe, the status lines read back with ParseGnupgStatus. Names, files and
// passphrases carry what breaks command lines (quotes, "&", "%", "^", "!", "*",
// letters outside ASCII) and must reach gpg whole.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pgp/gnupg_rules.h"

namespace {

// The conversion runs twice: the first call, with length -1, returns the size including the
// terminating null, and the second call fills the buffer. resize(n - 1) then drops that null, so
// "" gives n = 1 and an empty result.
std::wstring Wide(const std::string &utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
    out.resize(n - 1);
    return out;
}

// The file is opened sharing both read and write, so it can be read while a child that has just
// ended may still hold it. A missing file returns "", and otherwise it reads 4096-byte chunks
// until ReadFile returns zero bytes.
std::string ReadAll(const std::string &path)
{
    std::string text;
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

void WriteAll(const std::string &path, const std::string &data)
{
    // CREATE_ALWAYS creates the file or truncates an old one, and the bytes are written as given,
    // with no line-ending conversion.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(file);
}

// Every "\r" is removed, so the comparisons ignore whether lines end in "\r\n" or "\n".
std::string WithoutCr(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Start terminates a program that is still running after its 60-second wait with this code, and
// Gpg checks for it to decide on one retry.
constexpr DWORD TimedOut = 998;

struct GpgRun {
    // The code stays 999 when CreateProcessW fails, because Start returns its own initial 999
    // unchanged.
    DWORD exitCode = 999;
    std::string status, messages;
    // status holds what gpg wrote to standard output, where statusFd 1 sends the status lines.
    // messages holds standard error.
    GnupgOutcome outcome;
    GnupgProblem problem = GnupgProblem::Failed;
};

class GnupgUnderWine : public ::testing::Test {
protected:
    // Both are shared by every test in the suite and are set once in SetUpTestSuite.
    static std::string bin, home;

    // One home for the whole suite: key generation costs seconds under Wine.
    static void SetUpTestSuite()
    {
        bin = ZOLT_GNUPG_BIN;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Each UTF-16 unit of a path below MAX_PATH takes at most three UTF-8 bytes, so MAX_PATH *
        // 3 bytes is enough for the conversion.
        char narrow[MAX_PATH * 3];
        WideCharToMultiByte(CP_UTF8, 0, temp, -1, narrow, sizeof narrow, nullptr, nullptr);
        // The home folder name holds spaces and "&", so every gpg and gpgconf command line carries
        // an argument that needs quoting. The process ID keeps runs of separate test processes
        // apart.
        home = std::string(narrow) + "zolt gnupg & co " + std::to_string(GetCurrentProcessId());
        CreateDirectoryW(Wide(home).c_str(), nullptr);
        // Nothing kept between runs, so that a wrong passphrase is always asked for.
        WriteAll(home + "\\gpg-agent.conf", "default-cache-ttl 0\nmax-cache-ttl 0\n");
        // Started by gpg, the agent would inherit gpg's handles: it comes first,
        // with none of ours.
        Start(bin + "\\gpgconf.exe", {"--homedir", home, "--launch", "gpg-agent"}, nullptr, nullptr, nullptr);
    }

    static void TearDownTestSuite()
    {
        // The agent is stopped first, then the whole home folder is deleted.
        Start(bin + "\\gpgconf.exe", {"--homedir", home, "--kill", "gpg-agent"}, nullptr, nullptr, nullptr);
        SHFILEOPSTRUCTW op = {};
        // pFrom is a list that ends with two nulls: the wstring's own terminator plus the appended
        // L'\0'.
        std::wstring from = Wide(home) + L'\0';
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // FOF_NO_UI deletes without confirmation or progress windows.
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
    }

    // Runs a program with the arguments as one command line; the passphrase, when
    // given, is the one line on its standard input.
    static DWORD Start(const std::string &program, const std::vector<std::string> &args, const char *passphrase,
                       std::string *out, std::string *err)
    {
        // bInheritHandle TRUE makes NUL, the output files and the pipe's read end inheritable, and
        // CreateProcessW passes them on because of its TRUE inherit argument.
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, nullptr);
        // Files of their own for each run: under Wine a program's handles may still
        // be open for a moment after it has ended.
        static int runs = 0;
        std::string run = home + "\\run" + std::to_string(++runs);
        std::string outPath = run + ".out", errPath = run + ".err";
        auto file = [&](const std::string &path) {
            return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        };
        // A stream the caller does not want goes to NUL.
        HANDLE outFile = out ? file(outPath) : nul, errFile = err ? file(errPath) : nul;
        // Without a passphrase, standard input is NUL, so a child that reads input sees its end at
        // once.
        HANDLE readEnd = nul, writeEnd = nullptr;
        if (passphrase) {
            // The whole line is written and the write end closed before the child starts, so the
            // child reads the passphrase line and then end of input.
            CreatePipe(&readEnd, &writeEnd, &sa, 0);
            SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
            std::string line = std::string(passphrase) + "\n";
            DWORD written = 0;
            WriteFile(writeEnd, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(writeEnd);
        }
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = readEnd;
        si.hStdOutput = outFile;
        si.hStdError = errFile;
        // CreateProcessW needs a writable command-line buffer, hence &line[0]. WindowsCommandLine
        // turns the vector into one quoted line.
        std::wstring line = Wide(WindowsCommandLine(program, args));
        PROCESS_INFORMATION pi = {};
        DWORD rc = 999;
        if (CreateProcessW(Wide(program).c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &si, &pi)) {
            // A program still running after 60 seconds is killed with TimedOut, so
            // GetExitCodeProcess reports that code.
            if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, TimedOut);
            GetExitCodeProcess(pi.hProcess, &rc);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        // The parent's handles are closed before the files are read back, once the child has
        // ended.
        if (passphrase)
            CloseHandle(readEnd);
        if (out)
            CloseHandle(outFile);
        if (err)
            CloseHandle(errFile);
        CloseHandle(nul);
        if (out)
            *out = ReadAll(outPath);
        if (err)
            *err = ReadAll(errPath);
        return rc;
    }

    // Every call uses the suite's home and reads status lines from standard output. The passphrase
    // descriptor is 0 (standard input) only when a passphrase is given, and -1 otherwise. The
    // result is classified by ParseGnupgStatus, then by ProblemOf with the exit code.
    static GpgRun Gpg(GnupgRequest request, const char *passphrase = nullptr)
    {
        request.homeDir = home;
        request.statusFd = 1;
        request.passphraseFd = passphrase ? 0 : -1;
        GpgRun run;
        run.exitCode = Start(bin + "\\gpg.exe", GnupgArguments(request), passphrase, &run.status, &run.messages);
        // Only one retry is made. A second timeout is returned as it is and shows up as a problem.
        if (run.exitCode == TimedOut) {
            // Under Wine gpg and its agent now and then wait for each other for
            // ever: the agent is started anew and gpg run once more.
            printf("gpg had not ended after a minute; its agent is restarted and gpg run again\n");
            Start(bin + "\\gpgconf.exe", {"--homedir", home, "--kill", "gpg-agent"}, nullptr, nullptr, nullptr);
            Start(bin + "\\gpgconf.exe", {"--homedir", home, "--launch", "gpg-agent"}, nullptr, nullptr, nullptr);
            run.exitCode = Start(bin + "\\gpg.exe", GnupgArguments(request), passphrase, &run.status, &run.messages);
        }
        run.outcome = ParseGnupgStatus(run.status);
        run.problem = ProblemOf(run.outcome, static_cast<int>(run.exitCode));
        return run;
    }
};

// The static members are defined here and filled by SetUpTestSuite.
std::string GnupgUnderWine::bin, GnupgUnderWine::home;

const std::string Name = "Tom & \"Jerry\" 100% ^!* Ünï <tj@example.org>";
// It includes %PATH%, which would be replaced if any interpreter expanded the line, and quotes and
// "&", which would split it.
const char *const Passphrase = "pass \"quoted\" & %PATH% ^!";

}  // namespace

// gpg is identified from its --version text, standard error first. The pgp.exe beside this test
// executable, found by keeping its path up to and including the last backslash, must be told apart
// as Pgp2.
TEST_F(GnupgUnderWine, VersionTellsGpgFromTheCompanion)
{
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Wide(bin + "\\gpg.exe").c_str()))
        << bin << ": scripts/build.sh gnupg builds it";
    std::string out, err;
    Start(bin + "\\gpg.exe", {"--version"}, nullptr, &out, &err);
    PgpProgramIdentity gpg = IdentifyPgpProgram(err + out);
    EXPECT_EQ(PgpProgramKind::Gnupg, gpg.kind) << err << out;
    EXPECT_TRUE(gpg.usable);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string companion = std::string(self).substr(0, std::string(self).find_last_of('\\') + 1) + "pgp.exe";
    Start(companion, {"--version"}, nullptr, &out, &err);
    EXPECT_EQ(PgpProgramKind::Pgp2, IdentifyPgpProgram(out + err).kind) << out << err;
}

// One round trip with one key, each step needing the one before: generate, list by name, encrypt
// and sign, decrypt with a wrong then the right passphrase, symmetric encryption, export and
// delete.
TEST_F(GnupgUnderWine, NamesFilesAndPassphrasesReachGpgWhole)
{
    GnupgRequest generate;
    generate.operation = GnupgOperation::GenerateKey;
    generate.key = Name;
    GpgRun made = Gpg(generate, Passphrase);
    ASSERT_EQ(GnupgProblem::None, made.problem) << made.status << made.messages;
    // keyCreated must be 40 characters and is later matched against the listed key's fingerprint.
    ASSERT_EQ(40u, made.outcome.keyCreated.size());

    // The user ID arrived as one argument, and is found by itself.
    GnupgRequest list;
    list.operation = GnupgOperation::ListSecretKeys;
    list.key = Name;
    GpgRun listed = Gpg(list);
    ASSERT_EQ(0u, listed.exitCode) << listed.messages;
    std::vector<GnupgKey> keys = ParseGnupgKeyListing(listed.status);
    // Exactly one key found by the full name shows that the name reached gpg as a single argument.
    ASSERT_EQ(1u, keys.size()) << listed.status;
    EXPECT_EQ(Name, PrimaryUserIdOf(keys[0]));
    EXPECT_EQ(made.outcome.keyCreated, keys[0].primary.fingerprint);
    EXPECT_TRUE(keys[0].canEncrypt && keys[0].canSign);
    ASSERT_EQ(1u, GnupgSecretEntries(keys).size());

    const std::string letter = "Dear Jerry,\r\n\r\n100% of the \"cheese\" & more.\r\n";
    const std::string plain = home + "\\Tom & Jerry 100% ^!.txt", sealed = home + "\\Tom & Jerry 100% ^!.asc";
    WriteAll(plain, letter);
    GnupgRequest encrypt;
    encrypt.operation = GnupgOperation::Encrypt;
    encrypt.input = plain;
    encrypt.output = sealed;
    encrypt.recipients = {Name};
    encrypt.sign = true;
    encrypt.signer = Name;
    encrypt.eyesOnly = true;
    GpgRun encrypted = Gpg(encrypt, Passphrase);
    ASSERT_EQ(GnupgProblem::None, encrypted.problem) << encrypted.status << encrypted.messages;
    EXPECT_TRUE(encrypted.outcome.signatureMade && encrypted.outcome.encryptionDone);

    GnupgRequest decrypt;
    decrypt.operation = GnupgOperation::Decrypt;
    decrypt.input = sealed;
    decrypt.output = home + "\\back & forth.txt";
    // The passphrase without its last " ^!" must be refused. Because the agent caches nothing, the
    // right one from the encryption run cannot carry over.
    EXPECT_EQ(GnupgProblem::BadPassphrase, Gpg(decrypt, "pass \"quoted\" & %PATH%").problem);
    GpgRun opened = Gpg(decrypt, Passphrase);
    ASSERT_EQ(GnupgProblem::None, opened.problem) << opened.status << opened.messages;
    EXPECT_TRUE(opened.outcome.decryptionOkay);
    EXPECT_TRUE(opened.outcome.eyesOnly);
    ASSERT_EQ(1u, opened.outcome.signatures.size());
    EXPECT_EQ(SignatureState::Good, opened.outcome.signatures[0].state);
    EXPECT_EQ(Name, opened.outcome.signatures[0].userId);
    EXPECT_EQ(keys[0].primary.keyId, opened.outcome.signatures[0].keyId);
    // The decrypted text is compared without carriage returns, since its line ends may differ from
    // the letter's.
    EXPECT_EQ(WithoutCr(letter), WithoutCr(ReadAll(decrypt.output)));

    GnupgRequest symmetric;
    symmetric.operation = GnupgOperation::Symmetric;
    symmetric.input = plain;
    symmetric.output = home + "\\only a passphrase.asc";
    ASSERT_EQ(GnupgProblem::None, Gpg(symmetric, Passphrase).problem);
    decrypt.input = symmetric.output;
    decrypt.output = home + "\\only a passphrase.txt";
    GpgRun unlocked = Gpg(decrypt, Passphrase);
    EXPECT_EQ(GnupgProblem::None, unlocked.problem) << unlocked.status;
    EXPECT_TRUE(unlocked.outcome.symmetric && unlocked.outcome.decryptionOkay);
    EXPECT_EQ(WithoutCr(letter), WithoutCr(ReadAll(decrypt.output)));

    GnupgRequest exportKey;
    exportKey.operation = GnupgOperation::ExportKey;
    exportKey.key = Name;
    exportKey.output = home + "\\Tom & Jerry's key.asc";
    ASSERT_EQ(0u, Gpg(exportKey).exitCode);
    // find returning 0 means the armor header is the very first bytes of the exported file.
    EXPECT_EQ(0u, ReadAll(exportKey.output).find("-----BEGIN PGP PUBLIC KEY BLOCK-----"));

    GnupgRequest remove;
    remove.operation = GnupgOperation::DeleteKey;
    remove.withSecretKey = true;
    // The key is deleted by fingerprint along with its secret part. A listing with no key filter
    // then comes back empty.
    remove.key = keys[0].primary.fingerprint;
    GpgRun removed = Gpg(remove);
    EXPECT_EQ(GnupgProblem::None, removed.problem) << removed.status << removed.messages;
    list.operation = GnupgOperation::ListKeys;
    list.key.clear();
    EXPECT_TRUE(ParseGnupgKeyListing(Gpg(list).status).empty());
}

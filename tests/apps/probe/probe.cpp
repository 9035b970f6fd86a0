// probe.exe: stands in for PGP where a test wants to see what PGP would receive.
// It writes PGPPASS and its arguments to the file named by ZOLT_PROBE_RECORD
// (default probe.txt in the current folder), one per line:
//     PGPPASS=<value> | PGPPASS unset
//     arg1=<first argument> ...
// then prints the file named by ZOLT_PROBE_STDOUT (if any) to its standard output,
// waits for the file named by ZOLT_PROBE_WAITFOR to appear (bounded), and exits
// with ZOLT_PROBE_EXIT (default 0).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *recordPath = getenv("ZOLT_PROBE_RECORD");
    if (FILE *record = fopen(recordPath ? recordPath : "probe.txt", "wb")) {
        const char *pass = getenv("PGPPASS");
        if (pass)
            fprintf(record, "PGPPASS=%s\n", pass);
        else
            fprintf(record, "PGPPASS unset\n");
        for (int i = 1; i < argc; ++i)
            fprintf(record, "arg%d=%s\n", i, argv[i]);
        fclose(record);
    }
    _setmode(_fileno(stdout), _O_BINARY);  // the bytes as given, no CR added
    if (const char *stdoutPath = getenv("ZOLT_PROBE_STDOUT")) {
        if (FILE *in = fopen(stdoutPath, "rb")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
                fwrite(buffer, 1, n, stdout);
            fclose(in);
        }
    }
    fflush(stdout);
    if (const char *waitFor = getenv("ZOLT_PROBE_WAITFOR")) {
        for (int i = 0; i < 3000 && GetFileAttributesA(waitFor) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(10);
    }
    const char *exitCode = getenv("ZOLT_PROBE_EXIT");
    return exitCode ? atoi(exitCode) : 0;
}

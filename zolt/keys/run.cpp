// PGP run with its report: the report window's Scan and Request follow up a
// signature whose key is missing.
#include "keys/keys.h"

namespace {
const ReportActions kMissingKeyActions = {LookForMissingKey, RequestMissingKey};
}

int ShowReportWindow(HWND owner)
{
    return ShowReportWindowWith(owner, &kMissingKeyActions);
}

int RunPgp(const char *argumentText, const char *passphrase, HWND owner, RunType runType,
           const char *conventionalPassphrase)
{
    PgpRunEnd end = RunPgpProgram(argumentText, passphrase, owner, runType, conventionalPassphrase);
    if (end.report)
        ShowReportWindow(owner);
    return end.result;
}

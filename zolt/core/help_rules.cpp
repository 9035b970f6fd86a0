/*
 * Maps help contexts and the platform's HELP_ request numbers to pages of zolt.chm and to viewer
 * actions, and builds the viewer address, the window caption and the box texts, all without a
 * window. PlanHelpRequest is the entry point: a Context request looks its number up in
 * kContextPages through PageOfHelpContext, and each other kind maps to a fixed page or to none.
 * Every page pointer returned points into these static tables, so it stays valid while the program
 * runs.
 */
#include "core/help_rules.h"

#include <cstring>

namespace {

// Shown for contents and index requests, and by RequestHelp in place of a context that has no
// page.
const HelpPage kContents = {"welcome.htm", "ZOLT at a glance"};
const HelpPage kUsingHelp = {"usinghelp.htm", "Using this help"};

// The contexts the windows name: the operation modes, the editor window's
// statuses, and each dialog's Help button. 0 is the main window before any
// operation, 2 after one.
const struct {
    int context;
    HelpPage page;
} kContextPages[] = {
    {0, {"mainwindow.htm", "The main window"}},
    {2, {"mainwindow.htm", "The main window"}},
    {4, {"testsig.htm", "Test Sig"}},
    {5, {"keyserver.htm", "Keyserver and key requests"}},
    {7, {"editor.htm", "The editor window"}},
    {9, {"encrypt.htm", "Encrypt"}},
    {10, {"decrypt.htm", "Decrypt"}},
    {11, {"sign.htm", "Sign"}},
    {12, {"readreply.htm", "Read and Reply"}},
    {13, {"newmessage.htm", "New Message"}},
    {14, {"getkey.htm", "Get Key"}},
    {15, {"programs.htm", "The Programs menu"}},
    {16, {"setup.htm", "Setup"}},
    {17, {"keylist.htm", "The key list"}},
    {19, {"browse.htm", "Browse Only"}},
    {21, {"certify.htm", "Certify Key"}},
    {25, {"keyman.htm", "Key Management"}},
    {27, {"memorize.htm", "Memorize: conventions by window class"}},
    {28, {"keystrokes.htm", "Select Keystrokes: how text is taken and put back"}},
    {29, {"conventional.htm", "Conventional encryption"}},
    {31, {"zones.htm", "The drop zones"}},
    {35, {"snapshot.htm", "Snap Setup"}},
};

}  // namespace

// A linear search of kContextPages; a context not listed, such as 3, gives nullptr.
const HelpPage *PageOfHelpContext(int context)
{
    for (const auto &entry : kContextPages)
        if (entry.context == context)
            return &entry.page;
    return nullptr;
}

const int *HelpContextsWithPages()
{
    // One slot past the table holds the -1 end mark, and the array is refilled on each call; the
    // order is the table's own, so new entries must keep the table increasing.
    static int contexts[sizeof kContextPages / sizeof kContextPages[0] + 1];
    size_t count = 0;
    for (const auto &entry : kContextPages)
        contexts[count++] = entry.context;
    contexts[count] = -1;
    return contexts;
}

HelpPlan PlanHelpRequest(unsigned kind, uintptr_t number, const char *macro)
{
    switch (kind) {
    case HelpRequestKind::Context: {
        int context = (int)number;
        const HelpPage *page = PageOfHelpContext(context);
        // Context 3 gives NoPage with 3 kept, which RequestHelp reports in a box before showing
        // the contents.
        if (!page)
            return {HelpAction::NoPage, nullptr, context};
        return {HelpAction::ShowTopic, page, context};
    }
    case HelpRequestKind::Contents:
        // The index request shares this number, so it opens the contents tree as well.
        return {HelpAction::ShowContents, &kContents, 0};
    case HelpRequestKind::HelpOnHelp:
        return {HelpAction::ShowTopic, &kUsingHelp, 0};
    case HelpRequestKind::Command:
        // The keyword search is the one command the windows send.
        if (macro && std::strcmp(macro, "Search()") == 0)
            return {HelpAction::ShowIndex, &kContents, 0};
        return {HelpAction::Nothing, nullptr, 0};
    case HelpRequestKind::Quit:
        // The main window sends Quit as it is destroyed.
        return {HelpAction::CloseAll, nullptr, 0};
    default:
        return {HelpAction::Nothing, nullptr, 0};
    }
}

std::string HelpViewerAddress(const std::string &helpFile, const HelpPage &page)
{
    // C:\ZOLT\zolt.chm and decrypt.htm give C:\ZOLT\zolt.chm::/decrypt.htm>main.
    return helpFile + "::/" + page.file + ">main";
}

std::string HelpWindowCaption(const HelpPage &page)
{
    return std::string("ZOLT Help - ") + page.title;
}

std::string HelpFileMissingText(const std::string &folder)
{
    return "Help cannot be shown: the help file zolt.chm is not in ZOLT's folder (" + folder +
           ").\n\nInstall ZOLT again, or copy zolt.chm beside zolt.exe.";
}

std::string HelpViewerMissingText(const char *viewerLibrary)
{
    return std::string("Help cannot be shown: the HTML Help viewer (") + viewerLibrary +
           ") is not installed on this system.";
}

std::string HelpWindowFailedText(const HelpPage &page, const std::string &helpFile)
{
    return std::string("The help viewer could not open the page \"") + page.title + "\" (" + page.file + ") of " +
           helpFile + ".";
}

std::string HelpNoPageText(int context)
{
    return "The help file has no page for this window (help context " + std::to_string(context) +
           "). The contents are shown instead.";
}

// What a help request shows, without a window: the page of zolt.chm that belongs
// to each help context the program names, what the help viewer is asked for each
// kind of request, and the texts of the boxes shown when help cannot be given.
#pragma once
#include <cstdint>
#include <string>

// A page of the help file and its title (the page's own <title>).
struct HelpPage {
    const char *file;
    const char *title;
};

// The page for a help context, or nullptr when the help file has none for it.
const HelpPage *PageOfHelpContext(int context);
// Every context number that has a page, in increasing order; ends at -1.
const int *HelpContextsWithPages();

// The request numbers the callers pass (the platform's HELP_ values).
namespace HelpRequestKind {
constexpr unsigned Context = 0x0001;
constexpr unsigned Quit = 0x0002;
constexpr unsigned Contents = 0x0003;   // also the index request: the same number
constexpr unsigned HelpOnHelp = 0x0004;
constexpr unsigned Command = 0x0102;
}  // namespace HelpRequestKind

enum class HelpAction {
    Nothing,        // a request the help file has no answer for
    ShowTopic,      // the page, the contents tree beside it
    ShowContents,   // the first page, the contents tree beside it
    ShowIndex,      // the first page, the keyword index beside it
    CloseAll,       // the program ends: its help windows go too
    NoPage,         // a context without a page: say so
};

struct HelpPlan {
    HelpAction action;
    const HelpPage *page;   // the page to show (nullptr for Nothing and CloseAll)
    int context;            // the context asked for (Context requests)
};

// `number` is the context of a Context request; `macro` the text of a Command
// request ("Search()" asks for the keyword index), else ignored.
HelpPlan PlanHelpRequest(unsigned kind, uintptr_t number, const char *macro);

// What the viewer is given: "<file>::/<page>>main", the window type every page
// shares so that one help window serves all requests.
std::string HelpViewerAddress(const std::string &helpFile, const HelpPage &page);
// The caption the help window gets: it names the page asked for also where the
// viewer cannot draw pages (Wine without its HTML engine).
std::string HelpWindowCaption(const HelpPage &page);

// The boxes. `folder` is where zolt.chm was looked for.
std::string HelpFileMissingText(const std::string &folder);
std::string HelpViewerMissingText(const char *viewerLibrary);
std::string HelpWindowFailedText(const HelpPage &page, const std::string &helpFile);
std::string HelpNoPageText(int context);

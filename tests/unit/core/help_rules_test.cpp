// The help requests' rules against the help sources: each context the program
// names (in its mode tables and as literal numbers in its sources) has a page
// that exists, carries the title the help window shows and is compiled into the
// file; no page is mapped for a context nobody asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/help_rules.h"
#include "core/mainwnd_rules.h"
#include "shell/pointing_rules.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSources = ZOLT_SOURCE_DIR;

std::string FileText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The contexts the program asks for: those its mode tables set, and every number
// its sources pass for HELP_CONTEXT or store as the help context.
std::set<int> ContextsTheProgramNames()
{
    std::set<int> contexts;
    for (int mode = ModeIdle; mode <= ModeTestSignature; ++mode) {
        if (const ModeLook *look = LookOfMode(mode))
            contexts.insert(look->helpContext);
        contexts.insert(StartOfMode(mode).helpContext);
    }
    contexts.erase(-1);
    for (const auto &entry : fs::recursive_directory_iterator(kSources / "zolt")) {
        if (entry.path().extension() != ".cpp")
            continue;
        std::string text = FileText(entry.path());
        for (const char *before : {"HELP_CONTEXT,", "HelpContext =", "SetHelpContext("}) {
            for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
                size_t digits = text.find_first_not_of(' ', at + std::strlen(before));
                if (digits < text.size() && std::isdigit((unsigned char)text[digits]))
                    contexts.insert(std::atoi(text.c_str() + digits));
            }
        }
    }
    return contexts;
}

// The lines of one section of the help project.
std::vector<std::string> ProjectSection(const std::string &name)
{
    std::istringstream project(FileText(kSources / "help" / "zolt.hhp"));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(project, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
            inside = line == "[" + name + "]";
        else if (inside && !line.empty())
            lines.push_back(line);
    }
    return lines;
}

void ExpectPageInHelpFile(const HelpPage &page)
{
    SCOPED_TRACE(page.file);
    fs::path path = kSources / "help" / page.file;
    ASSERT_TRUE(fs::exists(path));
    std::string text = FileText(path);
    size_t open = text.find("<title>"), close = text.find("</title>");
    ASSERT_TRUE(open != std::string::npos && close > open);
    EXPECT_EQ(text.substr(open + 7, close - open - 7), page.title)
        << "the help window's caption names the page by its title";
    std::vector<std::string> files = ProjectSection("FILES");
    EXPECT_NE(std::find(files.begin(), files.end(), page.file), files.end()) << "not compiled into zolt.chm";
    std::string contents = FileText(kSources / "help" / "zolt.hhc");
    EXPECT_NE(contents.find("value=\"" + std::string(page.file) + "\""), std::string::npos)
        << "not in the contents tree";
}

} // namespace

TEST(HelpPages, EveryContextTheProgramNamesHasItsPageAndNoOtherIsMapped)
{
    std::set<int> named = ContextsTheProgramNames();
    // The scan must see the dialogs' buttons, or it proves nothing.
    for (int known : {16, 17, 25, 31})
        ASSERT_TRUE(named.count(known)) << known;
    named.insert(0);  // the main window before any operation
    for (int context : named) {
        SCOPED_TRACE(context);
        const HelpPage *page = PageOfHelpContext(context);
        ASSERT_NE(page, nullptr);
        ExpectPageInHelpFile(*page);
    }
    for (const int *c = HelpContextsWithPages(); *c != -1; ++c)
        EXPECT_TRUE(named.count(*c)) << "page mapped for context " << *c << ", which nothing asks for";
}

TEST(HelpPages, EachKindOfRequestGetsItsViewerCommandAndPage)
{
    namespace K = HelpRequestKind;
    const struct {
        unsigned kind;
        uintptr_t number;
        const char *macro;
        HelpAction action;
        const char *file;   // nullptr: no page
    } cases[] = {
        {K::Context, 16, nullptr, HelpAction::ShowTopic, "setup.htm"},
        {K::Context, 2, nullptr, HelpAction::ShowTopic, "mainwindow.htm"},
        {K::Context, 99, nullptr, HelpAction::NoPage, nullptr},
        {K::Contents, 0, nullptr, HelpAction::ShowContents, "welcome.htm"},
        {K::HelpOnHelp, 0, nullptr, HelpAction::ShowTopic, "usinghelp.htm"},
        {K::Command, 0, "Search()", HelpAction::ShowIndex, "welcome.htm"},
        {K::Command, 0, "JumpId(`zolt.hlp',`x')", HelpAction::Nothing, nullptr},
        {K::Command, 0, nullptr, HelpAction::Nothing, nullptr},
        {K::Quit, 0, nullptr, HelpAction::CloseAll, nullptr},
        {0x0105, 0, nullptr, HelpAction::Nothing, nullptr},   // a kind the windows never send
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.number);
        HelpPlan plan = PlanHelpRequest(c.kind, c.number, c.macro);
        EXPECT_EQ(plan.action, c.action);
        if (!c.file) {
            EXPECT_EQ(plan.page, nullptr);
            continue;
        }
        ASSERT_NE(plan.page, nullptr);
        EXPECT_STREQ(plan.page->file, c.file);
        ExpectPageInHelpFile(*plan.page);
    }
    EXPECT_EQ(PlanHelpRequest(K::Context, 99, nullptr).context, 99) << "the box names the context";
}

// The viewer opens a page in the window type the address names; one the project
// does not define opens an unnamed window, and the contents page is its home.
TEST(HelpPages, TheAddressNamesAWindowTypeOfTheProject)
{
    HelpPage setup = *PageOfHelpContext(16);
    std::string address = HelpViewerAddress("C:\\Program Files\\ZOLT\\zolt.chm", setup);
    EXPECT_EQ(address.find("C:\\Program Files\\ZOLT\\zolt.chm::/setup.htm"), 0u);
    size_t mark = address.rfind('>');
    ASSERT_NE(mark, std::string::npos);
    std::string type = address.substr(mark + 1);
    bool defined = false;
    for (const std::string &line : ProjectSection("WINDOWS"))
        defined = defined || line.rfind(type + "=", 0) == 0;
    EXPECT_TRUE(defined) << type;
    std::vector<std::string> options = ProjectSection("OPTIONS");
    EXPECT_NE(std::find(options.begin(), options.end(), "Default Window=" + type), options.end());
    EXPECT_NE(std::find(options.begin(), options.end(),
                        std::string("Default topic=") + PlanHelpRequest(HelpRequestKind::Contents, 0, nullptr).page->file),
              options.end());
}

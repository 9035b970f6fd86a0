// The walk of the disk search over a made-up file system, and the OK rules.
#include <gtest/gtest.h>

#include <map>

#include "setup/search_rules.h"

namespace {

// Folders by upper-case path ("C:\", "C:\BIN\"); a folder missing from the map
// cannot be read. A link's identity is the folder it leads to.
struct FakeDisk {
    std::map<std::string, std::vector<FolderEntry>> folders;
    std::map<std::string, std::string> identities;
    std::vector<std::string> entered, hits;
    int stopAfterFolders = -1;
    int stopAfterHits = -1;

    // Builds the four callbacks over this disk: list copies a folder's entries, identity maps a
    // folder through identities or returns it unchanged, and enterFolder and hit record every call
    // and return false to stop the walk.
    FolderWalk Walk()
    {
        FolderWalk w;
        w.list = [this](const std::string &folder, std::vector<FolderEntry> &entries) {
            auto it = folders.find(folder);
            if (it == folders.end())
                return false;
            entries = it->second;
            return true;
        };
        w.identity = [this](const std::string &folder) {
            auto it = identities.find(folder);
            return it == identities.end() ? folder : it->second;
        };
        w.enterFolder = [this](const std::string &folder) {
            entered.push_back(folder);
            // Exactly stopAfterFolders entries are allowed, so the next folder entered stops the
            // walk.
            return stopAfterFolders < 0 || (int)entered.size() <= stopAfterFolders;
        };
        w.hit = [this](const std::string &path) {
            hits.push_back(path);
            // The hit that brings the count to stopAfterHits is recorded and also stops the walk.
            return stopAfterHits < 0 || (int)hits.size() < stopAfterHits;
        };
        return w;
    }
};

FolderEntry Dir(const char *name, bool link = false)
{
    FolderEntry e;
    e.name = name;
    e.directory = true;
    e.link = link;
    return e;
}

FolderEntry File(const char *name)
{
    FolderEntry e;
    e.name = name;
    return e;
}

FolderEntry Label(const char *name)
{
    FolderEntry e;
    e.name = name;
    e.volumeLabel = true;
    return e;
}

} // namespace

TEST(DiskSearch, DepthFirstInListingOrderWithUpperCasePaths)
{
    FakeDisk disk;
    disk.folders["C:\\"] = {Label("PGP.EXE"), Dir("."), Dir(".."), Dir("bin"), File("pgp.exe"), Dir("Tools")};
    disk.folders["C:\\BIN\\"] = {Dir("old"), File("Pgp.Exe"), File("pgp.exe.bak"), File("xpgp.exe")};
    disk.folders["C:\\BIN\\OLD\\"] = {File("PGP.EXE"), Dir("PGP.EXE")};
    disk.folders["C:\\BIN\\OLD\\PGP.EXE\\"] = {};
    disk.folders["C:\\TOOLS\\"] = {Dir(".hidden")};
    // Volume labels, . and .., names that merely contain PGP.EXE and a folder named PGP.EXE are
    // not hits; names match regardless of case and are reported upper-cased, and subfolders are
    // walked where they are listed, so hits below bin come before C:\PGP.EXE, while .hidden never
    // shows in entered.
    EXPECT_TRUE(WalkFolderTree("c:\\", "PGP.EXE", disk.Walk()));
    EXPECT_EQ((std::vector<std::string>{"C:\\BIN\\", "C:\\BIN\\OLD\\", "C:\\BIN\\OLD\\PGP.EXE\\", "C:\\TOOLS\\"}),
              disk.entered);
    EXPECT_EQ((std::vector<std::string>{"C:\\BIN\\OLD\\PGP.EXE", "C:\\BIN\\PGP.EXE", "C:\\PGP.EXE"}), disk.hits);
}

TEST(DiskSearch, UnreadableFoldersAndMissingDrivesArePassedOver)
{
    FakeDisk disk;
    disk.folders["C:\\"] = {Dir("Locked"), Dir("open")};
    disk.folders["C:\\OPEN\\"] = {File("pgp.exe")};
    // Locked is not in the map, so listing it fails and the walk goes on to open; a drive with no
    // listing still returns true and adds no hit.
    EXPECT_TRUE(WalkFolderTree("C:\\", "PGP.EXE", disk.Walk()));
    EXPECT_EQ((std::vector<std::string>{"C:\\OPEN\\PGP.EXE"}), disk.hits);
    EXPECT_TRUE(WalkFolderTree("Q:\\", "PGP.EXE", disk.Walk()));
    EXPECT_EQ(1u, disk.hits.size());
}

TEST(DiskSearch, LinksAndLoopsAreNeverFollowed)
{
    FakeDisk disk;
    // A marked junction back to the root, and an unmarked link (as a Unix symbolic
    // link looks under Wine) that leads to a folder already on the way.
    disk.folders["C:\\"] = {Dir("Loop", true), Dir("a")};
    disk.folders["C:\\LOOP\\"] = {File("pgp.exe")};
    disk.folders["C:\\A\\"] = {Dir("up"), File("pgp.exe")};
    disk.folders["C:\\A\\UP\\"] = {Dir("a")};
    disk.identities["C:\\A\\UP\\"] = "C:\\";
    disk.folders["C:\\A\\UP\\A\\"] = {File("pgp.exe")};
    // Loop is marked as a link and is skipped; UP is unmarked, but its identity is C:\, a folder
    // already on the way down, so it is not entered either.
    EXPECT_TRUE(WalkFolderTree("C:\\", "PGP.EXE", disk.Walk()));
    EXPECT_EQ((std::vector<std::string>{"C:\\A\\PGP.EXE"}), disk.hits);
}

TEST(DiskSearch, CallbacksStopTheWalk)
{
    FakeDisk disk;
    disk.folders["C:\\"] = {Dir("a"), Dir("b"), File("pgp.exe")};
    disk.folders["C:\\A\\"] = {File("pgp.exe")};
    disk.folders["C:\\B\\"] = {File("pgp.exe")};
    disk.stopAfterFolders = 1;
    EXPECT_FALSE(WalkFolderTree("C:\\", "PGP.EXE", disk.Walk()));
    EXPECT_EQ((std::vector<std::string>{"C:\\A\\PGP.EXE"}), disk.hits);   // found so far

    FakeDisk again;
    again.folders = disk.folders;
    again.stopAfterHits = 1;
    // Stopping on the first hit also makes the walk return false.
    EXPECT_FALSE(WalkFolderTree("C:\\", "PGP.EXE", again.Walk()));
    EXPECT_EQ(1u, again.hits.size());
}

TEST(DiskSearch, DrivesAndOkRules)
{
    std::vector<std::string> roots = SearchDriveRoots();
    ASSERT_EQ(24u, roots.size());
    EXPECT_EQ("C:\\", roots.front());
    EXPECT_EQ("Z:\\", roots.back());

    struct {
        int count, selected, chosen;
    } cases[] = {
        {1, -1, 0}, {1, 0, 0}, {2, -1, -1}, {2, 1, 1}, {0, -1, -1}, {3, 5, -1},
    };
    // A single hit is chosen even without a selection; with more hits a valid selection is needed,
    // and no hits or a selection past the end give -1.
    for (const auto &c : cases)
        EXPECT_EQ(c.chosen, ChooseSearchHit(c.count, c.selected)) << c.count << " " << c.selected;
}

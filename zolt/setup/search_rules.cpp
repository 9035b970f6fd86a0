/*
 * Walks a folder tree depth first for files of one name, letter case ignored, with listing,
 * identity, progress and hits handled by callbacks in FolderWalk. Folders wait on an explicit
 * stack of levels, each holding a folder's listing and the index of the next entry to look at. A
 * set of folder identities keeps a folder from being opened twice. Also lists the drive roots and
 * picks the hit that OK takes.
 */
#include "setup/search_rules.h"

#include <cctype>
#include <set>

std::string UpperCase(std::string text)
{
    for (char &c : text)
        c = (char)std::toupper((unsigned char)c);
    return text;
}

namespace {

struct Level {
    std::string folder;
    std::vector<FolderEntry> entries;
    size_t next = 0;
};

} // namespace

bool WalkFolderTree(const std::string &root, const std::string &fileName, const FolderWalk &walk)
{
    const std::string sought = UpperCase(fileName);
    std::set<std::string> seen;
    std::vector<Level> levels;

    // A folder is opened only once, whatever way leads to it.
    auto open = [&](const std::string &folder) {
        std::string id = walk.identity ? walk.identity(folder) : std::string();
        // An empty identity is never recorded, so such a folder is opened each time it is reached.
        if (!id.empty() && !seen.insert(id).second)
            return;
        Level level;
        level.folder = folder;
        if (walk.list(folder, level.entries))
            levels.push_back(std::move(level));
    };

    open(UpperCase(root));
    // An explicit stack: a deep tree must not run the program out of stack.
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            continue;
        }
        // The entry is copied because open(folder) below may move the level that holds it.
        const FolderEntry entry = level.entries[level.next++];
        if (entry.volumeLabel)
            continue;
        if (entry.directory) {
            // Names beginning with '.' are skipped, "." and ".." among them, and so are links.
            if (entry.name.empty() || entry.name[0] == '.' || entry.link)
                continue;
            std::string folder = UpperCase(level.folder + entry.name) + "\\";
            if (!walk.enterFolder(folder))
                return false;
            open(folder);   // may reallocate levels: `level` is not used after this
            continue;
        }
        if (UpperCase(entry.name) == sought && !walk.hit(UpperCase(level.folder + entry.name)))
            return false;
    }
    return true;
}

std::vector<std::string> SearchDriveRoots()
{
    std::vector<std::string> roots;
    for (char drive = 'C'; drive <= 'Z'; ++drive)
        roots.push_back(std::string(1, drive) + ":\\");
    return roots;
}

int ChooseSearchHit(int count, int selected)
{
    // A single hit is taken without a selection; with count 3 a selection of -1 gives -1, and a
    // selection of 2 gives 2.
    if (count == 1)
        return 0;
    if (selected >= 0 && selected < count)
        return selected;
    return -1;
}

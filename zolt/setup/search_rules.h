// The disk search for PGP.EXE without the file system: the walk over a folder
// tree and the OK rules of the hit list. The Win32 side lists folders and shows
// progress; the walk decides where to go.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct FolderEntry {
    std::string name;
    bool directory = false;
    bool volumeLabel = false;
    bool link = false;          // a junction, a symbolic link or another reparse point
};

struct FolderWalk {
    // The entries of a folder ("C:\DOS\"), false when it cannot be read: such a
    // folder is passed over.
    std::function<bool(const std::string &folder, std::vector<FolderEntry> &entries)> list;
    // What the folder really is (volume and file number), so that a folder reached
    // a second time through a link the system does not mark is not walked again.
    // "" when unknown.
    std::function<std::string(const std::string &folder)> identity;
    // Before each subfolder is walked: false stops the whole search.
    std::function<bool(const std::string &folder)> enterFolder;
    // For each file of the name sought: false stops the whole search.
    std::function<bool(const std::string &path)> hit;
};

// Walks the tree under root ("C:\") depth first in listing order; folder and hit
// paths are upper-cased, folders end in a backslash. False when a callback stopped
// it. Links are never followed.
bool WalkFolderTree(const std::string &root, const std::string &fileName, const FolderWalk &walk);

// The drive roots searched: C:\ to Z:\.
std::vector<std::string> SearchDriveRoots();

// OK of the hit list: with exactly one entry that one, else the selected one; -1
// when the user must select ("Please select exactly one item").
int ChooseSearchHit(int count, int selected);

std::string UpperCase(std::string text);

#pragma once
// The entries of a folder, as a search over "*.*" lists them: every name but "." and "..", in
// name order, so that a search finds the same entry first on every system, each marked as
// folder or not. A link to a folder is not marked a folder, so a search that descends never
// loops.

#include <string>
#include <vector>

struct SFolderEntry
{
    std::string name;
    bool isFolder = false;
};

// False, with no entries, when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<SFolderEntry>* pEntries);

// True when the path names an existing folder (or a link to one).
bool FolderExists(const std::string& path);

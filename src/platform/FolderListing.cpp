/*
 * Reads a folder entry by entry into a vector sorted by name, and tells whether a path leads to a
 * folder.
 */
#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

bool ListFolder(const std::string& path, std::vector<SFolderEntry>* pEntries)
{
    if (!pEntries)
        return false;
    pEntries->clear();
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return false;
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // lstat looks at a link itself, so a link to a folder keeps isFolder false. An entry that
        // can no longer be examined is still listed, also as no folder.
        struct stat status = {};
        const bool isFolder =
            lstat((prefix + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        pEntries->push_back({name, isFolder});
    }
    closedir(folder);
    std::sort(pEntries->begin(), pEntries->end(),
              [](const SFolderEntry& a, const SFolderEntry& b) { return a.name < b.name; });
    return true;
}

bool FolderExists(const std::string& path)
{
    struct stat status{};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

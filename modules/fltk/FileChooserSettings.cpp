#include "FileChooserSettings.h"

#include <algorithm>

SChooserSettings ChooserSettings(const ZunaUiFileRequest& request, const std::string& currentFolder)
{
    SChooserSettings settings;
    settings.title = request.title && *request.title ? request.title : (request.open ? "Open" : "Save As");
    const std::string name = request.fileName ? request.fileName : "";
    const size_t slash = name.rfind('/');
    settings.directory = slash == std::string::npos ? currentFolder : name.substr(0, slash + 1);
    // With its folder: FLTK's own chooser reads a bare name in the process's current folder,
    // whatever folder it was told to open in (GTK's offers the name alone in that folder).
    const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    settings.presetFile = bare.empty() ? bare : settings.directory + bare;
    for (int i = 0; i < request.filterCount; ++i)
    {
        std::string entry = request.filterNames && request.filterNames[i] ? request.filterNames[i] : "";
        const std::string pattern =
            request.filterPatterns && request.filterPatterns[i] ? request.filterPatterns[i] : "*";
        const std::string written = "(" + pattern + ")";
        if (entry.size() >= written.size() && entry.compare(entry.size() - written.size(), written.size(), written) == 0)
            entry.erase(entry.size() - written.size());
        while (!entry.empty() && entry.back() == ' ')
            entry.pop_back();
        // The chooser writes the pattern right after the name: the blank keeps them apart.
        if (!settings.filter.empty())
            settings.filter += '\n';
        settings.filter += entry + " \t" + pattern;
    }
    if (request.filterCount > 0)
        settings.filterValue = std::clamp(request.filterIndex - 1, 0, request.filterCount - 1);
    return settings;
}

SChooserName NameInFolder(const std::string& text, const std::string& folder)
{
    if (text.empty() || text[0] == '/' || text.find_first_of("~$") != std::string::npos || folder.empty())
        return {text, 0};
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    return {prefix + text, static_cast<int>(prefix.size())};
}

bool TypedPathLost(const std::string& typed, const std::string& shown)
{
    if (typed.empty() || typed[0] != '/' || typed.find_first_of("~$") != std::string::npos)
        return false;
    return shown.compare(0, typed.size(), typed) != 0;
}

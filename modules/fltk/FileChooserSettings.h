#pragma once
// What FLTK's file chooser is given for a request of the library: the title (the system's own
// words for an open and a save dialog when the request names none), the folder it opens in (the
// file name's own, else the current folder, rather than the chooser's list of recent files), the
// name it offers (in that folder), and the filter in FLTK's form. FLTK's chooser writes each
// filter's pattern after its name, so a name that ends in its pattern in brackets, as the
// system's filters are written, loses it there.

#include <string>

#include "platform/ui/UiModuleInterface.h"

struct SChooserSettings
{
    std::string title;
    std::string directory;
    std::string presetFile;
    std::string filter;  // "name\tpattern" entries, one a line
    int filterValue = 0; // counted from 0
};

SChooserSettings ChooserSettings(const ZunaUiFileRequest& request, const std::string& currentFolder);

// The text of FLTK's chooser's name field with the chooser's folder in front where the text
// names no path (nor one from the home folder or a variable, which the chooser expands itself),
// and how far that moved the text: FLTK's chooser would put the process's current folder in front
// instead, and the cursor before it. Empty text stays empty.
struct SChooserName
{
    std::string text;
    int moved = 0;
};
SChooserName NameInFolder(const std::string& text, const std::string& folder);

// Whether FLTK's chooser's own handling of a change of its name field lost the whole path the user
// typed there (`typed`; `shown`: the field then). The chooser goes to the folder a path names as
// each of its slashes is typed and writes the field anew from the folder it then shows: a "/"
// typed first empties the field (the list of the file systems), a name typed after it made
// absolute against the process's current folder. What it completes after the typed text keeps
// it; a path from the home folder or a variable is the chooser's to expand.
bool TypedPathLost(const std::string& typed, const std::string& shown);

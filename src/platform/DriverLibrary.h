#pragma once
// Vendor driver libraries, loaded at run time by the name the system knows them by
// ("ftd2xx.dll", "vcinpl.dll", ...). Such a name maps to a shared object: the name without its
// ".dll", in lower case, as lib<name>.so ("libftd2xx.so", "libvxlapi64.so").
//
// Where it is looked for: first in the folders of ZUNAPCMD_DRIVER_PATH (colon-separated; only
// absolute folders count), then in the folder of the library itself (where the project's own
// driver modules sit beside it), then by the system's own search for a bare name. The working
// directory is never searched: a relative folder in ZUNAPCMD_DRIVER_PATH is ignored, a library
// loaded by a relative path has no folder of its own to search, and the system search is not
// made when a relative entry of LD_LIBRARY_PATH would reach a copy of the library below the
// working directory.
//
// Every load and unload through this class holds one lock of the process, so that a library's
// unload in one thread and its load anew in another are ordered where a race detector sees it
// (the loader's own lock it does not see).

#include <string>

class CDriverLibrary
{
public:
    CDriverLibrary() = default;
    // Unloads the library.
    ~CDriverLibrary();

    CDriverLibrary(const CDriverLibrary&) = delete;
    CDriverLibrary& operator=(const CDriverLibrary&) = delete;

    // Loads the library of that name; true when it is loaded (also when it already was).
    // On failure GetLastError tells which file was missing or why it did not load.
    bool Load(const std::string& libraryName);
    // Loads a module of the project's own by its exact file name ("libZunaPCmdUiFltk.so"),
    // searched for as a driver library is.
    bool LoadSharedObject(const std::string& fileName);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }

    // The entry point of that name; null when the library is not loaded or has no such symbol
    // (GetLastError then names it).
    void* GetEntryPoint(const char* name);
    // The same, typed: true when the entry point was found.
    template <typename Function>
    bool GetEntryPoint(const char* name, Function*& function)
    {
        function = reinterpret_cast<Function*>(GetEntryPoint(name));
        return function != nullptr;
    }

    // The file that was loaded: the path it was loaded by, or the file that the system search
    // found (as the loader lists it); empty when none.
    const std::string& GetLoadedPath() const { return m_path; }
    const std::string& GetLastError() const { return m_lastError; }

private:
    bool LoadFile(const std::string& fileName, const std::string& libraryName);

    void* m_handle = nullptr;
    std::string m_name;
    std::string m_path;
    std::string m_lastError;
};

// The shared object name of a driver library name; empty for a name that is not a bare file
// name (a path, an empty name).
std::string DriverSharedObjectName(const std::string& libraryName);

// Runs pFunction(pArgument) when this module goes (as CallAtModuleExit does) and, at process
// exit, before the exit handlers of every driver library loaded after this call, so that it may
// still call into them. The loader registers a library's exit handlers (the destructors of its
// static objects) when it maps it, and exit runs them in the reverse order of registration: so
// from now on each library that a CDriverLibrary maps anew is kept loaded until
// ReleaseLibrariesKeptForExit, and the function is registered once more after it. The function
// must therefore tolerate being run several times.
void CallAtExitBeforeDriverLibraries(void (*pFunction)(void*), void* pArgument);
// Lets the libraries kept loaded for that order go: those no CDriverLibrary holds are unloaded.
void ReleaseLibrariesKeptForExit();

#include "platform/DriverLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Module.h"

namespace
{
// Held around every load and unload of a library by this module. The loader orders them by a
// lock of its own, which a race detector does not see: without this one, the static objects
// that a library's constructors write in one thread's load, after another thread's unload of
// the same library, look like a race. Re-entrant, for a library whose constructors load
// another; never destroyed, as unloads run at exit.
std::recursive_mutex& LoaderLock()
{
    static std::recursive_mutex* const pLock = new std::recursive_mutex;
    return *pLock;
}

// The functions to run at exit before the driver libraries, and the libraries kept loaded for
// them (the file each was loaded from, with a handle of its own). Never destroyed: exit handlers
// read it.
struct SExitOrder
{
    std::mutex mutex;
    std::vector<std::pair<void (*)(void*), void*>> calls;
    std::vector<std::pair<std::string, void*>> kept;
};

SExitOrder& ExitOrder()
{
    static SExitOrder* pOrder = new SExitOrder;
    return *pOrder;
}

// After a library was loaded from path, under the loader lock: the first time since the
// functions were registered, it is kept loaded and every function is registered again, to run
// before its exit handlers.
void OrderExitBefore(const std::string& path)
{
    SExitOrder& order = ExitOrder();
    std::lock_guard<std::mutex> guard(order.mutex);
    if (order.calls.empty() || std::any_of(order.kept.begin(), order.kept.end(),
                                           [&](const auto& kept) { return kept.first == path; }))
        return;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    order.kept.emplace_back(path, handle);
    for (const auto& [pFunction, pArgument] : order.calls)
        CallAtModuleExit(pFunction, pArgument);
}

std::vector<std::string> SplitFolders(const char* list)
{
    std::vector<std::string> folders;
    if (!list)
        return folders;
    const std::string text = list;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(':', start);
        folders.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return folders;
        start = end + 1;
    }
}

bool FileExists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

// The system search for a bare name also walks relative LD_LIBRARY_PATH entries (an empty one
// is the working directory); it must not be made when one of them holds the library.
bool SystemSearchReachesWorkingDirectory(const std::string& fileName)
{
    for (const std::string& folder : SplitFolders(std::getenv("LD_LIBRARY_PATH")))
    {
        if (!folder.empty() && folder[0] == '/')
            continue;
        if (FileExists((folder.empty() ? std::string(".") : folder) + "/" + fileName))
            return true;
    }
    return false;
}

// The folder of the module that holds this code (the library, or a program linking it
// statically); empty when its path is not absolute.
std::string OwnFolder()
{
    const std::string path = GetOwnModulePath();
    const size_t slash = path.rfind('/');
    return path.empty() || path[0] != '/' || slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LoaderError()
{
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

// A driver library that does not load is named in the log, with the loader's reason; once per
// process for each reason, as the gateways try again at every open.
void LogLoadFailure(const std::string& text)
{
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!logged.insert(text).second)
            return;
    }
    WriteLog(text);
}

// Bare names the system search did not find lately, with the loader's reason. An open of a
// communication tries each missing vendor library several times, and every failed search maps
// and unmaps the loader's cache, which costs up to a millisecond on a machine of many processors;
// a library installed meanwhile is found once the second has passed.
class CSystemSearchMisses
{
public:
    bool Find(const std::string& fileName, std::string* pReason)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_misses.find(fileName);
        if (found == m_misses.end())
            return false;
        if (Clock::now() - found->second.when >= k_Remembered)
        {
            m_misses.erase(found);
            return false;
        }
        *pReason = found->second.reason;
        return true;
    }
    void Note(const std::string& fileName, const std::string& reason)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_misses[fileName] = SMiss{Clock::now(), reason};
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds k_Remembered{1};
    struct SMiss
    {
        Clock::time_point when;
        std::string reason;
    };
    std::mutex m_mutex;
    std::map<std::string, SMiss> m_misses;
};

CSystemSearchMisses& SystemSearchMisses()
{
    // Never destroyed: a gateway in static storage may still load while the statics end.
    static CSystemSearchMisses* const pMisses = new CSystemSearchMisses;
    return *pMisses;
}

// The file of the library that the system search found for a bare name: the file in the
// loader's list whose handle this is, looked for first among the files of that name (a library
// that was loaded before under another name is found by that one). The loader's records are
// read only as its functions hand them out: they are written under a lock of the loader's own,
// which race detectors cannot see, so that a read of them here, while another thread loads the
// library, would be taken for a race.
std::string FoundBySystemSearch(void* handle, const std::string& fileName)
{
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](struct dl_phdr_info* pInfo, size_t, void* pFiles) {
            if (pInfo->dlpi_name && pInfo->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(pFiles)->emplace_back(pInfo->dlpi_name);
            return 0;
        },
        &files);
    std::stable_partition(files.begin(), files.end(), [&](const std::string& file) {
        return file.compare(file.rfind('/') + 1, std::string::npos, fileName) == 0;
    });
    for (const std::string& file : files)
    {
        void* loaded = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (!loaded)
            continue;
        dlclose(loaded);
        if (loaded == handle)
            return file;
    }
    return fileName;
}
} // namespace

std::string DriverSharedObjectName(const std::string& libraryName)
{
    if (libraryName.empty() || libraryName.find('/') != std::string::npos ||
        libraryName.find('\\') != std::string::npos || libraryName.find('\0') != std::string::npos ||
        libraryName == "." || libraryName == "..")
        return {};
    std::string base = libraryName;
    for (char& c : base)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    if (base.empty())
        return {};
    return "lib" + base + ".so";
}

CDriverLibrary::~CDriverLibrary()
{
    Unload();
}

bool CDriverLibrary::Load(const std::string& libraryName)
{
    if (m_handle && libraryName == m_name)
        return true;
    Unload();
    m_lastError.clear();
    const std::string fileName = DriverSharedObjectName(libraryName);
    if (fileName.empty())
        m_lastError = "Driver library name \"" + libraryName + "\" is not a file name";
    else if (LoadFile(fileName, libraryName))
        return true;
    LogLoadFailure(m_lastError);
    return false;
}

bool CDriverLibrary::LoadSharedObject(const std::string& fileName)
{
    if (m_handle && fileName == m_name)
        return true;
    Unload();
    m_lastError.clear();
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..")
    {
        m_lastError = "Module name \"" + fileName + "\" is not a file name";
        return false;
    }
    return LoadFile(fileName, fileName);
}

bool CDriverLibrary::LoadFile(const std::string& fileName, const std::string& libraryName)
{
    std::lock_guard<std::recursive_mutex> loading(LoaderLock());
    std::string failures;
    std::vector<std::string> folders = SplitFolders(std::getenv("ZUNAPCMD_DRIVER_PATH"));
    folders.push_back(OwnFolder());
    for (const std::string& folder : folders)
    {
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string path = folder + "/" + fileName;
        if (!FileExists(path))
            continue;
        dlerror();
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
        {
            m_path = path;
            m_name = libraryName;
            OrderExitBefore(m_path);
            return true;
        }
        failures += "; " + LoaderError();
    }

    if (SystemSearchReachesWorkingDirectory(fileName))
    {
        m_lastError = "Driver library " + fileName +
                      " not loaded: the system search would take it from the working directory" + failures;
        return false;
    }
    std::string reason;
    if (SystemSearchMisses().Find(fileName, &reason))
    {
        m_lastError = "Driver library " + fileName + " not found: " + reason + failures;
        return false;
    }
    dlerror();
    m_handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
    {
        reason = LoaderError();
        SystemSearchMisses().Note(fileName, reason);
        m_lastError = "Driver library " + fileName + " not found: " + reason + failures;
        return false;
    }
    m_path = FoundBySystemSearch(m_handle, fileName);
    m_name = libraryName;
    OrderExitBefore(m_path);
    return true;
}

void CDriverLibrary::Unload()
{
    if (m_handle)
    {
        std::lock_guard<std::recursive_mutex> loading(LoaderLock());
        dlclose(m_handle);
    }
    m_handle = nullptr;
    m_name.clear();
    m_path.clear();
}

void* CDriverLibrary::GetEntryPoint(const char* name)
{
    if (!m_handle)
    {
        m_lastError = "No driver library loaded";
        return nullptr;
    }
    if (!name || !*name)
    {
        m_lastError = "Empty entry point name";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(m_handle, name);
    if (!symbol)
        m_lastError = std::string("Entry point ") + name + " missing in " + m_path;
    return symbol;
}

void CallAtExitBeforeDriverLibraries(void (*pFunction)(void*), void* pArgument)
{
    SExitOrder& order = ExitOrder();
    std::lock_guard<std::mutex> guard(order.mutex);
    order.calls.emplace_back(pFunction, pArgument);
    CallAtModuleExit(pFunction, pArgument);
}

void ReleaseLibrariesKeptForExit()
{
    std::vector<std::pair<std::string, void*>> kept;
    {
        SExitOrder& order = ExitOrder();
        std::lock_guard<std::mutex> guard(order.mutex);
        kept.swap(order.kept);
    }
    std::lock_guard<std::recursive_mutex> loading(LoaderLock());
    for (const auto& entry : kept)
        dlclose(entry.second);
}

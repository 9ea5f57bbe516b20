#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

// The C++ runtime's exit registration and the handle of the module this code is linked into.
// The handle is declared as the compiler declares it itself for static destructors (C++
// linkage, which leaves a variable's name as it is), so that the two declarations can meet.
extern "C" int __cxa_atexit(void (*pFunction)(void*), void* pArgument, void* pDso);
extern void* __dso_handle;

namespace
{
// Any function of this module serves as the address that dladdr looks up.
void ModuleAnchor() {}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}
} // namespace

std::string GetOwnModulePath()
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ModuleAnchor), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ==
        0)
        return {};
    // The main program has no name of its own in the loader's list (dladdr then reports argv[0],
    // which may be relative to a directory the process has left).
    if (map && map->l_name && map->l_name[0] == '\0')
        return ExecutablePath();
    return info.dli_fname ? std::string(info.dli_fname) : std::string();
}

bool IsSameFile(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    struct stat a{};
    struct stat b{};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CallAtModuleExit(void (*pFunction)(void*), void* pArgument)
{
    __cxa_atexit(pFunction, pArgument, &__dso_handle);
}

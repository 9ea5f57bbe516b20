#include "platform/DriverLibrary.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>

std::string DriverLibraryFileName(const std::string& libraryName)
{
    std::string base = libraryName;
    const size_t slash = base.find_last_of("\\/");
    if(slash != std::string::npos)
        base = base.substr(slash + 1);
    if(base.size() > 4)
    {
        std::string extension = base.substr(base.size() - 4);
        for(char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if(extension == ".dll")
            base.resize(base.size() - 4);
    }
    return "lib" + base + ".so";
}

void* LoadDriverLibrary(const std::string& libraryName)
{
    const std::string fileName = DriverLibraryFileName(libraryName);
    if(const char* folder = std::getenv("ZUNAPCMD_DRIVER_PATH"); folder && *folder)
    {
        if(void* handle = dlopen((std::string(folder) + "/" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    // A bare name: the system's search, which never looks in the working directory.
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetDriverSymbol(void* hLibrary, const char* name)
{
    return hLibrary && name ? dlsym(hLibrary, name) : nullptr;
}

void FreeDriverLibrary(void* hLibrary)
{
    if(hLibrary)
        dlclose(hLibrary);
}

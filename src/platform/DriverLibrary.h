#pragma once
// Driver libraries loaded by the name the system gives them ("vcinpl.dll"): the name maps to a
// shared object (libvcinpl.so), looked up first in the folder of ZUNAPCMD_DRIVER_PATH, then by
// the system's normal search; never from the working directory.

#include <string>

// The shared object's name for a driver library name: "vcinpl.dll" -> "libvcinpl.so".
std::string DriverLibraryFileName(const std::string& libraryName);
// Null when the library cannot be loaded.
void* LoadDriverLibrary(const std::string& libraryName);
// Null when the library has no such entry point.
void* GetDriverSymbol(void* hLibrary, const char* name);
void FreeDriverLibrary(void* hLibrary);

#pragma once
// The module (shared library or program) that this library's code was loaded from.

#include <string>

// The file path of the module that holds the library's code, as the loader recorded it;
// empty when the loader cannot tell.
std::string GetOwnModulePath();

// True when both names refer to the same existing file.
bool IsSameFile(const std::string& first, const std::string& second);

// Runs the function when the module goes: at dlclose of the library, or at process exit before
// the static objects that were made until now. Unlike atexit, the call is bound to this module,
// so it never runs after the module's code was unmapped.
void CallAtModuleExit(void (*pFunction)(void*), void* pArgument);

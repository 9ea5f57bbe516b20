#pragma once
// Who runs the process and where: the user's login name and the current directory.

#include <string>

// The login name of the process's real user from the password database; false when it has none.
bool ReadProcessUserName(std::string* pName);
// The process's current directory, whatever its length; empty when it cannot be read.
std::string CurrentDirectory();

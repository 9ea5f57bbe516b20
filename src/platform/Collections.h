#pragma once
// The class library's collections that cross the layer interfaces, as standard containers.

#include <string>
#include <vector>

#include "platform/Types.h"

// A list of names, such as a name selection.
using CStringArray = std::vector<std::string>;
// A list of 32-bit numbers, such as a baud-rate selection.
using CDWordArray = std::vector<DWORD>;

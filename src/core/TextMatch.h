#pragma once
// Text comparisons that the readers of names and files share.

#include <string_view>

#include "platform/Types.h"

// Section-name patterns of INI-syntax files: '*' stands for any run of characters, and a pattern
// of the single character '?' for any one character. Elsewhere '?' is an ordinary character, and
// a '*' followed by more pattern tries only the first place where that run occurs ("*n*n" does
// not match "nn"). Case-sensitive; an empty pattern matches nothing.
BOOL MatchWildcard(std::string_view text, std::string_view pattern);

// Equal apart from the letter case of ASCII letters; other bytes compare exactly.
BOOL EqualNoCase(std::string_view a, std::string_view b);

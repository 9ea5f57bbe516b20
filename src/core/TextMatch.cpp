#include "core/TextMatch.h"

BOOL MatchWildcard(std::string_view text, std::string_view pattern)
{
    if (pattern.empty())
        return FALSE;
    // Each round takes a literal head or one leading '*' off the pattern, so the loop ends.
    for (;;)
    {
        const size_t star = pattern.find('*');
        if (star == std::string_view::npos)
        {
            if (pattern == "?")
                return text.size() == 1 ? TRUE : FALSE;
            return text == pattern ? TRUE : FALSE;
        }
        if (star == 0)
        {
            const size_t next = pattern.find('*', 1);
            const std::string_view run =
                pattern.substr(1, next == std::string_view::npos ? std::string_view::npos : next - 1);
            if (run.empty())
                return TRUE;
            const size_t at = text.find(run);
            if (at == std::string_view::npos)
                return FALSE;
            text.remove_prefix(at);
            pattern.remove_prefix(1);
            continue;
        }
        // The text has to be at least as long as the whole pattern, '*' counted as a character.
        if (text.size() < pattern.size() || text.substr(0, star) != pattern.substr(0, star))
            return FALSE;
        text.remove_prefix(star);
        pattern.remove_prefix(star);
    }
}

BOOL EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return FALSE;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return FALSE;
    }
    return TRUE;
}

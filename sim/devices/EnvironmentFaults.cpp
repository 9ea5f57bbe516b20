/*
 * Turns a comma-separated text into fault records and sets up those that act on a node's
 * dictionary or drive. ParseEnvironmentFaults cuts the text into entries and words, ParseFault
 * picks a parser by the first word, and the parsers read their numbers through FaultNumber, which
 * checks the range. One entry that does not parse empties the whole result. SwitchOnNodeFault
 * later takes a single record and applies it at once or hands it on with its condition.
 */
#include "sim/devices/EnvironmentFaults.h"

#include <climits>
#include <optional>
#include <sstream>

#include "sim/devices/Zuna2Drive.h"

namespace zunasim
{
namespace
{
// The error a ZUNA2 shows when no code is given: a following error.
constexpr uint32_t k_DefaultFaultCode = 0x8611;

// A whole decimal, or hexadecimal with 0x, number from `least` to `most`.
std::optional<uint64_t> FaultNumber(const std::string& word, uint64_t least, uint64_t most)
{
    // A bare "0x" is not taken as hexadecimal and then fails at its 'x'. For "0x1F" the digits are
    // "1F", which give 1 * 16 + 15 = 31.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    // Sixteen hexadecimal digits just fill 64 bits and sixteen decimal ones stay below that, so
    // the sum cannot overflow. Leading zeros count towards the sixteen.
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits)
    {
        uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint64_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<uint64_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<uint64_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
    }
    if (value < least || value > most)
        return std::nullopt;
    return value;
}

// A position: a number, or one with a minus sign, within 32 bits.
std::optional<int32_t> FaultPosition(const std::string& word)
{
    const bool negative = !word.empty() && word[0] == '-';
    // The negative side reaches one further, to -2147483648. A second minus sign is left in the
    // word and refused by FaultNumber.
    const auto magnitude = FaultNumber(negative ? word.substr(1) : word, 0, negative ? 0x80000000u : 0x7FFFFFFFu);
    if (!magnitude)
        return std::nullopt;
    // Negated in 64 bits, since the magnitude 0x80000000 does not fit a signed 32-bit number.
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude));
}

// Takes the node numbers CANopen allows, 1 to 127. An `at` past the last word gives no node, so
// callers need not check the count first.
std::optional<uint8_t> FaultNode(const std::vector<std::string>& words, size_t at)
{
    if (at >= words.size())
        return std::nullopt;
    const auto node = FaultNumber(words[at], 1, 127);
    return node ? std::optional<uint8_t>(static_cast<uint8_t>(*node)) : std::nullopt;
}

// "silent NODE [after N]" and "fault NODE [code CODE] [after N | after T ms | at POSITION]".
std::optional<SEnvironmentFault> ParseNodeFault(const std::vector<std::string>& words, SEnvironmentFault::Kind kind)
{
    // `at` moves past each part that is recognised, so the parts must come in the order of the
    // syntax: "fault 3 after 5 code 0x8611" stops at "code" and is refused.
    SEnvironmentFault fault;
    fault.kind = kind;
    const auto node = FaultNode(words, 1);
    if (!node)
        return std::nullopt;
    fault.nodeId = *node;
    const bool withCode = kind == SEnvironmentFault::Kind::Fault;
    fault.code = withCode ? k_DefaultFaultCode : 0;
    size_t at = 2;
    if (withCode && at + 1 < words.size() && words[at] == "code")
    {
        // Limited to 16 bits, because SwitchOnNodeFault hands the code to the drive as a uint16_t.
        const auto code = FaultNumber(words[at + 1], 1, 0xFFFF);
        if (!code)
            return std::nullopt;
        fault.code = static_cast<uint32_t>(*code);
        at += 2;
    }
    // Must be tried before the frame count, which also begins with "after". "fault 3 after 50 ms"
    // has its "ms" at word 4 and becomes a time.
    if (withCode && at + 2 < words.size() && words[at] == "after" && words[at + 2] == "ms")
    {
        const auto milliseconds = FaultNumber(words[at + 1], 0, INT_MAX);
        if (!milliseconds)
            return std::nullopt;
        fault.when = SEnvironmentFault::When::AfterMoveStart;
        fault.milliseconds = static_cast<uint32_t>(*milliseconds);
        at += 3;
    }
    else if (at + 1 < words.size() && words[at] == "after")
    {
        // Leaves `when` at its default. "silent 3 after 50 ms" comes here too, reads 50 frames and
        // is then refused for the "ms" left over.
        const auto frames = FaultNumber(words[at + 1], 0, INT_MAX);
        if (!frames)
            return std::nullopt;
        fault.frames = static_cast<int>(*frames);
        at += 2;
    }
    else if (withCode && at + 1 < words.size() && words[at] == "at")
    {
        const auto position = FaultPosition(words[at + 1]);
        if (!position)
            return std::nullopt;
        fault.when = SEnvironmentFault::When::AtPosition;
        fault.position = *position;
        at += 2;
    }
    // Words left over make the entry invalid, be it an unknown one or a "code" without its number.
    return at == words.size() ? std::optional<SEnvironmentFault>(fault) : std::nullopt;
}

// "noswitch NODE".
std::optional<SEnvironmentFault> ParseNoSwitchFault(const std::vector<std::string>& words)
{
    const auto node = FaultNode(words, 1);
    if (words.size() != 2 || !node)
        return std::nullopt;
    SEnvironmentFault fault;
    fault.kind = SEnvironmentFault::Kind::NoSwitch;
    fault.nodeId = *node;
    return fault;
}

// "abort NODE INDEX:SUB CODE".
std::optional<SEnvironmentFault> ParseAbortFault(const std::vector<std::string>& words)
{
    if (words.size() != 4)
        return std::nullopt;
    const auto node = FaultNode(words, 1);
    // Split at the first colon: "0x6040:0" gives index 0x6040 and subindex 0. A missing half or a
    // second colon fails in FaultNumber. Without 0x the index is decimal, so "6040" means 0x1798.
    const size_t colon = words[2].find(':');
    if (!node || colon == std::string::npos)
        return std::nullopt;
    const auto index = FaultNumber(words[2].substr(0, colon), 0, 0xFFFF);
    const auto subIndex = FaultNumber(words[2].substr(colon + 1), 0, 0xFF);
    // 0 is refused, as an SDO result of 0 stands for success and not for an abort.
    const auto code = FaultNumber(words[3], 1, 0xFFFFFFFF);
    if (!index || !subIndex || !code)
        return std::nullopt;
    SEnvironmentFault fault;
    fault.kind = SEnvironmentFault::Kind::Abort;
    fault.nodeId = *node;
    fault.index = static_cast<uint16_t>(*index);
    fault.subIndex = static_cast<uint8_t>(*subIndex);
    fault.code = static_cast<uint32_t>(*code);
    return fault;
}

// "drop every K" and "corrupt every K".
std::optional<SEnvironmentFault> ParseFrameFault(const std::vector<std::string>& words, SEnvironmentFault::Kind kind)
{
    if (words.size() != 3 || words[1] != "every")
        return std::nullopt;
    // K starts at 1, as "every 0" would name no frame, and it ends at INT_MAX because `frames` is
    // an int.
    const auto every = FaultNumber(words[2], 1, INT_MAX);
    if (!every)
        return std::nullopt;
    SEnvironmentFault fault;
    fault.kind = kind;
    fault.frames = static_cast<int>(*every);
    return fault;
}

// The first word must match exactly, in lower case. The parsers get it along with the rest, so
// their own words start at index 1.
std::optional<SEnvironmentFault> ParseFault(const std::vector<std::string>& words)
{
    using Kind = SEnvironmentFault::Kind;
    if (words.empty())
        return std::nullopt;
    if (words[0] == "silent")
        return ParseNodeFault(words, Kind::Silent);
    if (words[0] == "fault")
        return ParseNodeFault(words, Kind::Fault);
    if (words[0] == "abort")
        return ParseAbortFault(words);
    if (words[0] == "drop")
        return ParseFrameFault(words, Kind::Drop);
    if (words[0] == "corrupt")
        return ParseFrameFault(words, Kind::Corrupt);
    if (words[0] == "noswitch")
        return ParseNoSwitchFault(words);
    return std::nullopt;
}
} // namespace

// All or nothing: the loop goes on after a bad entry so that each one is reported, but then no
// fault is returned at all. Messages are appended to `pErrors`, which may be null and is not
// cleared first.
std::vector<SEnvironmentFault> ParseEnvironmentFaults(const std::string& text, std::vector<std::string>* pErrors)
{
    std::vector<SEnvironmentFault> faults;
    bool understood = true;
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ','))
    {
        std::istringstream in(entry);
        std::vector<std::string> words;
        std::string shown;
        for (std::string word; in >> word;)
        {
            // Joins the words with single spaces, so the message shows the entry without its extra
            // white space.
            shown += (words.empty() ? "" : " ") + word;
            words.push_back(word);
        }
        // Blank entries are skipped without an error, so an empty text or a trailing comma is
        // fine.
        if (words.empty())
            continue;
        if (const auto fault = ParseFault(words))
        {
            faults.push_back(*fault);
            continue;
        }
        understood = false;
        if (pErrors)
            pErrors->push_back("\"" + shown + "\" is not one of: silent NODE [after N], abort NODE INDEX:SUB CODE, drop every K, "
                               "corrupt every K, fault NODE [code CODE] [after N | after T ms | at POSITION], noswitch NODE");
    }
    if (!understood)
        faults.clear();
    return faults;
}
// `pDrive` must be set for the Fault and NoSwitch kinds; the others do not use it.
void SwitchOnNodeFault(const SEnvironmentFault& fault, zsim::ObjectDictionary& objects, zsim::Zuna2Drive* pDrive,
                       const std::function<void(int, std::function<void()>)>& afterFrames)
{
    switch (fault.kind)
    {
    case SEnvironmentFault::Kind::Abort:
        objects.FailNext(fault.index, fault.subIndex, fault.code, -1);
        break;
    case SEnvironmentFault::Kind::Fault:
    {
        const auto code = static_cast<uint16_t>(fault.code);
        // Widened before the multiplication, as 5000000 ms times 1000 would no longer fit 32 bits.
        if (fault.when == SEnvironmentFault::When::AfterMoveStart)
            pDrive->FaultAfterMoveStart(int64_t{fault.milliseconds} * 1000, code);
        else if (fault.when == SEnvironmentFault::When::AtPosition)
            pDrive->FaultAtPosition(fault.position, code);
        else
            afterFrames(fault.frames, [pDrive, code] { pDrive->InjectFault(code); });
        break;
    }
    case SEnvironmentFault::Kind::NoSwitch:
        pDrive->Motion().SetSwitchesMissing(true);
        break;
    // These kinds change nothing in a dictionary or a drive, so there is nothing to set up for
    // them here.
    case SEnvironmentFault::Kind::Silent:
    case SEnvironmentFault::Kind::Drop:
    case SEnvironmentFault::Kind::Corrupt:
        break;
    }
}
} // namespace zunasim

#pragma once
// Checks a defined command against a definition written out by hand: name, layer, id, and for
// every parameter and return parameter its index, name, type, element count, flags, length and
// starting value. Nothing beyond the listed indexes may exist.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ParameterInfo.h"

namespace golden
{
constexpr DataType BOOLEAN = ODT_BOOLEAN;
constexpr DataType INTEGER32 = ODT_INT32;
constexpr DataType UNSIGNED8 = ODT_UINT8;
constexpr DataType UNSIGNED16 = ODT_UINT16;
constexpr DataType UNSIGNED32 = ODT_UINT32;
constexpr DataType OCTET_STRING = ODT_OCTET_STRING;

// Flags of an expected parameter.
constexpr unsigned PLAIN = 0;
constexpr unsigned INVISIBLE = 1;  // visible flag off
constexpr unsigned FIXED = 2;      // editable flag off
constexpr unsigned HIDDEN = INVISIBLE | FIXED;

struct Param
{
    const char* name;
    DataType type;
    unsigned flags = PLAIN;
    unsigned long long preset = 0;  // expected starting value, little-endian
    DWORD count = 1;
};

struct Command
{
    DWORD id;
    const char* name;
    std::vector<Param> parameters;
    std::vector<Param> returnParameters;
};

inline DWORD ElementSize(DataType type)
{
    switch (type)
    {
    case ODT_BOOLEAN:
    case ODT_INT32:
    case ODT_UINT32:
        return 4;
    case ODT_UINT8:
        return 1;
    case ODT_UINT16:
        return 2;
    default:
        return 0;  // octet strings start empty
    }
}

inline std::vector<BYTE> ExpectedValue(const Param& p)
{
    std::vector<BYTE> value(ElementSize(p.type) * p.count, 0);
    for (size_t i = 0; i < value.size() && i < sizeof(p.preset); ++i)
        value[i] = static_cast<BYTE>(p.preset >> (8 * i));
    return value;
}

inline void ExpectParameter(CCommandRoot& command, bool isReturn, int index, const Param& expected)
{
    SCOPED_TRACE(std::string(isReturn ? "return parameter " : "parameter ") + std::to_string(index) + " \"" +
                 expected.name + "\"");
    CParameterInfo* info = command.GetParameterInfo();
    CParameterBase* p = isReturn ? static_cast<CParameterBase*>(info->FindReturnParameter(index))
                                 : static_cast<CParameterBase*>(info->FindParameter(index));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetIndex(), index);
    EXPECT_EQ(p->GetName(), expected.name);
    EXPECT_EQ(p->GetType(), expected.type);
    EXPECT_EQ(p->GetElementCount(), expected.count);
    EXPECT_EQ(p->IsVisible() != FALSE, (expected.flags & INVISIBLE) == 0);
    EXPECT_EQ(p->IsEditable() != FALSE, !isReturn && (expected.flags & FIXED) == 0);

    const std::vector<BYTE> want = ExpectedValue(expected);
    const DWORD length = isReturn ? command.GetReturnParameterLength(index) : command.GetParameterLength(index);
    ASSERT_EQ(length, want.size());
    if (want.empty())
        return;
    std::vector<BYTE> got(want.size(), 0xCC);
    const BOOL read = isReturn ? command.GetReturnParameterData(index, got.data(), static_cast<DWORD>(got.size()))
                               : command.GetParameterData(index, got.data(), static_cast<DWORD>(got.size()));
    EXPECT_TRUE(read);
    EXPECT_EQ(got, want);
}

inline void ExpectDefinition(CCommandRoot& command, LayerId layer, const Command& expected)
{
    EXPECT_EQ(command.GetCommandName(), expected.name);
    EXPECT_EQ(command.GetLayerId(), layer);
    EXPECT_EQ(command.GetCommandId(), expected.id);
    int index = 0;
    for (const Param& p : expected.parameters)
        ExpectParameter(command, false, index++, p);
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(index), nullptr) << "parameter beyond the definition";
    index = 0;
    for (const Param& p : expected.returnParameters)
        ExpectParameter(command, true, index++, p);
    EXPECT_EQ(command.GetParameterInfo()->FindReturnParameter(index), nullptr)
        << "return parameter beyond the definition";
}

// The state InitCommand leaves for an id its class does not know.
inline void ExpectUndefined(CCommandRoot& command, LayerId layer)
{
    EXPECT_EQ(command.GetCommandName(), "");
    EXPECT_EQ(command.GetLayerId(), layer);
    EXPECT_EQ(command.GetCommandId(), 0u);
    EXPECT_EQ(command.GetParameterInfo()->FindParameter(0), nullptr);
    EXPECT_EQ(command.GetParameterInfo()->FindReturnParameter(0), nullptr);
}

inline std::string HexId(DWORD id)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%05X", id);
    return text;
}
// InitCommand with an id the class does not know clears an earlier definition and reports FALSE.
template <class Leaf>
void ExpectUnknownId(DWORD id, LayerId layer)
{
    SCOPED_TRACE(HexId(id));
    Leaf command;
    command.SetCommandName("previous", 0x1234);
    command.AddParameter(0, "leftover", ODT_UINT8);
    command.AddReturnParameter(0, "leftover", ODT_UINT8);
    EXPECT_FALSE(command.InitCommand(id));
    ExpectUndefined(command, layer);
}
} // namespace golden

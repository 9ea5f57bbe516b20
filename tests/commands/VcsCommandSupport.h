#pragma once
// Helpers shared by the tests of the virtual command set classes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/Command_VCS_CanOpen.h"
#include "commands/Command_VCS_Common.h"
#include "commands/Command_VCS_DataRecorder.h"
#include "commands/Command_VCS_Drive.h"
#include "commands/Command_VCS_Drive2.h"
#include "commands/Command_VCS_InputsOutputs.h"
#include "commands/Command_VCS_Plc2.h"
#include "core/ParameterInfo.h"
#include "platform/StringFormat.h"

namespace vcs_test
{
template <class Leaf>
BOOL InitAs(CCommand_VCS& command, DWORD id)
{
    return static_cast<Leaf&>(command).InitCommand(id);
}

// A leaf class, reached by its registered class name as the command sets reach it.
struct LeafClass
{
    const char* name;
    BOOL (*init)(CCommand_VCS&, DWORD);
};

inline const LeafClass LEAF_CLASSES[] = {
    {"CCommand_VCS_Common", InitAs<CCommand_VCS_Common>},
    {"CCommand_VCS_CanOpen", InitAs<CCommand_VCS_CanOpen>},
    {"CCommand_VCS_DataRecorder", InitAs<CCommand_VCS_DataRecorder>},
    {"CCommand_VCS_Drive", InitAs<CCommand_VCS_Drive>},
    {"CCommand_VCS_Drive2", InitAs<CCommand_VCS_Drive2>},
    {"CCommand_VCS_InputsOutputs", InitAs<CCommand_VCS_InputsOutputs>},
    {"CCommand_VCS_Plc2", InitAs<CCommand_VCS_Plc2>},
};

inline const LeafClass& Leaf(const std::string& className)
{
    for (const LeafClass& leaf : LEAF_CLASSES)
    {
        if (className == leaf.name)
            return leaf;
    }
    ADD_FAILURE() << "no leaf class " << className;
    return LEAF_CLASSES[0];
}

inline std::unique_ptr<CCommand_VCS> CreateByName(const std::string& className)
{
    CObject* object = CRuntimeClass::CreateObject(className.c_str());
    auto* command = dynamic_cast<CCommand_VCS*>(object);
    if (command == nullptr)
        delete object;
    return std::unique_ptr<CCommand_VCS>(command);
}

// A new command of the class, defined with the id; null when the class does not know it.
inline std::unique_ptr<CCommand_VCS> Define(const std::string& className, DWORD id)
{
    std::unique_ptr<CCommand_VCS> command = CreateByName(className);
    if (command == nullptr || !Leaf(className).init(*command, id))
        return nullptr;
    return command;
}

inline std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string text;
    for (BYTE b : bytes)
        text += FormatString(text.empty() ? "%02X" : " %02X", b);
    return text;
}

inline std::string DescribeParameter(const CParameterBase& p, const std::vector<BYTE>& value)
{
    return FormatString("%d %s type=%d count=%u visible=%d editable=%d length=%u [%s]", p.GetIndex(),
                        p.GetName().c_str(), p.GetType(), p.GetElementCount(), p.IsVisible() ? 1 : 0,
                        p.IsEditable() ? 1 : 0, p.GetLength(), Hex(value).c_str());
}

// Everything a definition consists of, apart from the command id, as one line per item, so that
// two definitions compare with a readable difference.
inline std::string DescribeDefinition(CCommand_VCS& command)
{
    std::string text = FormatString("name=%s layer=%d\n", command.GetCommandName().c_str(),
                                    command.GetLayerId());
    CParameterInfo* info = command.GetParameterInfo();
    for (int i = 0; CParameter* p = info->FindParameter(i); ++i)
    {
        std::vector<BYTE> value(p->GetLength());
        if (!value.empty())
            command.GetParameterData(i, value.data(), DWORD(value.size()));
        text += "parameter " + DescribeParameter(*p, value) + "\n";
    }
    for (int i = 0; CReturnParameter* p = info->FindReturnParameter(i); ++i)
    {
        std::vector<BYTE> value(p->GetLength());
        if (!value.empty())
            command.GetReturnParameterData(i, value.data(), DWORD(value.size()));
        text += "return " + DescribeParameter(*p, value) + "\n";
    }
    return text;
}
} // namespace vcs_test

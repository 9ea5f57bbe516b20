// Reads arbitrary text as a command description with the "Command" reader. Whatever it accepts
// must write out and read back the same: name, layer, id, status, error code and the text of
// every parameter. (A command without parameters is written without child elements, which the
// reader refuses by design; such a description only has to write.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CommandRoot.h"
#include "core/ParameterInfo.h"
#include "core/XXMLFile.h"

namespace
{
std::string Written(const CCommandRoot& command)
{
    CXXMLFile file;
    if (!command.WriteCommandXml(&file, file.GetRoot(), FALSE))
        __builtin_trap();
    std::string text;
    if (!file.WriteText(&text))
        __builtin_trap();
    return text;
}

// What the description says of a command, as one text to compare.
std::string Summary(CCommandRoot& command)
{
    std::string summary = command.GetCommandName();
    summary += '|' + std::to_string(static_cast<int>(command.GetLayerId())) + '|' +
               std::to_string(command.GetCommandId()) + '|' + std::to_string(static_cast<int>(command.GetStatus()));
    DWORD code = 0;
    command.GetErrorCode(&code);
    summary += '|' + std::to_string(code);
    CParameterInfo* pInfo = command.GetParameterInfo();
    for (int i = 0; pInfo && i < pInfo->GetNbOfParameters(); ++i)
    {
        CParameterBase* p = pInfo->GetParameterAt(i);
        summary += "|P" + p->GetIdText() + ':' + p->GetName() + ':' + p->GetTypeText() + ':' +
                   p->GetValueText() + ':' + std::to_string(p->IsVisible()) +
                   std::to_string(p->IsEditable());
    }
    for (int i = 0; pInfo && i < pInfo->GetNbOfReturnParameters(); ++i)
    {
        CParameterBase* p = pInfo->GetReturnParameterAt(i);
        summary += "|R" + p->GetIdText() + ':' + p->GetName() + ':' + p->GetTypeText() + ':' +
                   p->GetValueText() + ':' + std::to_string(p->IsVisible());
    }
    return summary;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCommandRoot command;
    if (!command.ReadCommandXmlString(text))
        return 0;
    const std::string once = Written(command);
    CParameterInfo* pInfo = command.GetParameterInfo();
    if (!pInfo || pInfo->GetNbOfParameters() + pInfo->GetNbOfReturnParameters() == 0)
        return 0;
    CCommandRoot again;
    if (!again.ReadCommandXmlString(once))
        __builtin_trap();
    if (Summary(again) != Summary(command))
        __builtin_trap();
    if (Written(again) != once)
        __builtin_trap();
    return 0;
}

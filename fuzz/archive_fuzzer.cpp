// Loads a command, a parameter info, an error record and object entries from arbitrary archive
// bytes. Whatever loads without failure must store again and load back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CommandRoot.h"
#include "core/ErrorInfo.h"
#include "core/ParameterInfo.h"
#include "core/XXMLFile.h"
#include "parameters/StructuredObjectEntry.h"
#include "platform/Archive.h"

namespace
{
template <class Object>
std::vector<BYTE> Store(Object& object)
{
    CArchive ar;
    object.Serialize(ar);
    return ar.GetBuffer();
}

template <class Object>
void CheckRoundTrip(const uint8_t* data, size_t size)
{
    Object loaded;
    CArchive in(data, size);
    loaded.Serialize(in);
    if (in.Failed())
        return;
    const std::vector<BYTE> first = Store(loaded);
    Object again;
    CArchive in2(first);
    again.Serialize(in2);
    if (in2.Failed() || Store(again) != first)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckRoundTrip<CCommandRoot>(data, size);
    CheckRoundTrip<CParameterInfo>(data, size);
    CheckRoundTrip<CErrorInfo>(data, size);
    CheckRoundTrip<CObjectEntry>(data, size);
    CheckRoundTrip<CStructuredObjectEntry>(data, size);

    // A loaded command also describes itself.
    CCommandRoot command;
    CArchive in(data, size);
    command.Serialize(in);
    CXXMLFile file;
    command.WriteCommandXml(&file, file.GetRoot(), FALSE);
    std::string text;
    file.WriteText(&text);
    CCommandRoot reread;
    reread.ReadCommandXmlString(text);
    return 0;
}

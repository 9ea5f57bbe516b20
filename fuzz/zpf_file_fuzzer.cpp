// Loads arbitrary bytes as a ZPF parameter file and reads everything it offers. A load either
// succeeds and reports nothing, or fails with its one file error; no record is shorter than eight
// bytes, so no load holds more entries than that allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ZpfParameterFile.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file;
    file.Write(data, static_cast<UINT>(size));
    CParameterExportImportReportHandling report;
    CZpfParameterFile zpf;
    zpf.SetReportHandling(&report);
    const ParameterRunFlag running{1};
    const bool loaded = zpf.LoadFromMemFile(nullptr, file, &running) != FALSE;
    const CParameterExportImportFileError* error = report.GetFileError();
    if (loaded != (error == nullptr) || (error && error->description != "Failed Loading Binary Format"))
        __builtin_trap();

    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    zpf.ReadFileInfo(nullptr, fileInfo, &running);
    zpf.ReadToolInfos(nullptr, toolInfos, &running);
    zpf.ReadDeviceCommissioning(nullptr, commissioning, &running);
    WORD version[4] = {};
    zpf.GetDeviceVersion(&version[0], &version[1], &version[2], &version[3]);

    CObjectDictionary dictionary;
    if (zpf.ReadObjectDictionary(nullptr, dictionary, &running))
    {
        size_t entries = 0;
        const auto cursor = dictionary.CreateListCursor();
        for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
        {
            std::string value;
            static_cast<CObjectEntry*>(cursor->GetCurrent())->GetValueText(&value);
            ++entries;
        }
        if (entries > size / 8)
            __builtin_trap();
    }
    return 0;
}

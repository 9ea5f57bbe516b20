/*
 * Fills the header records of a DCF through the process, then writes them and the dictionary into
 * a file and saves it. Filling comes first, since the records are read-only while writing.
 */
#include "exchange/DcfWriting.h"

#include <functional>

#include "exchange/DictionaryWalk.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/CANopenParameterFile.h"

bool FillDcfHeaderRecords(CParameterProcessBase& process, SDcfHeaderRecords& records, const std::string& path)
{
    return process.FillFileInfo(&records.fileInfo, path) && process.FillToolInfos(&records.toolInfos) &&
           process.FillDeviceCommissioning(&records.commissioning);
}

bool WriteDcf(CParameterProcessBase& process, CCANopenParameterFile& file, const SDcfHeaderRecords& records,
              const CObjectDictionary& dictionary, const std::string& path, const ParameterRunFlag* pRun)
{
    // Each lambda runs when the loop reaches it, and Save stands last so that it follows every
    // write.
    const std::function<BOOL()> steps[] = {
        [&] { return file.WriteFileInfo(&process, records.fileInfo, pRun); },
        [&] { return file.WriteToolInfos(&process, records.toolInfos, pRun); },
        [&] { return file.WriteDeviceCommissioning(&process, records.commissioning, pRun); },
        [&] { return file.WriteObjectDictionary(&process, dictionary, pRun); },
        [&] { return file.Save(&process, path, pRun); },
    };
    // The flag is read again before each step; a null pRun writes nothing.
    for (const std::function<BOOL()>& write : steps)
        if (!Running(pRun) || !write())
            return false;
    return true;
}

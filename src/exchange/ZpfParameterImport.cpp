/*
 * Imports a ZPF file with the help of a DCF template, which sets the list of objects while the
 * file gives the values. Steps hands ImportDictionary the steps in order: load the file, load the
 * template, read the file's dictionary, pass it through the template. They all work on one
 * dictionary, the same one ImportDictionary is given for the device.
 */
#include "exchange/ZpfParameterImport.h"

#include "exchange/CANopenParameterDevice.h"
#include "exchange/DcfParameterImport.h"
#include "exchange/DictionaryWalk.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ZpfParameterFile.h"

CZpfParameterImport::CZpfParameterImport() = default;

CZpfParameterImport::~CZpfParameterImport()
{
    StopThread();
}

BOOL CZpfParameterImport::GetFileFormatInfo(std::string* pTitle, std::string* pExtension)
{
    const CZpfParameterFile file;
    return file.GetFormatInfo(pTitle, pExtension);
}

bool CZpfParameterImport::Steps()
{
    // The steps below hold this object, the dictionary and the run flag by reference, so they may
    // only run while this call lasts.
    CDcfParameterFile templateFile;
    templateFile.SetReportHandling(m_pReportHandling);
    const ParameterRunFlag* pRun = RunFlag();
    CFullObjectDictionary dictionary;
    return ImportDictionary(
        this, m_pParameterDevice, &dictionary, pRun,
        {
            [&] {
                if (!ReadFileStep(m_fileName, [&] { return m_pFile->Load(this, m_fileName, pRun) != FALSE; }))
                    return false;
                // Rewound here so that the next step loads the template from its beginning.
                m_pTemplateFile->SeekToBegin();
                return true;
            },
            [&] { return templateFile.LoadFromMemFile(this, *m_pTemplateFile, pRun) != FALSE; },
            [&] {
                return ReadFileStep(m_fileName,
                                    [&] { return m_pFile->ReadObjectDictionary(this, dictionary, pRun) != FALSE; });
            },
            // The template's objects with the file's values; a file object the template lacks is
            // reported by the writing and ends the run before the device is touched.
            [&] {
                return templateFile.WriteObjectDictionary(this, dictionary, pRun) &&
                       templateFile.ReadObjectDictionary(this, dictionary, pRun);
            },
        });
}

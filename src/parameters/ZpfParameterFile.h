#pragma once
// Parameter files of the older binary format (ZPF), read only: a serialisation archive of the
// class library with a header and then one record per object value up to the end of the file.
//
// Header, in file order: tool version (string), node id (8 bits), date ("DD.MM.YYYY HH.MM"), a
// second text, a 32-bit value, the device version (four 16-bit words), the user and the
// description (strings). Record: index (16 bits), sub-index (8 bits), name (string), CANopen
// data type (16 bits), access type (string) and value text (string).
//
// Strings carry the archive's length prefix: one byte below 255, else 0xFF and 16 bits, 0xFFFF and
// 32 bits, 0xFFFFFFFF and 64 bits; a 16-bit 0xFFFE marks UTF-16 characters (converted to the
// narrow code page) and starts the prefix again. Every length is checked against the bytes that
// remain before anything is allocated for it.

#include <memory>
#include <string>

#include "parameters/CANopenParameterFile.h"
#include "parameters/ObjectDictionary.h"

class CArchive;

class CZpfParameterFile : public CCANopenParameterFile
{
    DECLARE_DYNCREATE(CZpfParameterFile)

public:
    CZpfParameterFile();
    ~CZpfParameterFile() override;

    // Header and records in place of the last file's; a file that ends inside a field or a record
    // fails with "Failed Loading Binary Format", keeping what was read before.
    BOOL LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning) override;
    // The format is read only: fails before any file is created or touched.
    BOOL Save(IParameterFileJob* process, const std::string& path, const ParameterRunFlag* pRunning) override;

    // Description, and creation and modification from the header's date, both by the header's
    // user. A date that does not convert fails after Description was set.
    BOOL ReadFileInfo(IParameterFileJob* process, CFileInfo& fileInfo, const ParameterRunFlag* pRunning) override;
    BOOL ReadToolInfos(IParameterFileJob* process, CToolInfos& toolInfos, const ParameterRunFlag* pRunning) override;
    BOOL ReadDeviceCommissioning(IParameterFileJob* process, CDeviceCommissioning& commissioning,
                                 const ParameterRunFlag* pRunning) override;
    // Copies of the loaded entries in place of the dictionary's; FALSE before a load.
    BOOL ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                              const ParameterRunFlag* pRunning) override;

    // The header's device version in file order; zeros before a load.
    BOOL GetDeviceVersion(WORD* word1, WORD* word2, WORD* word3, WORD* word4) const;

private:
    struct SHeader
    {
        std::string toolVersion;
        BYTE nodeId = 0;
        std::string date;
        std::string secondText;
        DWORD value = 0;
        WORD deviceVersion[4] = {};
        std::string user;
        std::string description;
    };

    static bool ReadHeader(CArchive& archive, SHeader& header);

    SHeader m_header;
    std::unique_ptr<CObjectDictionary> m_pDictionary;
};

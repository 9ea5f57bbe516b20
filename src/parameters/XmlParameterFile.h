#pragma once
// Device configuration files of this system's own XML format ("VELOR Device Configuration"),
// written into a loaded template: Device holds File (the file information) and Tool (the tool
// version), Application holds ObjectList with Object and SubObject elements. The object list
// reads as the XDC one does, except that dataType holds a type name ("UInt32"), "RWC" reads as
// "RW" and there is no PDO mapping and no flags.
//
// The writers append: each WriteFileInfo adds one more File (the readers take the first). Dates
// and times are written "MM-DD-YYYY HH:MMAM" and read back in that form, to the minute; a date
// "YYYY-MM-DD" is read as well. The format has no commissioning.
//
// Every operation starts from the root element and leaves it current again.

#include "parameters/XmlTemplateParameterFile.h"

class CXmlParameterFile : public CXmlTemplateParameterFile
{
    DECLARE_DYNCREATE(CXmlParameterFile)

public:
    CXmlParameterFile();
    ~CXmlParameterFile() override;

    // Name, Creator, CreationDate, Version and Revision are required; a missing ModifiedBy reads
    // as empty, a missing modification date as 1970-01-01. Description is not read. EDSVersion
    // becomes "4.0".
    BOOL ReadFileInfo(IParameterFileJob* process, CFileInfo& fileInfo, const ParameterRunFlag* pRunning) override;
    BOOL WriteFileInfo(IParameterFileJob* process, const CFileInfo& fileInfo,
                       const ParameterRunFlag* pRunning) override;
    // Device/Tool/Version.
    BOOL ReadToolInfos(IParameterFileJob* process, CToolInfos& toolInfos, const ParameterRunFlag* pRunning) override;
    BOOL WriteToolInfos(IParameterFileJob* process, const CToolInfos& toolInfos,
                        const ParameterRunFlag* pRunning) override;
    BOOL ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                              const ParameterRunFlag* pRunning) override;
    BOOL WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                               const ParameterRunFlag* pRunning) override;

private:
    // Runs the operation with the chain of elements below the root current; FALSE when one is
    // missing. The root is current afterwards.
    template <class Operation>
    BOOL Below(const std::initializer_list<const char*>& path, Operation operation);
    BOOL ReadFileElements(CFileInfo& fileInfo, const ParameterRunFlag* pRunning);
    BOOL WriteFileElements(const CFileInfo& fileInfo);
};

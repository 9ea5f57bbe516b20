#pragma once
// CANopen device configuration files (DCF): INI-syntax text with the sections and keys of CiA 306
// as this system uses them, held in an INI model (CIniFileParser).
//
// Two ways of use:
// - update mode: a loaded template (the device's description with every object) gets the header
//   records and the object values written into it and is saved again; only the keys written
//   change, everything else (comments, sections, keys, order) is written back as it was read;
// - build mode: BuildFile makes a complete new file from records and an object dictionary.
//
// Object sections are named by the index ("%.4X", as 1018), sub-object sections by index and
// sub-index ("%.4Xsub%X", as 1A00sub1A). A record or array is read by probing its sub-object
// sections; a compact array (CompactSubObj=N, no sub-object sections) is read as N sub-entries and
// expanded into explicit sub-object sections before values are written into it.
//
// Every operation but LoadFromMemFile and BuildFile fails while there is no model. Values read
// from the file convert without message boxes, and the model's own message boxes are off.
//
// The reader keeps only a value's first text run, so a text holding a symbol (";", "=", a
// bracket, a line end) or blanks at its edges would come back changed: it is not written, the
// report names it as not exported, and where the reader requires the key (the header records,
// ParameterName, the comment lines) the operation fails. A value is written only when its text
// also converts back to the same value. An object or sub-object whose section stands twice in
// the file is refused as it is read ("Object Defined Twice!"): which one a lookup finds depends
// on the lookups before it. A listed object without its section fails its list as well, with a
// report line that names the object and the list.

#include <bitset>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parameters/CANopenParameterFile.h"
#include "parameters/IniFileParser.h"
#include "parameters/ObjectEntry.h"
#include "parameters/StructuredObjectEntry.h"

class CDcfParameterFile : public CCANopenParameterFile
{
    DECLARE_DYNCREATE(CDcfParameterFile)

public:
    CDcfParameterFile();
    ~CDcfParameterFile() override;

    // A new model parsed from the file; a file that does not parse reports the parser's text with
    // the file's path (the partly filled model stays).
    BOOL LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning) override;
    // The model written in place of the file's content.
    BOOL StoreToMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning) override;

    // The header records. A reader stops with FALSE at the first missing key (the fields read
    // before it keep their values); once the run flag is found cleared, the remaining fields get
    // defaults (empty, 0, the time value 0) and the result is TRUE.
    BOOL ReadFileInfo(IParameterFileJob* process, CFileInfo& fileInfo, const ParameterRunFlag* pRunning) override;
    BOOL ReadToolInfos(IParameterFileJob* process, CToolInfos& toolInfos, const ParameterRunFlag* pRunning) override;
    BOOL ReadDeviceCommissioning(IParameterFileJob* process, CDeviceCommissioning& commissioning,
                                 const ParameterRunFlag* pRunning) override;
    // A writer finds its section or inserts it ([FileInfo] first in the file, [ToolInfos] after
    // [FileInfo], [DeviceComissioning] after [DeviceInfo]; first in the file when that one is
    // missing), gives existing keys their new values in place and adds missing keys after the
    // section's last key line. The run flag found cleared stops the writing with TRUE.
    BOOL WriteFileInfo(IParameterFileJob* process, const CFileInfo& fileInfo,
                       const ParameterRunFlag* pRunning) override;
    // Both add one empty line at the end of their section on each call.
    BOOL WriteToolInfos(IParameterFileJob* process, const CToolInfos& toolInfos,
                        const ParameterRunFlag* pRunning) override;
    BOOL WriteDeviceCommissioning(IParameterFileJob* process, const CDeviceCommissioning& commissioning,
                                  const ParameterRunFlag* pRunning) override;
    // A value that reads back unchanged (no symbol, no line end, no blanks at its edges).
    BOOL CanHoldHeaderText(const std::string& text) const override;

    // The objects of [MandatoryObjects], [OptionalObjects] and [ManufacturerObjects], in list
    // order, in place of the dictionary's entries. A run flag cleared inside a list fails; found
    // cleared between two lists it ends with TRUE and the objects read so far.
    BOOL ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                              const ParameterRunFlag* pRunning) override;
    // The values of the dictionary's visible entries as ParameterValue of their sections, after
    // the compact objects have been expanded.
    BOOL WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                               const ParameterRunFlag* pRunning) override;

    // The device-description sections.
    BOOL ReadDeviceInfo(IParameterFileJob* process, CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL ReadComments(IParameterFileJob* process, CComments& comments, const ParameterRunFlag* pRunning);
    BOOL ReadDummyUsage(IParameterFileJob* process, CDummyUsage& dummyUsage, const ParameterRunFlag* pRunning);
    // The version numbers of the comment lines that an XDC file makes ("Software Version: 0x2126"),
    // read as hexadecimal; a result without its line is left as it was. FALSE without [Comments].
    BOOL ReadVersionInfo(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber,
                         WORD* applicationVersion);

    // A complete new file in place of the model: banner, header sections, device description,
    // object lists and one section per object and sub-object. An empty Description of the file
    // information becomes "Device Configuration File".
    BOOL BuildFile(IParameterFileJob* process, CFileInfo& fileInfo, const CComments& comments,
                   const CToolInfos& toolInfos, const CDeviceInfo& deviceInfo, const CDummyUsage& dummyUsage,
                   const CDeviceCommissioning& commissioning, const CObjectDictionary& dictionary,
                   const ParameterRunFlag* pRunning);

    // The model, null before a load or a build.
    const CIniFileParser* GetModel() const { return m_pModel.get(); }

private:
    using CSection = CIniFileParser::CSection;
    struct SObjectKeys;
    // How a missing ObjectType key is taken: the array read from the file defaults it, the
    // expansion of the section requires it.
    enum class EObjectTypeKey
    {
        defaultsTo7,
        required,
    };
    enum class EKeysRead
    {
        read,
        stopped, // the run flag was found cleared before a key
        missing, // a required key
    };

    BOOL ReadObjectList(IParameterFileJob* process, const char* listName, CObjectDictionary& dictionary,
                        DWORD* progress, const ParameterRunFlag* pRunning, std::bitset<0x10000>* listed);
    // A listed object whose section is missing is reported with its list.
    BOOL ReadObject(const char* listName, WORD index, CObjectDictionary& dictionary,
                    const ParameterRunFlag* pRunning);
    // For a list key that gives no 16-bit index: true when the key is missing (skipped), false,
    // with its text reported, when it holds something else (a number beyond 0xFFFF, no number).
    bool IsMissingIndex(const char* listName, CSection* section, const std::string& key);
    // TRUE, with "Object Defined Twice!" reported, when the model holds two sections of the name.
    bool IsDefinedTwice(const std::string& sectionName, WORD index, BYTE subIndex, CSection* section);
    BOOL ReadRecord(CSection* section, WORD index, BYTE subNumber, CObjectDictionary& dictionary,
                    const ParameterRunFlag* pRunning);
    BOOL ReadCompactObject(CSection* section, WORD index, BYTE count, CObjectDictionary& dictionary,
                           const ParameterRunFlag* pRunning);
    // The keys of a compact object's section, for reading it and for expanding it; a null run
    // flag is never found cleared.
    EKeysRead ReadObjectKeys(CSection* section, EObjectTypeKey objectType, const ParameterRunFlag* pRunning,
                             SObjectKeys* keys);
    BOOL ReadPlainObject(CSection* section, WORD index, CObjectDictionary& dictionary,
                         const ParameterRunFlag* pRunning);
    BOOL ReadEntry(CSection* section, WORD index, BYTE subIndex, CObjectEntry& entry,
                   const ParameterRunFlag* pRunning);
    // The object read into the dictionary while the run flag is set; FALSE, reported, when the
    // dictionary does not take it.
    template <class Entry>
    BOOL AddReadObject(CObjectDictionary& dictionary, const Entry& object, const ParameterRunFlag* pRunning);

    // A value that would read back changed is not written but reported, and the entry succeeds.
    BOOL WriteEntryValue(const CObjectEntry& entry);
    // Marks each index for which one of the section names begins as the sections of its
    // sub-objects do; an entry of sub-index 0 of an unmarked index goes into the object's
    // section without a lookup of the sub-object's.
    void MarkSubObjectSections(const CStringArray& names);
    // Header texts left unwritten (key, text), each reported as not exported; FALSE when there
    // are any, as the header keys are required.
    using RefusedTexts = std::vector<std::pair<std::string, std::string>>;
    BOOL ReportRefused(const RefusedTexts& refused);
    // A header record's keys into its section, found or inserted after the other one, with an
    // empty line added at its end if asked; FALSE when a key could not be written or a text was
    // refused.
    template <class Keys, class Record>
    BOOL WriteRecordSection(const char* sectionName, const std::string& previousSectionName, const Keys& keys,
                            const Record& record, bool addEmptyLine, const ParameterRunFlag* pRunning);
    BOOL ExpandCompactObjects(const ParameterRunFlag* pRunning);
    BOOL ExpandCompactObject(const std::string& name, BYTE count, const ParameterRunFlag* pRunning);

    // A header record's keys into a new section and an empty line after it; FALSE when a key could
    // not be written or a text was refused.
    template <class Keys, class Record>
    BOOL BuildRecordSection(const char* sectionName, const Keys& keys, const Record& record, const size_t* order,
                            BOOL afterLastLine, const ParameterRunFlag* pRunning);
    BOOL BuildBanner();
    BOOL BuildFileInfo(CFileInfo& fileInfo);
    BOOL BuildToolInfos(const CToolInfos& toolInfos);
    BOOL BuildComments(const CComments& comments);
    BOOL BuildDeviceInfo(const CDeviceInfo& deviceInfo, const ParameterRunFlag* pRunning);
    BOOL BuildDeviceCommissioning(const CDeviceCommissioning& commissioning);
    BOOL BuildDummyUsage(const CDummyUsage& dummyUsage, const ParameterRunFlag* pRunning);
    BOOL BuildObjectDictionary(const CObjectDictionary& dictionary, const ParameterRunFlag* pRunning);
    BOOL BuildObjectList(const char* listName, int list, const CObjectDictionary& dictionary,
                         const ParameterRunFlag* pRunning);
    BOOL BuildEntrySection(const std::string& name, const CObjectEntry& entry);
    // A new section for an object or sub-object with its ParameterName and ObjectType keys, led by
    // SubNumber when a count of sub-objects is given.
    template <class Entry>
    BOOL BuildObjectSectionHead(const std::string& name, const Entry& entry, const DWORD* subNumber,
                                CSection** section);

    // The section of that name, inserted after the section of the other name (at the head when
    // that one is missing) when the model has none.
    CSection* FindOrInsertSection(const std::string& name, const std::string& previousSectionName);

    std::unique_ptr<CIniFileParser> m_pModel;
    // By index, whether a sub-object section of it may stand in the model; marked as the compact
    // objects are expanded, kept while values are written, empty before.
    std::vector<bool> m_subObjectSections;
    // Scratch entries of the object reader.
    CObjectEntry m_entry;
    CStructuredObjectEntry m_structuredEntry;
};

/*
 * Reads and writes the file information, the tool version and the object list of one XML
 * configuration format, working on the document in m_pDocument. Each public reader or writer goes
 * through Below, which walks from the root to the wanted element, runs an operation there and
 * returns to the root. The operations thus share the document's cursor and depend on where Below
 * has put it. Dates pass through ReadDateTime and ParseDateTime, which join a date element and a
 * time element into one stamp. Without a document, Below returns FALSE and no operation runs.
 */
#include "parameters/XmlParameterFile.h"

#include <cstdlib>

#include "parameters/ParameterFileRecords.h"
#include "parameters/XmlDocumentBuilder.h"
#include "parameters/XmlDocumentHelper.h"

IMPLEMENT_DYNCREATE(CXmlParameterFile, CXmlTemplateParameterFile)

namespace
{
// The constructor hands the list name to the base class, and both dictionary methods use it as the
// last step of their path, so it has to come from this one place.
const CXmlTemplateParameterFile::SObjectListFormat k_XmlObjectList = {"ObjectList", "Object", "SubObject", false};

// The number of count decimal digits at the position; -1 when they are not all digits.
int Digits(const std::string& text, size_t position, size_t count)
{
    // Keeps the loop from reading past the end of a short text.
    if (position + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = position; i < position + count; ++i)
    {
        // Signs and blanks fail as well, so a negative result can only mean failure.
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // For "07" the value goes from 0 to 7. The callers ask for four digits at most, which
        // cannot overflow an int.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A date as the writer puts it, "MM-DD-YYYY HH:MMAM" (12-hour clock, "AM" or "PM"), or a date
// "YYYY-MM-DD" with an optional 24-hour "HH:MM" after it. hasTime tells whether a time of day
// came with it. False for any other text and for a year below 1900, a month outside 1-12, a day
// outside 1-31 or a time out of range.
bool ParseDateTime(const std::string& text, LocalTimeFields& fields, bool* hasTime)
{
    size_t end = 0;
    // The places of the dashes choose the form before any digit is read: "2021-03-07" has them at
    // 4 and 7, "03-07-2021" at 2 and 5. The length is tested first so that these positions exist.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-')
    {
        fields.year = Digits(text, 0, 4);
        fields.month = Digits(text, 5, 2);
        fields.day = Digits(text, 8, 2);
    }
    else if (text.size() >= 10 && text[2] == '-' && text[5] == '-')
    {
        fields.month = Digits(text, 0, 2);
        fields.day = Digits(text, 3, 2);
        fields.year = Digits(text, 6, 4);
    }
    else
        return false;
    end = 10;
    // The lower bounds also turn down the -1 that Digits gives for a part that is not all digits.
    if (fields.year < 1900 || fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31)
        return false;
    // A date alone stands for 01:00, the hour that ReadDateTime also starts from.
    fields.hour = 1;
    fields.minute = 0;
    fields.second = 0;
    *hasTime = false;
    if (end == text.size())
        return true;
    // A blank and "HH:MM" take six characters after the date. With exactly that many, the substr
    // below starts at the end of the text and gives an empty suffix, which means the 24-hour form.
    if (text[end] != ' ' || text.size() < end + 6 || text[end + 3] != ':')
        return false;
    const int hour = Digits(text, end + 1, 2);
    const int minute = Digits(text, end + 4, 2);
    const std::string suffix = text.substr(end + 6);
    if (minute < 0 || minute > 59)
        return false;
    if (suffix == "AM" || suffix == "PM")
    {
        if (hour < 1 || hour > 12)
            return false;
        // The remainder turns hour 12 into 0 before the afternoon is added: 12:05AM gives 0,
        // 12:05PM gives 12 and 03:05PM gives 15.
        fields.hour = hour % 12 + (suffix == "PM" ? 12 : 0);
    }
    else if (suffix.empty() && hour >= 0 && hour <= 23)
        fields.hour = hour;
    else
        return false;
    fields.minute = minute;
    *hasTime = true;
    return true;
}

// The point in time of a date element and its time element. A time element that holds a time
// of day gives it; otherwise the date's own time, or 01:00. Without the date element: required
// fails, else 1970-01-01 01:00.
bool ReadDateTime(CXmlDocumentHelper& reader, const char* dateName, const char* timeName, bool required,
                  TIME64* time)
{
    LocalTimeFields fields;
    fields.hour = 1;
    std::string text;
    if (reader.GetChildText(dateName, 0, text))
    {
        bool hasTime = false;
        // A date that is there but does not parse fails even when it is not required, so a
        // malformed ModificationDate ends the reading while a missing one does not.
        if (!ParseDateTime(text, fields, &hasTime))
            return false;
        // Parsed into fields of its own, because a text that fails halfway has already changed
        // some of them. The time element has to be a full date and time, of which only hour and
        // minute are taken; its day is ignored.
        LocalTimeFields timeFields;
        if (reader.GetChildText(timeName, 0, text) && ParseDateTime(text, timeFields, &hasTime) && hasTime)
        {
            fields.hour = timeFields.hour;
            fields.minute = timeFields.minute;
        }
    }
    else if (required)
        return false;
    return MakeLocalTime(fields, time);
}
} // namespace

CXmlParameterFile::CXmlParameterFile() : CXmlTemplateParameterFile(k_XmlObjectList.list)
{
    SetFormat("VELOR Device Configuration", "xml", 1);
}

CXmlParameterFile::~CXmlParameterFile() = default;

// Runs the operation only when every element of the path was entered: with Device present and File
// missing, entered stays at 1 for a path of 2 and the result is FALSE. The operation may leave the
// cursor anywhere in the document, as the root is made current again after it.
template <class Operation>
BOOL CXmlParameterFile::Below(const std::initializer_list<const char*>& path, Operation operation)
{
    if (!m_pDocument)
        return FALSE;
    XML_PARSER& document = *m_pDocument;
    document.Move_To_Root();
    BOOL result = FALSE;
    size_t entered = 0;
    for (const char* name : path)
    {
        if (!document.Move_To_Child(name))
            break;
        ++entered;
    }
    if (entered == path.size())
        result = operation();
    document.Move_To_Root();
    return result;
}

// Runs with File current. Each lambda of the list is one step whose result says whether the
// reading may go on, so a step for an optional element has to return true when that element is
// missing.
BOOL CXmlParameterFile::ReadFileElements(CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    CXmlDocumentHelper reader;
    reader.Attach(m_pDocument.get());
    const auto text = &CXmlDocumentHelper::GetChildText;
    const auto int8 = &CXmlDocumentHelper::GetChildInt8;
    // A date element and its time element into the date and the time of one stamp.
    auto stamp = [&](const char* dateName, const char* timeName, bool required,
                     void (CFileInfo::*setDate)(const TIME64*), void (CFileInfo::*setTime)(const TIME64*)) {
        // One stamp goes to both setters, so the date and the time come from the same moment.
        // Neither setter is called when the stamp cannot be read.
        TIME64 time = 0;
        if (!ReadDateTime(reader, dateName, timeName, required, &time))
            return false;
        (fileInfo.*setDate)(&time);
        (fileInfo.*setTime)(&time);
        return true;
    };
    // In this order; the first missing required element ends the reading.
    const bool read = ReadInOrder(pRunning, {
        [&] { return reader.ReadChildInto(text, "Name", fileInfo, &CFileInfo::SetFileName); },
        [&] { return reader.ReadChildInto(text, "Creator", fileInfo, &CFileInfo::SetCreatedBy); },
        [&] {
            return stamp("CreationDate", "CreationTime", true, &CFileInfo::SetCreationDate,
                         &CFileInfo::SetCreationTime);
        },
        [&] {
            // The empty text replaces whatever fileInfo held before, so an old name does not pass
            // for one from this file.
            if (!reader.ReadChildInto(text, "ModifiedBy", fileInfo, &CFileInfo::SetModifiedBy))
                fileInfo.SetModifiedBy(std::string());
            return true;
        },
        [&] {
            return stamp("ModificationDate", "ModificationTime", false, &CFileInfo::SetModificationDate,
                         &CFileInfo::SetModificationTime);
        },
        [&] { return reader.ReadChildInto(int8, "Version", fileInfo, &CFileInfo::SetFileVersion); },
        [&] {
            if (!reader.ReadChildInto(int8, "Revision", fileInfo, &CFileInfo::SetFileRevision))
                return false;
            // Set in the last step, so a reading that ended earlier does not reach it.
            fileInfo.SetEDSVersion("4.0");
            return true;
        },
    });
    return read ? TRUE : FALSE;
}

BOOL CXmlParameterFile::ReadFileInfo(IParameterFileJob*, CFileInfo& fileInfo, const ParameterRunFlag* pRunning)
{
    return Below({"Device", "File"}, [&] { return ReadFileElements(fileInfo, pRunning); });
}

// Runs with Device current, because File itself is added here.
BOOL CXmlParameterFile::WriteFileElements(const CFileInfo& fileInfo)
{
    CXmlDocumentBuilder builder;
    builder.Attach(m_pDocument.get());
    if (!builder.AddElement("File"))
        return FALSE;
    // Name, Description, Creator, CreationDate and Version are required; the result is that of
    // Revision.
    if (!builder.AddTextElement("Name", fileInfo.GetFileName().c_str()) ||
        !builder.AddTextElement("Description", fileInfo.GetDescription().c_str()) ||
        !builder.AddTextElement("Creator", fileInfo.GetCreatedBy().c_str()) ||
        !builder.AddDateTimeElement("CreationDate", fileInfo.GetCreationTime()))
        return FALSE;
    // The results of these four calls are not checked, which fits ReadFileElements: it accepts a
    // file without any of these elements. Date and time elements get the same stamp; the reader
    // takes the day from the first and the hour and minute from the second.
    builder.AddDateTimeElement("CreationTime", fileInfo.GetCreationTime());
    builder.AddTextElement("ModifiedBy", fileInfo.GetModifiedBy().c_str());
    builder.AddDateTimeElement("ModificationDate", fileInfo.GetModificationTime());
    builder.AddDateTimeElement("ModificationTime", fileInfo.GetModificationTime());
    if (!builder.AddIntElement("Version", fileInfo.GetFileVersion()))
        return FALSE;
    return builder.AddIntElement("Revision", fileInfo.GetFileRevision()) ? TRUE : FALSE;
}

BOOL CXmlParameterFile::WriteFileInfo(IParameterFileJob*, const CFileInfo& fileInfo, const ParameterRunFlag*)
{
    return Below({"Device"}, [&] { return WriteFileElements(fileInfo); });
}

BOOL CXmlParameterFile::ReadToolInfos(IParameterFileJob*, CToolInfos& toolInfos, const ParameterRunFlag*)
{
    // The operation needs Tool to be current. When Version is missing, toolInfos keeps the version
    // it had.
    return Below({"Device", "Tool"}, [&] {
        CXmlDocumentHelper reader;
        reader.Attach(m_pDocument.get());
        std::string version;
        if (!reader.GetChildText("Version", 0, version))
            return FALSE;
        toolInfos.SetToolVersion(version);
        return TRUE;
    });
}

BOOL CXmlParameterFile::WriteToolInfos(IParameterFileJob*, const CToolInfos& toolInfos, const ParameterRunFlag*)
{
    // The path ends at Device since Tool is added by the operation; Version is tried only after
    // Tool was added.
    return Below({"Device"}, [&] {
        CXmlDocumentBuilder builder;
        builder.Attach(m_pDocument.get());
        return builder.AddElement("Tool") && builder.AddTextElement("Version", toolInfos.GetToolVersion().c_str())
                   ? TRUE
                   : FALSE;
    });
}

BOOL CXmlParameterFile::ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                                             const ParameterRunFlag* pRunning)
{
    return Below({"Application", k_XmlObjectList.list},
                 [&] { return ReadObjectList(process, k_XmlObjectList, dictionary, pRunning); });
}

BOOL CXmlParameterFile::WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                                              const ParameterRunFlag* pRunning)
{
    // Unlike File and Tool, the list element is not created here. It has to be in the loaded
    // document already, else the result is FALSE and no value is written.
    return Below({"Application", k_XmlObjectList.list},
                 [&] { return WriteObjectValues(process, k_XmlObjectList, dictionary, pRunning); });
}

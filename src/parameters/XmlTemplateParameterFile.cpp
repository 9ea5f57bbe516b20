/*
 * Keeps a loaded XML document as a template: its object list is read into a dictionary, and
 * dictionary values are written back into the same document as actualValue attributes.
 * LoadFromMemFile comes first, since it creates the document and attaches the reader that the
 * other steps use without a check. Reading goes from the list through each object to its
 * attributes; writing looks up the leaf for each dictionary entry. A leaf is a sub-object, or an
 * object that has none. Document and reader share one cursor, so each step has to leave it where
 * the next expects it.
 */
#include "parameters/XmlTemplateParameterFile.h"

#include "core/TextMatch.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ObjectEntry.h"
#include "parameters/ParameterFileTexts.h"
#include "parameters/StructuredObjectEntry.h"
#include "parameters/XmlDocumentHelper.h"
#include "platform/File.h"

IMPLEMENT_DYNAMIC(CXmlTemplateParameterFile, CCANopenParameterFile)

namespace
{
// The text stored as the access type: a read-write object mapped into a PDO says in which
// direction ("rwr" read by a TPDO, "rww" written by an RPDO).
std::string AccessTypeText(const std::string& access, const std::string& mapping, bool canOpenAttributes)
{
    // Without CANopen attributes the mapping plays no part: RWC becomes RW and other texts pass
    // unchanged. With them, "rw" and "TPDO" give "rwr", while "rw" and "no" stay "rw".
    if (!canOpenAttributes)
        return EqualNoCase(access, "RWC") ? std::string("RW") : access;
    if (EqualNoCase(access, "rw") && EqualNoCase(mapping, "TPDO"))
        return "rwr";
    if (EqualNoCase(access, "rw") && EqualNoCase(mapping, "RPDO"))
        return "rww";
    return access;
}
} // namespace

CXmlTemplateParameterFile::CXmlTemplateParameterFile(const char* listName) : m_listName(listName)
{
}

CXmlTemplateParameterFile::~CXmlTemplateParameterFile() = default;

BOOL CXmlTemplateParameterFile::LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag*)
{
    // The old document is freed before the new one is built, so that two large ones are not held
    // at once. The reader is attached anew because the parser it was attached to is gone.
    m_pDocument.reset();
    file.SeekToBegin();
    m_pDocument = std::make_unique<XML_PARSER>();
    m_reader.Attach(m_pDocument.get());
    SetStatusText(process, "Loading File");
    // Leaving the list's content out keeps it as text until ReadObjectList asks for it piece by
    // piece.
    if (m_listsInPieces ? m_pDocument->Load_From_File_Leaving_Out(&file, m_listName)
                        : m_pDocument->Load_From_File(&file))
        return TRUE;
    // A document that failed to parse is no template: what the parser made of it goes.
    m_pDocument->Clear_Document();
    ReportFileError(FILE_ERROR_LOADING, ReportedPath(file), "Failed Parsing File");
    return FALSE;
}

BOOL CXmlTemplateParameterFile::CanHoldHeaderText(const std::string& text) const
{
    return XML_PARSER::Holds_Text(text) ? TRUE : FALSE;
}

BOOL CXmlTemplateParameterFile::StoreToMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag*)
{
    // Without a document the call fails with no report; a save that fails is reported below.
    if (!m_pDocument)
        return FALSE;
    SetStatusText(process, "Storing File");
    if (m_pDocument->Save_To_File(&file))
        return TRUE;
    ReportFileError(FILE_ERROR_STORING, ReportedPath(file), StoreFailureText(file));
    return FALSE;
}

// Goes down from the list to its first object and from an object to its first sub-object. An
// object without sub-objects is a leaf itself, so the cursor stays on it and the result is still
// true. False means a list without objects.
bool CXmlTemplateParameterFile::EnterLeaf(const SObjectListFormat& format, SLeafCursor& cursor)
{
    XML_PARSER& document = *m_pDocument;
    if (document.GetName() == format.list && !document.Move_To_Child(format.object))
        return false;
    if (document.GetName() == format.object)
    {
        WORD index = 0;
        if (m_reader.GetAttributeHex16("index", index))
        {
            // A sub-object carries just its sub-index, so the index of the object above is
            // remembered before the cursor goes down.
            cursor.objectIndex = index;
            document.Move_To_Child(format.subObject);
        }
    }
    return true;
}

// Walks the leaves as a ring. With the leaves 1000, 1018/0 and 1018/1, the step from 1000 leads to
// 1018/0, then to 1018/1, then back to 1000.
bool CXmlTemplateParameterFile::AdvanceLeaf(const SObjectListFormat& format, SLeafCursor& cursor)
{
    XML_PARSER& document = *m_pDocument;
    if (document.GetName() == format.subObject)
    {
        if (document.Move_To_Next(format.subObject))
            return true;
        // After the last sub-object the cursor goes up to its object, and the code below moves on
        // from there.
        document.Move_To_Parent();
    }
    if (document.GetName() != format.object)
        return false;
    // After the last object the list element, from which the walk enters the first one again.
    if (!document.Move_To_Next(format.object))
        document.Move_To_Parent();
    return EnterLeaf(format, cursor);
}

// An object that is itself the leaf counts as sub-index 0. For a sub-object the index comes from
// the leaf cursor, so objectIndex has to belong to the object above the current node. On false the
// outputs may be half set.
bool CXmlTemplateParameterFile::LeafIdentity(const SObjectListFormat& format, const SLeafCursor& cursor, WORD* index,
                                             BYTE* subIndex)
{
    const XML_PARSER& document = *m_pDocument;
    if (document.GetName() == format.object)
    {
        *subIndex = 0;
        return m_reader.GetAttributeHex16("index", *index);
    }
    if (document.GetName() == format.subObject)
    {
        *index = cursor.objectIndex;
        return m_reader.GetAttributeHex8("subIndex", *subIndex);
    }
    return false;
}

// Tries the current leaf, then the next one, and then an index of all leaves. The index is built
// at the first entry that is out of order and answers directly from then on. The cursor stays on
// the leaf found, where the next search starts. False can also mean that the run was stopped or an
// attribute did not read.
bool CXmlTemplateParameterFile::FindLeaf(const SObjectListFormat& format, WORD index, BYTE subIndex,
                                         SLeafCursor& cursor, const ParameterRunFlag* pRunning)
{
    WORD leafIndex = 0;
    BYTE leafSubIndex = 0;
    if (!LeafIdentity(format, cursor, &leafIndex, &leafSubIndex))
        return false;
    if (leafIndex == index && leafSubIndex == subIndex)
        return true;
    // A dictionary in the document's order finds each entry one step on.
    if (m_leafIndex.empty())
    {
        if (!IsRunning(pRunning) || !AdvanceLeaf(format, cursor) ||
            !LeafIdentity(format, cursor, &leafIndex, &leafSubIndex))
            return false;
        if (leafIndex == index && leafSubIndex == subIndex)
            return true;
        if (!IndexLeaves(format, cursor, pRunning))
            return false;
    }
    const auto found = m_leafIndex.find(LeafKey(index, subIndex));
    if (found == m_leafIndex.end() || !m_pDocument->Move_To_Position(found->second.node))
        return false;
    // The jump did not pass through EnterLeaf, so the object's index is restored by hand;
    // LeafIdentity would otherwise pair the sub-index with the object left behind.
    cursor.objectIndex = found->second.objectIndex;
    return true;
}

bool CXmlTemplateParameterFile::IndexLeaves(const SObjectListFormat& format, SLeafCursor& cursor,
                                            const ParameterRunFlag* pRunning)
{
    // One pass round the list from the current leaf, which it ends on again. A second leaf of
    // one identity keeps the first's place, as the walk from the list would find it.
    WORD startIndex = 0;
    BYTE startSubIndex = 0;
    if (!LeafIdentity(format, cursor, &startIndex, &startSubIndex))
        return false;
    for (;;)
    {
        WORD leafIndex = 0;
        BYTE leafSubIndex = 0;
        if (!IsRunning(pRunning) || !LeafIdentity(format, cursor, &leafIndex, &leafSubIndex))
        {
            // A partial index must not stay: FindLeaf takes one that is not empty as complete and
            // would report the leaves it lacks as absent.
            m_leafIndex.clear();
            return false;
        }
        // The first turn stands on the start leaf too; the test for an empty index lets it pass,
        // so that the walk does not end before it began.
        if (!m_leafIndex.empty() && leafIndex == startIndex && leafSubIndex == startSubIndex)
            return true;
        // emplace leaves an existing key alone, which is what keeps the first of two equal leaves.
        m_leafIndex.emplace(LeafKey(leafIndex, leafSubIndex),
                            SLeafPosition{m_pDocument->Get_Position(), cursor.objectIndex});
        if (!AdvanceLeaf(format, cursor))
        {
            m_leafIndex.clear();
            return false;
        }
    }
}

void CXmlTemplateParameterFile::LeaveLeaf(const SObjectListFormat& format)
{
    XML_PARSER& document = *m_pDocument;
    // Two separate tests, not alternatives: from a sub-object the cursor climbs two levels, from
    // an object one, and ends on the list element in both cases.
    if (document.GetName() == format.subObject)
        document.Move_To_Parent();
    if (document.GetName() == format.object)
        document.Move_To_Parent();
}

// Expects the cursor on the list element and returns it there. Entries come in the dictionary's
// order, each one's leaf is looked up, and its actualValue attribute is set. Values written before
// an error or a stop remain in the document.
BOOL CXmlTemplateParameterFile::WriteObjectValues(IParameterFileJob* process, const SObjectListFormat& format,
                                                  const CObjectDictionary& dictionary,
                                                  const ParameterRunFlag* pRunning)
{
    SLeafCursor cursor;
    // The index holds pointers to nodes of the document, so it is emptied before and after each
    // run and does not outlive the list it was built for.
    m_leafIndex.clear();
    // A list without objects has nothing to fill in, which counts as success.
    if (!EnterLeaf(format, cursor))
        return TRUE;
    SetStatusText(process, "Writing ObjectDictionary to File");
    bool failed = false;
    const auto entries = dictionary.CreateEntryIterator();
    for (entries->MoveFirst(); !entries->IsEnd(); entries->MoveNext())
    {
        // An error in the previous turn ends the loop here, so one failed entry is reported and no
        // more are written. A stopped run counts as failed as well.
        if (failed || !IsRunning(pRunning))
        {
            failed = true;
            break;
        }
        const CObjectEntry* entry = entries->GetCurrent();
        if (!entry)
            continue;
        std::string value;
        if (FindLeaf(format, entry->GetIndex(), entry->GetSubIndex(), cursor, pRunning))
        {
            // An entry that gives no value text is passed over, and its leaf keeps the value from
            // the template.
            if (!entry->GetValueText(&value))
                continue;
            // Written, a write-only entry's text would make the file fail to read: the leaf keeps
            // its value and the report names the entry, as a DCF export does.
            if (entry->IsWriteOnly())
            {
                ReportObjectError(OBJECT_ERROR_WRITING_FILE, entry, k_ValueNotExported);
                continue;
            }
            if (m_pDocument->Put_Attribute("actualValue", value.c_str()))
                continue;
        }
        // Reached when no leaf was found for the entry or the attribute could not be set.
        ReportObjectError(OBJECT_ERROR_WRITING_FILE, entry, k_InternalError);
        failed = true;
    }
    // Runs after a failure too, so that the caller finds the cursor on the list element in either
    // case.
    LeaveLeaf(format);
    m_leafIndex.clear();
    return failed ? FALSE : TRUE;
}

BOOL CXmlTemplateParameterFile::ReadObjectList(IParameterFileJob* process, const SObjectListFormat& format,
                                               CObjectDictionary& dictionary, const ParameterRunFlag* pRunning)
{
    XML_PARSER& document = *m_pDocument;
    StartReadingObjects(process, dictionary);
    // Emptied once per list, not per piece, so that two equal leaves in different pieces are still
    // noticed.
    m_readLeaves.clear();
    // The list's content, in pieces where the load left it out: each piece is read and freed
    // before the next is parsed.
    bool anyObject = false;
    bool ended = false;
    BOOL result = TRUE;
    for (size_t piece = 0; !ended && document.Enter_Piece(piece); ++piece)
    {
        if (document.Move_To_Child(format.object))
        {
            anyObject = true;
            do
            {
                if (!IsRunning(pRunning))
                {
                    ended = true;
                    break;
                }
                const EReadResult read = ReadObject(format, dictionary, pRunning);
                // A failed object makes the result FALSE. A stopped run ends the loops as well but
                // leaves the result as it is.
                if (read == EReadResult::failed)
                    result = FALSE;
                if (read != EReadResult::read)
                {
                    ended = true;
                    break;
                }
            } while (document.Move_To_Next(format.object));
            // The cursor has to be back on the list element before Leave_Piece frees the nodes it
            // stood on. The breaks above leave just the inner loop, so this also runs after a
            // failure or a stop.
            document.Move_To_Parent();
        }
        document.Leave_Piece();
    }
    // A list in which no object was found counts as a failure.
    return anyObject ? result : FALSE;
}

// Reads the object under the cursor and leaves the cursor on it. An object without sub-objects
// becomes a plain entry with sub-index 0; otherwise its sub-objects are gathered in a structured
// entry, which goes into the dictionary once the last of them has been read.
CXmlTemplateParameterFile::EReadResult CXmlTemplateParameterFile::ReadObject(const SObjectListFormat& format,
                                                                             CObjectDictionary& dictionary,
                                                                             const ParameterRunFlag* pRunning)
{
    XML_PARSER& document = *m_pDocument;
    CXmlDocumentHelper& reader = m_reader;
    WORD index = 0;
    std::string name;
    BYTE objectType = 0;
    if (!reader.GetAttributeHex16("index", index) || !reader.GetAttribute("name", name) ||
        !reader.GetAttributeInt8("objectType", objectType))
        return EReadResult::failed;

    if (!document.Move_To_Child(format.subObject))
    {
        if (!IsRunning(pRunning))
            return EReadResult::stopped;
        CObjectEntry entry;
        entry.SetIndex(index);
        entry.SetSubIndex(0);
        if (!ReadEntryAttributes(format, entry))
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &entry, k_FailedReading);
            return EReadResult::failed;
        }
        // Checked before the entry is added, so that a duplicate gets its own report instead of
        // the general one for a refused entry.
        if (!NoteReadLeaf(entry))
            return EReadResult::failed;
        if (!dictionary.AddEntry(&entry))
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &entry, k_InternalError);
            return EReadResult::failed;
        }
        return EReadResult::read;
    }

    CStructuredObjectEntry structured;
    structured.SetIndex(index);
    structured.SetParameterName(name);
    structured.SetObjectType(objectType);
    EReadResult result = EReadResult::read;
    do
    {
        if (!IsRunning(pRunning))
        {
            result = EReadResult::stopped;
            break;
        }
        CObjectEntry entry;
        entry.SetIndex(index);
        BYTE subIndex = 0;
        // Index and sub-index are set before the other attributes are read, so that a report about
        // a bad attribute can name the entry.
        const bool read = reader.GetAttributeHex8("subIndex", subIndex) && entry.SetSubIndex(subIndex) &&
                          ReadEntryAttributes(format, entry);
        if (!read)
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &entry, k_FailedReading);
            result = EReadResult::failed;
            break;
        }
        if (!NoteReadLeaf(entry))
        {
            result = EReadResult::failed;
            break;
        }
        if (!structured.AddChild(&entry))
        {
            ReportObjectError(OBJECT_ERROR_READING_FILE, &entry, k_InternalError);
            result = EReadResult::failed;
            break;
        }
    } while (document.Move_To_Next(format.subObject));
    // Back to the object, also after a break, because ReadObjectList looks for the next object
    // from there.
    document.Move_To_Parent();
    // An object whose sub-objects were read in part is dropped as a whole.
    if (result != EReadResult::read)
        return result;
    if (!dictionary.AddEntry(&structured))
    {
        ReportObjectError(OBJECT_ERROR_READING_FILE, &structured, k_InternalError);
        return EReadResult::failed;
    }
    return EReadResult::read;
}

bool CXmlTemplateParameterFile::NoteReadLeaf(const CObjectEntry& entry)
{
    // A value written back would go to one of two such leaves only, and the document would then
    // hold two values for one object: it is refused as it is read.
    if (m_readLeaves.insert(LeafKey(entry.GetIndex(), entry.GetSubIndex())).second)
        return true;
    ReportObjectError(OBJECT_ERROR_READING_FILE, &entry, k_DuplicateObject);
    return false;
}

// Name and object type are required. The others may be absent and then take a default, but a
// mapping, access type or actual value that the entry refuses makes the whole read fail.
bool CXmlTemplateParameterFile::ReadEntryAttributes(const SObjectListFormat& format, CObjectEntry& entry)
{
    CXmlDocumentHelper& reader = m_reader;
    std::string name;
    BYTE objectType = 0;
    if (!reader.GetAttribute("name", name) || !reader.GetAttributeInt8("objectType", objectType))
        return false;
    entry.SetParameterName(name);
    entry.SetObjectType(objectType);

    std::string dataTypeText;
    const bool hasDataType = reader.GetAttribute("dataType", dataTypeText);
    if (format.canOpenAttributes)
    {
        DWORD dataType = 0;
        // Without the attribute the data type stays 0, and that is what the entry gets.
        reader.GetAttributeHex32("dataType", dataType);
        entry.SetDataType(static_cast<INT32>(dataType));
    }
    else
        entry.SetDataTypeFromName(dataTypeText);

    std::string text;
    // The same string serves both limits, so an absent one is set to empty explicitly; a missing
    // highLimit could otherwise take over the text of lowLimit.
    entry.SetLowLimit(reader.GetAttribute("lowLimit", text) ? text : std::string());
    entry.SetHighLimit(reader.GetAttribute("highLimit", text) ? text : std::string());

    // Read before the access type, which depends on it. Without the attribute "no" stays in force.
    std::string mapping = "no";
    if (format.canOpenAttributes)
    {
        reader.GetAttribute("PDOmapping", mapping);
        if (!entry.SetPdoMappingFromKeyword(mapping))
            return false;
    }
    std::string access = "ro";
    reader.GetAttribute("accessType", access);
    // With CANopen attributes, accessType "rw" and PDOmapping "RPDO" reach the entry as "rww".
    // Without an accessType the entry is read-only.
    if (!entry.SetAccessTypeFromText(AccessTypeText(access, mapping, format.canOpenAttributes)))
        return false;

    std::string defaultValue;
    const bool hasDefault = reader.GetAttribute("defaultValue", defaultValue);
    entry.SetDefaultValue(defaultValue);
    std::string actualValue;
    reader.GetAttribute("actualValue", actualValue);
    // Values read from a file convert without message boxes.
    if (!actualValue.empty() && !entry.SetValueFromText(actualValue, FALSE))
        return false;
    if (format.canOpenAttributes)
    {
        DWORD flags = 0;
        reader.GetAttributeHex32("objFlags", flags);
        entry.SetObjFlags(static_cast<INT32>(flags));
    }

    // The default value's notation decides the display format. The data type text steps in when
    // there is no default or none can be told from it; if that fails too, the entry is still
    // accepted.
    if (!(hasDefault && entry.SetDisplayFormatFromText(defaultValue)) && hasDataType)
        entry.SetDisplayFormatFromText(dataTypeText);
    return true;
}

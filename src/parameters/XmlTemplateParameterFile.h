#pragma once
// The base of the XML parameter-file formats (XDC, and the format of its own called XML). Both
// work on a template document that the caller loads (the device's own description): they read
// values out of it and write values into elements it already holds, adding only a few elements,
// and never build a document from nothing.
//
// The object list of such a document is a list element holding object elements, each with
// sub-object elements or none. Its leaves are the sub-objects and the objects without any; a leaf
// is known by (index, sub-index), and a document with two leaves of one identity does not read.
// The iteration over the leaves is circular and each search starts where the last one ended, so
// that a dictionary written in the document's order costs one step per entry; the first entry
// found elsewhere makes an index of all leaves (one pass), through which the rest are found.
//
// Elements added here carry no prefix and no namespace declaration: written out, they read back
// in the document's default namespace.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "parameters/CANopenParameterFile.h"
#include "parameters/XmlDocumentHelper.h"
#include "parameters/XmlParser.h"

class CObjectEntry;

class CXmlTemplateParameterFile : public CCANopenParameterFile
{
    DECLARE_DYNAMIC(CXmlTemplateParameterFile)

public:
    // The element names of an object list and how its entries' attributes read.
    struct SObjectListFormat
    {
        const char* list;
        const char* object;
        const char* subObject;
        // XDC: PDOmapping and objFlags are read, dataType is a hexadecimal number and "rw" maps by
        // the PDO direction. Otherwise dataType is a type name and "RWC" reads as "RW".
        bool canOpenAttributes;
    };

    ~CXmlTemplateParameterFile() override;

    // With it set, a load leaves the content of the format's object lists out of the document
    // and keeps the file's text for it: the reading of a list parses it a piece at a time, so that
    // a large list never stands in memory as a tree; everything else finds the document whole
    // (what was left out is put in at its first use). For a file that is read and not written,
    // as an import's.
    void SetListsReadInPieces(BOOL inPieces) { m_listsInPieces = inPieces != FALSE; }

    // A new document parsed from the file (read from its start); "Failed Parsing File" when it
    // does not parse, leaving an empty document.
    BOOL LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning) override;
    // The document written in place of the file's content; FALSE without a report when none is
    // loaded, "Error Storing File" when the writing fails.
    BOOL StoreToMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning) override;
    // A text the written document holds and gives back as it was (XML_PARSER::Holds_Text).
    BOOL CanHoldHeaderText(const std::string& text) const override;

    // Null before the first load.
    XML_PARSER* GetDocument() const { return m_pDocument.get(); }

protected:
    // listName: the element name of the format's object lists.
    explicit CXmlTemplateParameterFile(const char* listName);

    // The cursor of the leaf walk: the index of the object entered last.
    struct SLeafCursor
    {
        WORD objectIndex = 0;
    };

    // Both run with the list element current and leave it current again. Reading puts the
    // entries in place of the dictionary's; it fails on the first object that fails (reported,
    // kind 4) and ends with TRUE when the run flag is found cleared. Writing sets actualValue of
    // each leaf that matches a visible entry with a value; an entry without a leaf is reported
    // (kind 3) and fails the writing, as does a cleared run flag.
    BOOL ReadObjectList(IParameterFileJob* process, const SObjectListFormat& format, CObjectDictionary& dictionary,
                        const ParameterRunFlag* pRunning);
    BOOL WriteObjectValues(IParameterFileJob* process, const SObjectListFormat& format,
                           const CObjectDictionary& dictionary, const ParameterRunFlag* pRunning);

    // From the list element (or an object) to the first leaf at or below it; FALSE when the list
    // holds no object.
    bool EnterLeaf(const SObjectListFormat& format, SLeafCursor& cursor);
    // The next leaf, after the last one the first again.
    bool AdvanceLeaf(const SObjectListFormat& format, SLeafCursor& cursor);
    // The leaf of that identity, searched from the current leaf on, once round the list at most.
    bool FindLeaf(const SObjectListFormat& format, WORD index, BYTE subIndex, SLeafCursor& cursor,
                  const ParameterRunFlag* pRunning);
    // From a leaf back to the list element.
    void LeaveLeaf(const SObjectListFormat& format);

    std::unique_ptr<XML_PARSER> m_pDocument;
    // The typed reader on the document, attached by each load.
    CXmlDocumentHelper m_reader;

private:
    enum class EReadResult
    {
        read,
        failed,
        stopped,
    };

    // Where a leaf is: its element and the index of its object.
    struct SLeafPosition
    {
        _xmlNode* node;
        WORD objectIndex;
    };
    static DWORD LeafKey(WORD index, BYTE subIndex) { return (DWORD(index) << 8) | subIndex; }

    bool LeafIdentity(const SObjectListFormat& format, const SLeafCursor& cursor, WORD* index, BYTE* subIndex);
    // The positions of all leaves by identity, in m_leafIndex; the cursor ends where it began.
    bool IndexLeaves(const SObjectListFormat& format, SLeafCursor& cursor, const ParameterRunFlag* pRunning);
    // Records a leaf read; a second one of the same identity is reported and gives false.
    bool NoteReadLeaf(const CObjectEntry& entry);
    EReadResult ReadObject(const SObjectListFormat& format, CObjectDictionary& dictionary,
                           const ParameterRunFlag* pRunning);
    bool ReadEntryAttributes(const SObjectListFormat& format, CObjectEntry& entry);

    const char* m_listName;
    bool m_listsInPieces = false;
    // The leaves of the writing under way, once one entry was not found one step on.
    std::unordered_map<DWORD, SLeafPosition> m_leafIndex;
    // The identities of the leaves read so far by the reading under way.
    std::unordered_set<DWORD> m_readLeaves;
};

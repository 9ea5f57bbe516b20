#pragma once
// CIniFileParser reads a file in INI syntax into an editable model of sections, key lines,
// comments and empty lines, gives typed access to the keys, and writes the model back in the
// same order, so that a file read and written again keeps its layout (lines end in CR LF; text
// runs lose their trailing blanks; what follows a value or a section's "]" is dropped). Lines
// read end in CR LF or in LF alone, and the last one may have no end; both line ends count the
// same lines and columns. A CR alone ends no line.
//
// The file is read through a buffer of 10,000 bytes and never held whole. The grammar runs in
// loops, so neither the number of sections nor the number of lines deepens the stack. The first
// syntax error stops the parse with a text that gives the line and column of the token; the
// elements read so far stay. The progress of a parse goes to a progress target as posted
// messages, so the target's thread never blocks the parse.
//
// Section and key lookups go on from where the last one stopped and wrap around once, so that
// reading a file's keys in file order costs one step per lookup. A section looked up elsewhere
// is found through an index of the sections by name, made at the first such lookup and kept
// with every section added or deleted after it, as are the sections that an insertion or a
// deletion names; a name that stands twice is still searched for from the last one found on.
// One parser serves one thread.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Collections.h"
#include "platform/LocalTime.h"
#include "platform/Types.h"

class CAsciiDataConversion;
class CFile;
class CProgressTarget;

class CIniFileParser
{
public:
    // Progress messages (wParam, lParam): started (0, 0); length (0, file length); position
    // (bytes consumed while parsing, or top-level elements written while writing; 0).
    enum ProgressMessage : UINT
    {
        WM_INI_PARSE_STARTED = 1126,
        WM_INI_PARSE_LENGTH = 1127,
        WM_INI_PARSE_POSITION = 1128,
    };

    enum TokenKind : int
    {
        TOKEN_COMMENT = 1,         // ";"
        TOKEN_SECTION_OPEN = 2,    // "["
        TOKEN_SECTION_CLOSE = 3,   // "]"
        TOKEN_EQUALS = 4,          // "="
        TOKEN_TEXT = 5,            // a run of other characters, trailing white space cut off
        TOKEN_NEW_LINE = 6,        // CR LF, or LF alone
        TOKEN_CARRIAGE_RETURN = 7, // CR without LF
        TOKEN_END = 9,
    };

    // A part of the file: sections stand at the top and hold the key lines; comments and empty
    // lines stand at either level.
    class CElement
    {
    public:
        explicit CElement(std::string text = {}) : m_text(std::move(text)) {}
        virtual ~CElement() = default;
        virtual BOOL IsSection() const { return FALSE; }
        virtual BOOL IsLine() const { return FALSE; }
        virtual BOOL IsComment() const { return FALSE; }
        virtual BOOL IsEmptyLine() const { return FALSE; }
        virtual BOOL Write(CFile* file) const;
        const std::string& GetText() const { return m_text; }

    protected:
        std::string m_text;
    };

    class CSectionLine : public CElement
    {
    public:
        CSectionLine(std::string key, std::string value)
            : CElement(std::move(key)), m_value(std::move(value))
        {
        }
        BOOL IsLine() const override { return TRUE; }
        BOOL Write(CFile* file) const override;
        const std::string& GetKey() const { return m_text; }
        const std::string& GetValue() const { return m_value; }
        BOOL SetValue(const std::string& value);

    private:
        std::string m_value;
    };

    class CComment : public CElement
    {
    public:
        using CElement::CElement;
        BOOL IsComment() const override { return TRUE; }
        BOOL Write(CFile* file) const override;
    };

    class CEmptyLine : public CElement
    {
    public:
        BOOL IsEmptyLine() const override { return TRUE; }
        BOOL Write(CFile* file) const override;
    };

    using Elements = std::list<std::unique_ptr<CElement>>;
    // The names of the element kinds inside a section.
    using CSectionElement = CElement;
    using CSectionComment = CComment;
    using CSectionEmptyLine = CEmptyLine;
    using SectionElements = Elements;

    class CSection : public CElement
    {
    public:
        using CElement::CElement;
        BOOL IsSection() const override { return TRUE; }
        // "[" name "]" CR LF, then the section's elements; FALSE at the first that fails.
        BOOL Write(CFile* file) const override;
        const std::string& GetName() const { return m_text; }

        // With afterLastLine, the line goes right after the section's last key line (when it has
        // one); otherwise at the end.
        CSectionLine* AddLine(const std::string& key, const std::string& value, BOOL afterLastLine);
        CSectionComment* AddComment(const std::string& text);
        CSectionEmptyLine* AddEmptyLine();
        // The key line of that key (compared without case), searched from the last line found on.
        BOOL FindLine(const std::string& key, CSectionLine** line);
        const SectionElements& GetElements() const { return m_elements; }

    private:
        SectionElements m_elements;
        SectionElements::iterator m_lineCursor = m_elements.end();
        // One bit for each key held, chosen by the key's letters without case: a key whose bit is
        // clear is not held, and its lookup walks no lines.
        uint64_t m_keyMarks = 0;
    };

    CIniFileParser();
    virtual ~CIniFileParser();
    CIniFileParser(const CIniFileParser&) = delete;
    CIniFileParser& operator=(const CIniFileParser&) = delete;

    // The file that Parse reads and WriteFile writes; not owned.
    BOOL AttachFile(CFile* file);
    // Parse errors go to a message box as well when set (the default).
    void SetShowErrors(BOOL showErrors) { m_showErrors = showErrors; }
    // Reads the attached file into the model in place of the one held. The progress target may
    // be null; the file name only goes into its status text.
    BOOL Parse(CProgressTarget* progress, const std::string& fileName);
    BOOL GetErrorText(std::string* text) const;
    // Writes the model to the attached file in place of its content.
    BOOL WriteFile();

    CSection* AddSection(const std::string& name);
    CComment* AddComment(const std::string& text);
    CEmptyLine* AddEmptyLine();
    // A new section after the section of the second name; at the head when there is none.
    CSection* InsertSection(const std::string& name, const std::string& previousSectionName);
    // After the first section of that section's name, or at the head without a section; null
    // when no section of that name is held.
    CSection* AddSectionAfter(const std::string& name, const CSection* section);
    // The section of that name (compared without case), searched from the last one found on.
    BOOL FindSection(const std::string& name, CSection** section);
    // The name of the section before the last one found, wrapping to the last section.
    BOOL GetPreviousSectionName(std::string* name);
    BOOL DeleteSection(const std::string& name);
    // How many sections have that name (compared without case).
    size_t CountSections(const std::string& name);
    // The names of all sections in file order; with a pattern only those it matches.
    BOOL GetSectionNames(const std::string& pattern, CStringArray* names) const;
    const Elements& GetElements() const { return m_elements; }

    // Numbers in decimal, hexadecimal after "0x" or octal after a leading 0. FALSE when the
    // section or the key is missing, else the conversion's result.
    BOOL GetKeyValue(const std::string& sectionName, const std::string& key, std::string* value);
    BOOL GetKeyValue(CSection* section, const std::string& key, std::string* value);
    BOOL GetKeyUInt8(const std::string& sectionName, const std::string& key, BYTE* value);
    BOOL GetKeyUInt8(CSection* section, const std::string& key, BYTE* value);
    BOOL GetKeyUInt16(const std::string& sectionName, const std::string& key, WORD* value);
    BOOL GetKeyUInt16(CSection* section, const std::string& key, WORD* value);
    BOOL GetKeyUInt32(const std::string& sectionName, const std::string& key, DWORD* value);
    BOOL GetKeyUInt32(CSection* section, const std::string& key, DWORD* value);
    // "%m-%d-%Y" and "%I:%M%p", local time.
    BOOL GetKeyDate(const std::string& sectionName, const std::string& key, TIME64* date);
    BOOL GetKeyTime(const std::string& sectionName, const std::string& key, TIME64* time);

    // The key's line gets the value, or a new line is added (AddLine); FALSE without a section.
    BOOL SetKeyUInt8(CSection* section, const std::string& key, BYTE value, BOOL hexadecimal, BOOL afterLastLine);
    BOOL SetKeyUInt16(CSection* section, const std::string& key, WORD value, BOOL hexadecimal, BOOL afterLastLine);
    BOOL SetKeyUInt32(CSection* section, const std::string& key, DWORD value, BOOL hexadecimal, BOOL afterLastLine);
    BOOL SetKeyDate(CSection* section, const std::string& key, TIME64 date, BOOL afterLastLine);
    BOOL SetKeyTime(CSection* section, const std::string& key, TIME64 time, BOOL afterLastLine);
    BOOL SetKeyValue(CSection* section, const std::string& key, const std::string& value, BOOL afterLastLine);
    // Whether a key line written with this value reads back with the same value: the reader keeps
    // the first text run after "=" without its leading blanks and trailing white space, and drops
    // a further symbol (";", "[", "]", "=", CR, LF) with what follows it.
    static bool ReadsBackUnchanged(const std::string& value);

    // A message box captioned "File Parser"; the exclamation icon is added to a type without icon.
    int ShowMessage(const std::string& text, UINT type);

private:
    static constexpr DWORD k_BufferCapacity = 10000;

    // The result of a grammar rule that may not apply to the token at hand.
    enum class Rule
    {
        notApplicable,
        done,
        failed, // the error has been reported
    };

    BOOL Restart();
    void ResetBuffer();
    BOOL StartProgress(CProgressTarget* progress, const std::string& fileName);
    void ReportProgress();
    void Post(UINT message, UINT_PTR wParam, INT_PTR lParam);

    bool ReadChar(char* c);
    void PushBackChars(DWORD count);
    void ReadToken(TokenKind* kind, std::string* text, bool skipBlanks);
    // The line end just read: the next line begins.
    void EndLine(TokenKind* kind);
    void PushBackToken(TokenKind kind, const std::string& text);
    void ReportParseError(TokenKind kind, const std::string& text);

    BOOL ParseFile();
    Rule ParseSectionHeader(TokenKind kind, CSection** section);
    BOOL ParseSectionBody(CSection* section);
    Rule ParseKeyValueLine(TokenKind kind, const std::string& text, CSection* section);
    // The rest of a comment line after its ";", text runs joined as read.
    std::string ReadCommentText();

    // A new section after the element, at the head for the list's end.
    CSection* AddSectionAt(const std::string& name, Elements::iterator after);
    // The first section of the name from the head; the list's end when there is none.
    Elements::iterator FirstSectionNamed(const std::string& name);
    // The index of the sections by name, made once; Indexed and Unindexed keep it.
    void IndexSections();
    void Indexed(Elements::iterator section);
    void Unindexed(Elements::iterator section);

    bool FindLineValue(CSection* section, const std::string& key, const std::string** value);
    template <class T>
    BOOL GetKeyNumber(CSection* section, const std::string& key, T* value);
    template <class T>
    BOOL GetKeyNumber(const std::string& sectionName, const std::string& key, T* value);
    // The key's text of the named section through the conversion, without message boxes.
    BOOL GetKeyTimeValue(const std::string& sectionName, const std::string& key, TIME64* value,
                         BOOL (CAsciiDataConversion::*convert)(std::string, TIME64*, BOOL));

    BOOL m_showErrors = TRUE;
    BOOL m_fileAttached = FALSE;
    CFile* m_file = nullptr;
    CProgressTarget* m_progress = nullptr;
    DWORD m_progressStep = 0;
    DWORD m_lastReported = 0;
    Elements m_elements;
    Elements::iterator m_searchCursor = m_elements.end();
    // How many sections have a name, and the section when there is just one.
    struct SSectionPlace
    {
        Elements::iterator section;
        size_t count = 0;
    };
    // The sections by name, letter case folded; valid once built.
    std::unordered_map<std::string, SSectionPlace> m_sectionIndex;
    bool m_sectionIndexBuilt = false;
    std::unique_ptr<char[]> m_buffer;
    DWORD m_bufferCapacity = k_BufferCapacity;
    DWORD m_fillSize = 0;
    DWORD m_readPosition = 0;
    DWORD m_consumed = 0;
    INT32 m_line = 1;
    INT32 m_column = 1;
    INT32 m_tokenLine = 1;
    INT32 m_tokenColumn = 1;
    std::string m_errorText;
};

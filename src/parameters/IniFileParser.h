#pragma once
// CIniFileParser reads a file in INI syntax into an editable model of sections, key lines,
// comments and empty lines, gives typed access to the keys, and writes the model back in the
// same order, so that a file read and written again keeps its layout (lines end in CR LF; text
// runs lose their trailing blanks; what follows a value or a section's "]" is dropped). Lines
// read end in CR LF or in LF alone, and the last one may have no end; both line ends count the
// same lines and columns. A CR alone ends no line.
//
// The file is read through a buffer of 10,000 bytes and never held whole; the model keeps each
// element in a few bytes beside its text (IniFileModel.h), so that it takes a few times the
// bytes of its file whatever the lines are, and makes an object of an element only for a caller
// given a pointer to it. The grammar runs in loops, so neither the number of sections nor the
// number of lines deepens the stack. The first syntax error stops the parse with a text that
// gives the line and column of the token; the elements read so far stay; a file the memory
// cannot hold stops it without a text. The progress of a parse goes to a progress target as
// posted messages, so the target's thread never blocks the parse.
//
// Section and key lookups go on from where the last one stopped and wrap around once, so that
// reading a file's keys in file order costs one step per lookup. A section looked up elsewhere
// is found through an index of the sections by name, made at the first such lookup and kept
// with every section added or deleted after it, as are the sections that an insertion or a
// deletion names; a name that stands twice is still searched for from the last one found on.
// One parser serves one thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parameters/IniFileModel.h"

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

    class CElementRange;
    class CSection;

    // A part of the file: sections stand at the top and hold the key lines; comments and empty
    // lines stand at either level. The model hands its elements out by value, as views of what it
    // stores that answer -> as the pointers of a list did; a section, a key line or a comment
    // that a function returns a pointer to stays where it is while the model holds it.
    class CElement
    {
    public:
        CElement() = default;
        BOOL IsSection() const { return m_kind == CIniFileModel::EKind::section && m_model; }
        BOOL IsLine() const { return m_kind == CIniFileModel::EKind::line; }
        BOOL IsComment() const { return m_kind == CIniFileModel::EKind::comment; }
        BOOL IsEmptyLine() const { return m_kind == CIniFileModel::EKind::emptyLine; }
        // The element's lines, each ending in CR LF; FALSE without a file or when a write fails.
        BOOL Write(CFile* file) const;
        // A section's name, a line's key, a comment's text.
        std::string GetText() const { return std::string(Text()); }
        const CElement* operator->() const { return this; }

    protected:
        friend class CIniFileParser;
        friend class CElementRange;
        CElement(CIniFileModel* model, CIniFileModel::EKind kind, uint32_t id) : m_model(model), m_kind(kind), m_id(id)
        {
        }
        std::string_view Text() const;
        // Appends the element's lines to the text.
        void AppendLines(std::string& text) const;

        CIniFileModel* m_model = nullptr;
        // The base element (no model) is none of the kinds and writes nothing.
        CIniFileModel::EKind m_kind = CIniFileModel::EKind::section;
        // A section's number, a key line's pool element, a comment's text.
        uint32_t m_id = 0;
    };

    class CSectionLine : public CElement
    {
    public:
        CSectionLine(const CSectionLine&) = delete;
        CSectionLine& operator=(const CSectionLine&) = delete;
        std::string GetKey() const { return GetText(); }
        std::string GetValue() const;
        BOOL SetValue(const std::string& value);

    private:
        friend class CIniFileParser;
        friend class CSection;
        CSectionLine(CIniFileModel* model, uint32_t child) : CElement(model, CIniFileModel::EKind::line, child) {}
    };

    class CComment : public CElement
    {
    public:
        CComment(const CComment&) = delete;
        CComment& operator=(const CComment&) = delete;

    private:
        friend class CIniFileParser;
        friend class CSection;
        CComment(CIniFileModel* model, uint32_t text) : CElement(model, CIniFileModel::EKind::comment, text) {}
    };

    class CEmptyLine : public CElement
    {
    public:
        CEmptyLine() : CElement(nullptr, CIniFileModel::EKind::emptyLine, 0) {}
    };

    // The names of the element kinds inside a section.
    using CSectionElement = CElement;
    using CSectionComment = CComment;
    using CSectionEmptyLine = CEmptyLine;

    // The elements of the top level or of a section, in order; each empty line of a run is one.
    class CElementRange
    {
    public:
        class iterator
        {
        public:
            using value_type = CElement;
            using difference_type = std::ptrdiff_t;
            const CElement& operator*() const { return m_element; }
            const CElement* operator->() const { return &m_element; }
            iterator& operator++();
            bool operator==(const iterator& other) const { return m_at == other.m_at && m_offset == other.m_offset; }

        private:
            friend class CElementRange;
            iterator(CIniFileModel* model, uint32_t section, uint32_t at);
            void Read();

            CIniFileModel* m_model = nullptr;
            uint32_t m_section = CIniFileModel::k_None;
            // An entry of the top level, or a place among the section's elements; k_None past the end.
            uint32_t m_at = CIniFileModel::k_None;
            // Which element of a run.
            uint32_t m_offset = 0;
            CElement m_element;
        };

        iterator begin() const;
        iterator end() const { return iterator(m_model, m_section, CIniFileModel::k_None); }
        size_t size() const;
        bool empty() const { return begin() == end(); }
        CElement back() const;

    private:
        friend class CIniFileParser;
        friend class CElement;
        friend class CSection;
        CElementRange(CIniFileModel* model, uint32_t section) : m_model(model), m_section(section) {}
        // The element at an entry or place (a run's first), how many elements it stands for, and
        // the entry or place after it.
        CElement ElementAt(uint32_t at) const;
        uint32_t Width(uint32_t at) const;
        uint32_t Next(uint32_t at) const;

        CIniFileModel* m_model;
        // The section, or k_None for the top level.
        uint32_t m_section;
    };
    using Elements = CElementRange;
    using SectionElements = CElementRange;

    // What only the parser has, to make the handles of its sections.
    class CHandleKey
    {
        friend class CIniFileParser;
        CHandleKey() = default;
    };

    class CSection : public CElement
    {
    public:
        // A section of its own, outside any model.
        explicit CSection(const std::string& name);
        // The handle of a section of the parser's model.
        CSection(CHandleKey, CIniFileModel* model, uint32_t section);
        ~CSection();
        CSection(const CSection&) = delete;
        CSection& operator=(const CSection&) = delete;
        std::string GetName() const { return GetText(); }

        // With afterLastLine, the line goes right after the section's last key line (when it has
        // one); otherwise at the end.
        CSectionLine* AddLine(const std::string& key, const std::string& value, BOOL afterLastLine);
        CSectionComment* AddComment(const std::string& text);
        CSectionEmptyLine* AddEmptyLine();
        // The key line of that key (compared without case), searched from the last line found on.
        BOOL FindLine(const std::string& key, CSectionLine** line);
        SectionElements GetElements() const { return CElementRange(m_model, m_id); }

    private:
        friend class CIniFileParser;
        // The pool element of the key line, found as FindLine finds it; false without one.
        bool FindLineElement(std::string_view key, uint32_t* child);
        uint32_t AddLineElement(std::string_view key, std::string_view value, BOOL afterLastLine);
        CSectionLine* LineOf(uint32_t child);
        // The section's elements, taken from the model again after each one added.
        void ReadSpan();

        // What few sections have: a model of their own (a section on its own), and the handles of
        // the lines and comments handed out.
        struct SOwned
        {
            std::unique_ptr<CIniFileModel> model;
            std::unordered_map<uint32_t, std::unique_ptr<CSectionLine>> lines;
            std::vector<std::unique_ptr<CComment>> comments;
        };
        SOwned& Owned();

        std::unique_ptr<SOwned> m_owned;
        const std::vector<uint32_t>* m_list = nullptr;
        const CIniFileModel::SChild* m_run = nullptr;
        uint32_t m_first = 0;
        uint32_t m_count = 0;
        // The place of the last line found; k_None before the first.
        uint32_t m_lineCursor = CIniFileModel::k_None;
        bool m_spanRead = false;
        // One bit for each key held, chosen by the key's length and letters without case: a key
        // whose bit is clear is not held, and its lookup walks no lines. Made by the first lookup
        // that walks the whole section.
        bool m_marked = false;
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
    Elements GetElements() const { return CElementRange(m_model.get(), CIniFileModel::k_None); }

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
    // Sections as numbers of the model: the parse makes no handles.
    Rule ParseSectionHeader(TokenKind kind, uint32_t* section);
    BOOL ParseSectionBody(uint32_t section);
    Rule ParseKeyValueLine(TokenKind kind, const std::string& text, uint32_t section);
    // The rest of a comment line after its ";", text runs joined as read.
    std::string ReadCommentText();

    // A new section after the entry, at the head for k_None.
    CSection* AddSectionAt(const std::string& name, uint32_t after);
    // The section's handle, made at the first call.
    CSection* SectionOf(uint32_t section);
    // The entry of the first section of the name from the head; k_None when there is none.
    uint32_t FirstSectionNamed(const std::string& name);
    // The index of the sections by name, made once; Indexed and Unindexed keep it.
    void IndexSections();
    void Indexed(uint32_t entry);
    void Unindexed(uint32_t entry);

    bool FindLineValue(CSection* section, const std::string& key, std::string_view* value);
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
    std::unique_ptr<CIniFileModel> m_model;
    // The top-level entry where the last section search stopped; k_None for none.
    uint32_t m_searchCursor = CIniFileModel::k_None;
    CIniSectionIndex m_sectionIndex;
    bool m_sectionIndexBuilt = false;
    // The handles of the sections by number, in blocks made as handles are: a lookup is two
    // steps, and a file whose sections go unasked keeps no room for them. A deleted section's
    // handle stays in the store until the model goes.
    static constexpr unsigned k_HandleBlockShift = 10;
    std::vector<std::unique_ptr<CSection*[]>> m_sections;
    std::deque<CSection> m_sectionStore;
    std::vector<std::unique_ptr<CComment>> m_comments;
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

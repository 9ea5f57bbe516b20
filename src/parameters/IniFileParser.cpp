#include "parameters/IniFileParser.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/AsciiDataConversion.h"
#include "core/TextMatch.h"
#include "platform/AsciiCase.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/MessageService.h"
#include "platform/ProgressTarget.h"
#include "platform/StringFormat.h"

namespace
{
constexpr char k_LineEnd[] = "\r\n";

bool IsSymbol(char c)
{
    return c == ';' || c == '[' || c == ']' || c == '=' || c == '\r' || c == '\n';
}

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

BOOL WriteText(CFile* file, const std::string& text)
{
    if (!file)
        return FALSE;
    return file->Write(text.data(), static_cast<UINT>(text.size())) ? TRUE : FALSE;
}

std::string CommentLine(const std::string& text)
{
    return ";" + text + k_LineEnd;
}

// How many elements a lookup in file order looks at from the cursor on before it asks the index
// of the sections: the cursor's own and the next section behind a few comments or empty lines.
constexpr int k_FileOrderSteps = 8;

// The bit of a key among a section's key marks: a hash of its letters with ASCII case folded.
uint64_t KeyMark(const std::string& key)
{
    uint32_t hash = 2166136261u;
    for (char c : key)
        hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 16777619u;
    return uint64_t{1} << (hash % 64);
}

// The key of a section name in the index: ASCII letters folded, as names are compared.
std::string FoldedName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = LowerAscii(c);
    return folded;
}

// From the cursor on, the first element that matches, wrapping to the head once; the cursor
// stays on it. The list's end when none matches.
template <class List, class Match>
typename List::iterator FindCircular(List& list, typename List::iterator& cursor, Match match)
{
    if (list.empty())
        return list.end();
    if (cursor == list.end())
        cursor = list.begin();
    auto it = cursor;
    do
    {
        if (match(**it))
        {
            cursor = it;
            return it;
        }
        if (++it == list.end())
            it = list.begin();
    } while (it != cursor);
    return list.end();
}

// From the cursor on, as FindCircular finds it, the first element of the kind that `is` tells
// whose text is the name, without case; FALSE when there is none.
template <class Kind, BOOL (CIniFileParser::CElement::*is)() const>
BOOL FindNamed(CIniFileParser::Elements& elements, CIniFileParser::Elements::iterator& cursor, const std::string& name,
               Kind** found)
{
    const auto it = FindCircular(elements, cursor, [&name](const CIniFileParser::CElement& element) {
        return (element.*is)() && EqualNoCase(element.GetText(), name);
    });
    if (it == elements.end())
        return FALSE;
    if (found)
        *found = static_cast<Kind*>(it->get());
    return TRUE;
}

// Appends a new element at the end of the list and returns it.
template <class Element, class... Args>
Element* AppendElement(CIniFileParser::Elements& elements, Args&&... args)
{
    auto element = std::make_unique<Element>(std::forward<Args>(args)...);
    Element* added = element.get();
    elements.push_back(std::move(element));
    return added;
}

BOOL ConvertNumber(const std::string& text, BYTE* value)
{
    return CAsciiDataConversion().StringToUInt8(text, value, FALSE);
}

BOOL ConvertNumber(const std::string& text, WORD* value)
{
    return CAsciiDataConversion().StringToUInt16(text, value, FALSE);
}

BOOL ConvertNumber(const std::string& text, DWORD* value)
{
    return CAsciiDataConversion().StringToUInt32(text, value, FALSE);
}
} // namespace

// ---- elements -------------------------------------------------------------------------------

BOOL CIniFileParser::CElement::Write(CFile*) const
{
    return FALSE;
}

BOOL CIniFileParser::CSectionLine::Write(CFile* file) const
{
    return WriteText(file, m_text + "=" + m_value + k_LineEnd);
}

BOOL CIniFileParser::CSectionLine::SetValue(const std::string& value)
{
    m_value = value;
    return TRUE;
}

BOOL CIniFileParser::CSection::Write(CFile* file) const
{
    if (!WriteText(file, "[" + m_text + "]" + k_LineEnd))
        return FALSE;
    for (const auto& element : m_elements)
        if (!element->Write(file))
            return FALSE;
    return TRUE;
}

CIniFileParser::CSectionLine* CIniFileParser::CSection::AddLine(const std::string& key, const std::string& value,
                                                                BOOL afterLastLine)
{
    auto line = std::make_unique<CSectionLine>(key, value);
    CSectionLine* added = line.get();
    m_keyMarks |= KeyMark(key);
    if (afterLastLine)
    {
        for (auto it = m_elements.end(); it != m_elements.begin();)
        {
            --it;
            if ((*it)->IsLine())
            {
                m_elements.insert(std::next(it), std::move(line));
                return added;
            }
        }
    }
    m_elements.push_back(std::move(line));
    return added;
}

CIniFileParser::CSectionComment* CIniFileParser::CSection::AddComment(const std::string& text)
{
    return AppendElement<CSectionComment>(m_elements, text);
}

CIniFileParser::CSectionEmptyLine* CIniFileParser::CSection::AddEmptyLine()
{
    return AppendElement<CSectionEmptyLine>(m_elements);
}

BOOL CIniFileParser::CSection::FindLine(const std::string& key, CSectionLine** line)
{
    if ((m_keyMarks & KeyMark(key)) == 0)
        return FALSE;
    return FindNamed<CSectionLine, &CElement::IsLine>(m_elements, m_lineCursor, key, line);
}

BOOL CIniFileParser::CComment::Write(CFile* file) const
{
    return WriteText(file, CommentLine(m_text));
}

BOOL CIniFileParser::CEmptyLine::Write(CFile* file) const
{
    return WriteText(file, k_LineEnd);
}

// ---- the parser -----------------------------------------------------------------------------

CIniFileParser::CIniFileParser() : m_buffer(std::make_unique<char[]>(k_BufferCapacity))
{
}

CIniFileParser::~CIniFileParser() = default;

BOOL CIniFileParser::AttachFile(CFile* file)
{
    m_file = file;
    m_fileAttached = TRUE;
    return TRUE;
}

BOOL CIniFileParser::Parse(CProgressTarget* progress, const std::string& fileName)
{
    if (!Restart())
        return FALSE;
    StartProgress(progress, fileName);
    return ParseFile();
}

BOOL CIniFileParser::GetErrorText(std::string* text) const
{
    if (!text)
        return FALSE;
    *text = m_errorText;
    return TRUE;
}

BOOL CIniFileParser::WriteFile()
{
    if (!m_fileAttached || !m_file)
        return FALSE;
    m_file->Seek(0, CFile::begin);
    m_file->SetLength(0);
    DWORD written = 0;
    for (const auto& element : m_elements)
    {
        if (!element->Write(m_file))
            return FALSE;
        ++written;
        Post(WM_INI_PARSE_POSITION, written, 0);
    }
    return TRUE;
}

BOOL CIniFileParser::Restart()
{
    if (!m_fileAttached || !m_file)
        return FALSE;
    m_elements.clear();
    m_sectionIndex.clear();
    m_sectionIndexBuilt = false;
    m_errorText.clear();
    m_searchCursor = m_elements.end();
    m_lastReported = 0;
    m_line = 1;
    m_column = 1;
    m_tokenLine = 1;
    m_tokenColumn = 1;
    m_file->Seek(0, CFile::begin);
    ResetBuffer();
    return TRUE;
}

void CIniFileParser::ResetBuffer()
{
    m_buffer = std::make_unique<char[]>(k_BufferCapacity);
    m_bufferCapacity = k_BufferCapacity;
    m_fillSize = 0;
    m_readPosition = 0;
    m_consumed = 0;
}

BOOL CIniFileParser::StartProgress(CProgressTarget* progress, const std::string& fileName)
{
    m_progress = progress;
    if (!m_progress || !m_fileAttached || !m_file)
        return FALSE;
    m_progress->SetProgressText(FormatString("Parsing File %s ...", fileName.c_str()));
    const ULONGLONG length = m_file->GetLength();
    m_progressStep = static_cast<DWORD>(length / 100);
    Post(WM_INI_PARSE_STARTED, 0, 0);
    Post(WM_INI_PARSE_LENGTH, 0, static_cast<INT_PTR>(length));
    return TRUE;
}

void CIniFileParser::ReportProgress()
{
    if (!m_progress)
        return;
    if (m_consumed > m_lastReported + m_progressStep)
    {
        m_lastReported = m_consumed;
        Post(WM_INI_PARSE_POSITION, m_consumed, 0);
        // Lets the window's thread take the message.
        YieldThread();
    }
}

void CIniFileParser::Post(UINT message, UINT_PTR wParam, INT_PTR lParam)
{
    if (m_progress)
        m_progress->PostMessage(message, wParam, lParam);
}

bool CIniFileParser::ReadChar(char* c)
{
    if (m_readPosition >= m_fillSize)
    {
        if (!m_fileAttached || !m_file)
            return false;
        m_fillSize = m_file->Read(m_buffer.get(), m_bufferCapacity);
        m_readPosition = 0;
        if (m_fillSize == 0)
            return false;
    }
    *c = m_buffer[m_readPosition++];
    ++m_consumed;
    return true;
}

void CIniFileParser::PushBackChars(DWORD count)
{
    if (m_readPosition >= count)
    {
        m_readPosition -= count;
        m_consumed -= count;
        return;
    }
    // The characters lie before the buffer: the file goes back to them, and the buffer holds
    // them alone until the next refill reads on from where the old buffer began.
    const DWORD missing = count - m_readPosition;
    if (!m_fileAttached || !m_file || missing > m_bufferCapacity)
        return;
    if (!m_file->Seek(-static_cast<LONGLONG>(m_fillSize) - static_cast<LONGLONG>(missing), CFile::current))
        return;
    m_fillSize = m_file->Read(m_buffer.get(), missing);
    m_readPosition = 0;
    m_consumed -= count;
}

void CIniFileParser::ReadToken(TokenKind* kind, std::string* text, bool skipBlanks)
{
    text->clear();
    char c = 0;
    for (;;)
    {
        if (!ReadChar(&c))
        {
            *kind = TOKEN_END;
            return;
        }
        m_tokenLine = m_line;
        m_tokenColumn = m_column;
        ++m_column;
        if (!skipBlanks || (c != ' ' && c != '\t'))
            break;
    }
    text->push_back(c);
    switch (c)
    {
    case '\r':
    {
        char next = 0;
        if (ReadChar(&next))
        {
            if (next == '\n')
            {
                text->push_back(next);
                EndLine(kind);
                return;
            }
            PushBackChars(1);
        }
        *kind = TOKEN_CARRIAGE_RETURN;
        return;
    }
    case '\n':
        // Files written on Linux end their lines in LF alone.
        EndLine(kind);
        return;
    case ';':
        *kind = TOKEN_COMMENT;
        return;
    case '[':
        *kind = TOKEN_SECTION_OPEN;
        return;
    case ']':
        *kind = TOKEN_SECTION_CLOSE;
        return;
    case '=':
        *kind = TOKEN_EQUALS;
        return;
    default:
        break;
    }
    while (ReadChar(&c))
    {
        if (IsSymbol(c))
        {
            PushBackChars(1);
            break;
        }
        text->push_back(c);
        ++m_column;
    }
    while (!text->empty() && IsTrailingSpace(text->back()))
        text->pop_back();
    *kind = TOKEN_TEXT;
}

void CIniFileParser::EndLine(TokenKind* kind)
{
    ++m_line;
    m_column = 1;
    *kind = TOKEN_NEW_LINE;
    ReportProgress();
}

void CIniFileParser::PushBackToken(TokenKind kind, const std::string& text)
{
    DWORD count = 1;
    if (kind == TOKEN_TEXT || kind == TOKEN_NEW_LINE)
        count = static_cast<DWORD>(text.size());
    else if (kind == TOKEN_END)
        count = 0;
    PushBackChars(count);
    m_column -= static_cast<INT32>(count);
}

void CIniFileParser::ReportParseError(TokenKind kind, const std::string& text)
{
    const char* what = nullptr;
    switch (kind)
    {
    case TOKEN_NEW_LINE: what = "New Line"; break;
    case TOKEN_CARRIAGE_RETURN: what = "CarriageReturn"; break;
    case TOKEN_END: what = "End of file"; break;
    default: break;
    }
    // Any other token is a symbol out of place, shown as read.
    if (what)
        m_errorText = FormatString("%s detected! (Line %i/Column %i)", what, m_tokenLine, m_tokenColumn);
    else
        m_errorText = FormatString("Bad Symbol detected! (Line %i/Column %i): '%s'", m_tokenLine, m_tokenColumn,
                                   text.c_str());
    if (m_showErrors)
        ShowMessage(m_errorText, MB_OK);
}

// The grammar, one loop per level: the file is a sequence of sections, comments and empty lines;
// a section is its header line and then key lines, comments and empty lines up to the next "[".

BOOL CIniFileParser::ParseFile()
{
    TokenKind kind = TOKEN_END;
    std::string text;
    for (;;)
    {
        ReadToken(&kind, &text, true);
        switch (kind)
        {
        case TOKEN_SECTION_OPEN:
        {
            CSection* section = nullptr;
            if (ParseSectionHeader(kind, &section) != Rule::done || !ParseSectionBody(section))
                return FALSE;
            break;
        }
        case TOKEN_COMMENT:
            AddComment(ReadCommentText());
            break;
        case TOKEN_NEW_LINE:
            AddEmptyLine();
            break;
        case TOKEN_END:
            return TRUE;
        default:
            // Text before the first section and a CR alone stop the parse without a text.
            return FALSE;
        }
    }
}

CIniFileParser::Rule CIniFileParser::ParseSectionHeader(TokenKind kind, CSection** section)
{
    if (kind != TOKEN_SECTION_OPEN)
        return Rule::notApplicable;
    std::string name;
    ReadToken(&kind, &name, true);
    if (kind != TOKEN_TEXT || name.empty())
    {
        ReportParseError(kind, name);
        return Rule::failed;
    }
    std::string text;
    ReadToken(&kind, &text, true);
    if (kind != TOKEN_SECTION_CLOSE)
    {
        ReportParseError(kind, text);
        return Rule::failed;
    }
    *section = AddSection(name);
    // Whatever follows the "]" on its line is dropped; the end of the file ends the line too.
    do
        ReadToken(&kind, &text, true);
    while (kind != TOKEN_NEW_LINE && kind != TOKEN_END);
    return Rule::done;
}

BOOL CIniFileParser::ParseSectionBody(CSection* section)
{
    TokenKind kind = TOKEN_END;
    std::string text;
    for (;;)
    {
        ReadToken(&kind, &text, true);
        switch (ParseKeyValueLine(kind, text, section))
        {
        case Rule::done:
            continue;
        case Rule::failed:
            return FALSE;
        case Rule::notApplicable:
            break;
        }
        switch (kind)
        {
        case TOKEN_COMMENT:
            section->AddComment(ReadCommentText());
            break;
        case TOKEN_NEW_LINE:
            section->AddEmptyLine();
            break;
        case TOKEN_END:
            return TRUE;
        case TOKEN_SECTION_OPEN:
            // The next section's "[" is read again at the top level.
            PushBackToken(kind, text);
            return TRUE;
        default:
            ReportParseError(kind, text);
            return FALSE;
        }
    }
}

CIniFileParser::Rule CIniFileParser::ParseKeyValueLine(TokenKind kind, const std::string& text, CSection* section)
{
    if (kind != TOKEN_TEXT)
        return Rule::notApplicable;
    // A key of white space alone (vertical tabs, form feeds) trims to nothing: no key at all, as a
    // line that starts with "=" has none.
    if (text.empty())
    {
        ReportParseError(kind, text);
        return Rule::failed;
    }
    const std::string key = text;
    std::string token;
    ReadToken(&kind, &token, true);
    if (kind != TOKEN_EQUALS)
    {
        ReportParseError(kind, token);
        return Rule::failed;
    }
    ReadToken(&kind, &token, true);
    if (kind == TOKEN_TEXT)
    {
        section->AddLine(key, token, FALSE);
        // A comment, a further "=" and whatever follows the value are dropped.
        do
            ReadToken(&kind, &token, true);
        while (kind != TOKEN_NEW_LINE && kind != TOKEN_END);
        return Rule::done;
    }
    if (kind == TOKEN_NEW_LINE || kind == TOKEN_END)
    {
        section->AddLine(key, std::string(), FALSE);
        return Rule::done;
    }
    ReportParseError(kind, token);
    return Rule::failed;
}

std::string CIniFileParser::ReadCommentText()
{
    std::string comment;
    TokenKind kind = TOKEN_END;
    std::string text;
    for (;;)
    {
        ReadToken(&kind, &text, false);
        if (kind == TOKEN_NEW_LINE || kind == TOKEN_END)
            return comment;
        comment += text;
    }
}

// ---- the model ------------------------------------------------------------------------------

CIniFileParser::CSection* CIniFileParser::AddSection(const std::string& name)
{
    CSection* added = AppendElement<CSection>(m_elements, name);
    Indexed(std::prev(m_elements.end()));
    return added;
}

CIniFileParser::CComment* CIniFileParser::AddComment(const std::string& text)
{
    return AppendElement<CComment>(m_elements, text);
}

CIniFileParser::CEmptyLine* CIniFileParser::AddEmptyLine()
{
    return AppendElement<CEmptyLine>(m_elements);
}

CIniFileParser::CSection* CIniFileParser::InsertSection(const std::string& name,
                                                        const std::string& previousSectionName)
{
    CSection* previous = nullptr;
    if (!FindSection(previousSectionName, &previous))
        return AddSectionAt(name, m_elements.end());
    return AddSectionAt(name, FirstSectionNamed(previous->GetName()));
}

CIniFileParser::CSection* CIniFileParser::AddSectionAfter(const std::string& name, const CSection* section)
{
    if (!section)
        return AddSectionAt(name, m_elements.end());
    const auto after = FirstSectionNamed(section->GetName());
    return after == m_elements.end() ? nullptr : AddSectionAt(name, after);
}

CIniFileParser::CSection* CIniFileParser::AddSectionAt(const std::string& name, Elements::iterator after)
{
    const auto at = after == m_elements.end() ? m_elements.begin() : std::next(after);
    const auto added = m_elements.insert(at, std::make_unique<CSection>(name));
    Indexed(added);
    return static_cast<CSection*>(added->get());
}

BOOL CIniFileParser::FindSection(const std::string& name, CSection** section)
{
    if (m_elements.empty())
        return FALSE;
    if (m_searchCursor == m_elements.end())
        m_searchCursor = m_elements.begin();
    // In file order the section is the cursor's or the next one after it.
    auto it = m_searchCursor;
    int sections = 0;
    for (int step = 0; step < k_FileOrderSteps && sections < 2 && it != m_elements.end(); ++step, ++it)
    {
        if (!(*it)->IsSection())
            continue;
        ++sections;
        if (EqualNoCase((*it)->GetText(), name))
        {
            m_searchCursor = it;
            if (section)
                *section = static_cast<CSection*>(it->get());
            return TRUE;
        }
    }
    // Elsewhere: a name held once is found through the index; one held twice or more is searched
    // for from the cursor on, so that the lookups before decide which of them it finds.
    IndexSections();
    const auto indexed = m_sectionIndex.find(FoldedName(name));
    if (indexed == m_sectionIndex.end())
        return FALSE;
    if (indexed->second.count > 1)
        return FindNamed<CSection, &CElement::IsSection>(m_elements, m_searchCursor, name, section);
    m_searchCursor = indexed->second.section;
    if (section)
        *section = static_cast<CSection*>(m_searchCursor->get());
    return TRUE;
}

BOOL CIniFileParser::GetPreviousSectionName(std::string* name)
{
    if (!name || m_elements.empty())
        return FALSE;
    auto it = m_searchCursor;
    if (it == m_elements.end() || it == m_elements.begin())
        it = std::prev(m_elements.end());
    else
        --it;
    for (;;)
    {
        if ((*it)->IsSection())
        {
            m_searchCursor = it;
            *name = (*it)->GetText();
            return TRUE;
        }
        if (it == m_elements.begin())
        {
            m_searchCursor = it;
            return FALSE;
        }
        --it;
    }
}

BOOL CIniFileParser::DeleteSection(const std::string& name)
{
    const auto it = FirstSectionNamed(name);
    if (it == m_elements.end())
        return FALSE;
    if (m_searchCursor == it)
        m_searchCursor = m_elements.end();
    Unindexed(it);
    m_elements.erase(it);
    return TRUE;
}

size_t CIniFileParser::CountSections(const std::string& name)
{
    IndexSections();
    const auto indexed = m_sectionIndex.find(FoldedName(name));
    return indexed == m_sectionIndex.end() ? 0 : indexed->second.count;
}

void CIniFileParser::IndexSections()
{
    if (m_sectionIndexBuilt)
        return;
    m_sectionIndex.clear();
    // Room for a section of every few lines, so that the table need not grow as it fills.
    m_sectionIndex.reserve(m_elements.size() / 4);
    m_sectionIndexBuilt = true;
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        if ((*it)->IsSection())
            Indexed(it);
}

void CIniFileParser::Indexed(Elements::iterator section)
{
    if (!m_sectionIndexBuilt)
        return;
    SSectionPlace& place = m_sectionIndex[FoldedName((*section)->GetText())];
    if (place.count++ == 0)
        place.section = section;
}

void CIniFileParser::Unindexed(Elements::iterator section)
{
    if (!m_sectionIndexBuilt)
        return;
    const std::string& name = (*section)->GetText();
    const auto indexed = m_sectionIndex.find(FoldedName(name));
    if (indexed == m_sectionIndex.end())
        return;
    SSectionPlace& place = indexed->second;
    if (--place.count == 0)
        m_sectionIndex.erase(indexed);
    else if (place.count == 1)
        place.section =
            std::find_if(m_elements.begin(), m_elements.end(), [&](const std::unique_ptr<CElement>& element) {
                return element.get() != section->get() && element->IsSection() &&
                       EqualNoCase(element->GetText(), name);
            });
}

CIniFileParser::Elements::iterator CIniFileParser::FirstSectionNamed(const std::string& name)
{
    IndexSections();
    const auto indexed = m_sectionIndex.find(FoldedName(name));
    if (indexed == m_sectionIndex.end())
        return m_elements.end();
    if (indexed->second.count == 1)
        return indexed->second.section;
    return std::find_if(m_elements.begin(), m_elements.end(), [&name](const std::unique_ptr<CElement>& element) {
        return element->IsSection() && EqualNoCase(element->GetText(), name);
    });
}

BOOL CIniFileParser::GetSectionNames(const std::string& pattern, CStringArray* names) const
{
    if (!names)
        return FALSE;
    names->clear();
    for (const auto& element : m_elements)
        if (element->IsSection() && (pattern.empty() || MatchWildcard(element->GetText(), pattern)))
            names->push_back(element->GetText());
    return TRUE;
}

// ---- typed keys -----------------------------------------------------------------------------

bool CIniFileParser::FindLineValue(CSection* section, const std::string& key, const std::string** value)
{
    CSectionLine* line = nullptr;
    if (!section || !section->FindLine(key, &line))
        return false;
    *value = &line->GetValue();
    return true;
}

template <class T>
BOOL CIniFileParser::GetKeyNumber(CSection* section, const std::string& key, T* value)
{
    const std::string* text = nullptr;
    if (!value || !FindLineValue(section, key, &text))
        return FALSE;
    return ConvertNumber(*text, value);
}

template <class T>
BOOL CIniFileParser::GetKeyNumber(const std::string& sectionName, const std::string& key, T* value)
{
    CSection* section = nullptr;
    if (!FindSection(sectionName, &section))
        return FALSE;
    return GetKeyNumber(section, key, value);
}

BOOL CIniFileParser::GetKeyValue(CSection* section, const std::string& key, std::string* value)
{
    const std::string* text = nullptr;
    if (!value || !FindLineValue(section, key, &text))
        return FALSE;
    *value = *text;
    return TRUE;
}

BOOL CIniFileParser::GetKeyValue(const std::string& sectionName, const std::string& key, std::string* value)
{
    CSection* section = nullptr;
    if (!FindSection(sectionName, &section))
        return FALSE;
    return GetKeyValue(section, key, value);
}

BOOL CIniFileParser::GetKeyUInt8(const std::string& sectionName, const std::string& key, BYTE* value)
{
    return GetKeyNumber(sectionName, key, value);
}

BOOL CIniFileParser::GetKeyUInt8(CSection* section, const std::string& key, BYTE* value)
{
    return GetKeyNumber(section, key, value);
}

BOOL CIniFileParser::GetKeyUInt16(const std::string& sectionName, const std::string& key, WORD* value)
{
    return GetKeyNumber(sectionName, key, value);
}

BOOL CIniFileParser::GetKeyUInt16(CSection* section, const std::string& key, WORD* value)
{
    return GetKeyNumber(section, key, value);
}

BOOL CIniFileParser::GetKeyUInt32(const std::string& sectionName, const std::string& key, DWORD* value)
{
    return GetKeyNumber(sectionName, key, value);
}

BOOL CIniFileParser::GetKeyUInt32(CSection* section, const std::string& key, DWORD* value)
{
    return GetKeyNumber(section, key, value);
}

BOOL CIniFileParser::GetKeyTimeValue(const std::string& sectionName, const std::string& key, TIME64* value,
                                     BOOL (CAsciiDataConversion::*convert)(std::string, TIME64*, BOOL))
{
    std::string text;
    if (!GetKeyValue(sectionName, key, &text))
        return FALSE;
    return (CAsciiDataConversion().*convert)(text, value, FALSE);
}

BOOL CIniFileParser::GetKeyDate(const std::string& sectionName, const std::string& key, TIME64* date)
{
    return GetKeyTimeValue(sectionName, key, date, &CAsciiDataConversion::StringToDate);
}

BOOL CIniFileParser::GetKeyTime(const std::string& sectionName, const std::string& key, TIME64* time)
{
    return GetKeyTimeValue(sectionName, key, time, &CAsciiDataConversion::StringToTime);
}

BOOL CIniFileParser::SetKeyValue(CSection* section, const std::string& key, const std::string& value,
                                 BOOL afterLastLine)
{
    if (!section)
        return FALSE;
    CSectionLine* line = nullptr;
    if (section->FindLine(key, &line))
        line->SetValue(value);
    else
        section->AddLine(key, value, afterLastLine);
    return TRUE;
}

bool CIniFileParser::ReadsBackUnchanged(const std::string& value)
{
    for (char c : value)
        if (IsSymbol(c))
            return false;
    return value.empty() || (value.front() != ' ' && value.front() != '\t' && !IsTrailingSpace(value.back()));
}

BOOL CIniFileParser::SetKeyUInt8(CSection* section, const std::string& key, BYTE value, BOOL hexadecimal,
                                 BOOL afterLastLine)
{
    const std::string text = hexadecimal ? FormatString("0x%.2X", static_cast<unsigned>(value))
                                         : FormatString("%hu", static_cast<unsigned short>(value));
    return SetKeyValue(section, key, text, afterLastLine);
}

BOOL CIniFileParser::SetKeyUInt16(CSection* section, const std::string& key, WORD value, BOOL hexadecimal,
                                  BOOL afterLastLine)
{
    const std::string text = hexadecimal ? FormatString("0x%.4X", static_cast<unsigned>(value))
                                         : FormatString("%hu", static_cast<unsigned short>(value));
    return SetKeyValue(section, key, text, afterLastLine);
}

BOOL CIniFileParser::SetKeyUInt32(CSection* section, const std::string& key, DWORD value, BOOL hexadecimal,
                                  BOOL afterLastLine)
{
    const std::string text = hexadecimal ? FormatString("0x%.8X", static_cast<unsigned>(value))
                                         : FormatString("%u", static_cast<unsigned>(value));
    return SetKeyValue(section, key, text, afterLastLine);
}

BOOL CIniFileParser::SetKeyDate(CSection* section, const std::string& key, TIME64 date, BOOL afterLastLine)
{
    std::string text;
    if (!section || !CAsciiDataConversion().DateToString(date, &text))
        return FALSE;
    return SetKeyValue(section, key, text, afterLastLine);
}

BOOL CIniFileParser::SetKeyTime(CSection* section, const std::string& key, TIME64 time, BOOL afterLastLine)
{
    std::string text;
    if (!section || !CAsciiDataConversion().TimeToString(time, &text))
        return FALSE;
    return SetKeyValue(section, key, text, afterLastLine);
}

int CIniFileParser::ShowMessage(const std::string& text, UINT type)
{
    const UINT buttons = type & MB_TYPEMASK;
    if ((type & MB_ICONMASK) == 0 &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        type |= MB_ICONEXCLAMATION;
    return MessageBox(text, "File Parser", type);
}

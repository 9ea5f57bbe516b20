/*
 * Reads INI text from an attached file into a CIniFileModel, answers lookups and edits on it, and
 * writes it back. A parse runs from ReadChar through ReadToken to ParseFile and ParseSectionBody,
 * which put sections, key lines, comments and empty lines into the model. Sections and key lines
 * are handed out as small objects made on first request, holding a model pointer and an id, with
 * the text staying in the model. Lookups start from cursors left by the lookup before, so reading
 * in file order is cheap; names elsewhere go through an index built on first need. AttachFile has
 * to come before Parse or WriteFile, and a new Parse drops the parser's earlier sections and
 * comments.
 */
#include "parameters/IniFileParser.h"

#include <algorithm>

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
// Used for each line written, whatever the file held when read: a file with LF ends comes back
// with CR LF.
constexpr char k_LineEnd[] = "\r\n";

// The characters that end a run of text in ReadToken. ReadsBackUnchanged tests values against the
// same set, so a new symbol in the grammar has to be added here for both to agree.
bool IsSymbol(char c)
{
    return c == ';' || c == '[' || c == ']' || c == '=' || c == '\r' || c == '\n';
}

// Wider than the blanks skipped in front of a token, which are space and tab alone: a vertical tab
// stays at the start of a text but is cut from its end.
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

// How many elements a lookup in file order looks at from the cursor on before it asks the index
// of the sections: the cursor's own and the next section behind a few comments or empty lines.
constexpr int k_FileOrderSteps = 8;

// The bit of a key among a section's key marks, chosen by its length and its first and last
// letters with ASCII case folded: what tells the keys of a section apart, at no cost per letter.
uint64_t KeyMark(std::string_view key)
{
    // Bit 0 stands in for the empty key, as front() and back() must not be called on an empty
    // view.
    if (key.empty())
        return 1;
    // For "Ab" this is 2 * 7 + 97 * 3 + 98 = 403, and 403 % 64 = 19, so bit 19; "aB" gives the
    // same. Different keys can share a bit: a clear bit proves a key absent, a set one proves
    // nothing.
    const unsigned mark = static_cast<unsigned>(key.size()) * 7u +
                          static_cast<unsigned char>(LowerAscii(key.front())) * 3u +
                          static_cast<unsigned char>(LowerAscii(key.back()));
    return uint64_t{1} << (mark % 64);
}

// Keys and names compared without ASCII letter case; letters written alike are not folded.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// What an element write gathers before it goes to the file.
constexpr size_t k_WriteChunk = 64 * 1024;

// An empty line has nothing of its own: every one handed out is this one.
CIniFileParser::CEmptyLine s_emptyLine;

// The three overloads let GetKeyNumber pick the conversion by the type of the value pointer alone.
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

std::string_view CIniFileParser::CElement::Text() const
{
    if (!m_model)
        return {};
    // What m_id means depends on the kind: a section's id, a child's id for a key line, or a text
    // reference for a comment. For a key line the text is its key; the value comes from GetValue.
    switch (m_kind)
    {
    case CIniFileModel::EKind::section:
        return m_model->SectionName(m_id);
    case CIniFileModel::EKind::line:
        return m_model->ChildText(m_model->Child(m_id));
    case CIniFileModel::EKind::comment:
        return m_model->Text(m_id);
    case CIniFileModel::EKind::emptyLine:
        break;
    }
    return {};
}

// For a section this adds the header line alone; its children are added by Write, which can then
// send them out in pieces.
void CIniFileParser::CElement::AppendLines(std::string& text) const
{
    switch (m_kind)
    {
    case CIniFileModel::EKind::section:
        text.append("[").append(Text()).append("]").append(k_LineEnd);
        break;
    case CIniFileModel::EKind::line:
    {
        const CIniFileModel::SChild& line = m_model->Child(m_id);
        // Blanks around the "=" are not kept by the parse, so "a = 1" is written back as "a=1".
        text.append(m_model->ChildText(line)).append("=").append(m_model->Text(line.value)).append(k_LineEnd);
        break;
    }
    case CIniFileModel::EKind::comment:
        text.append(";").append(Text()).append(k_LineEnd);
        break;
    case CIniFileModel::EKind::emptyLine:
        text.append(k_LineEnd);
        break;
    }
}

BOOL CIniFileParser::CElement::Write(CFile* file) const
{
    if (!file || (m_kind == CIniFileModel::EKind::section && !m_model))
        return FALSE;
    // Lines are gathered here so that a section of many short lines costs few file writes.
    std::string text;
    AppendLines(text);
    if (m_kind == CIniFileModel::EKind::section)
    {
        for (const CElement& element : CElementRange(m_model, m_id))
        {
            element.AppendLines(text);
            // Tested after an element is added, so a piece may pass k_WriteChunk by the length of
            // that element's line. If a write fails, the pieces before it are already in the file.
            if (text.size() >= k_WriteChunk)
            {
                if (!WriteText(file, text))
                    return FALSE;
                text.clear();
            }
        }
    }
    return WriteText(file, text);
}

// Fetched from the model at each call, so a change made through SetKeyValue shows here too. The
// result is a copy and stays good after later edits.
std::string CIniFileParser::CSectionLine::GetValue() const
{
    return std::string(m_model->Text(m_model->Child(m_id).value));
}

// The value is stored as given; whether it would survive a write and a new parse is what
// ReadsBackUnchanged tells.
BOOL CIniFileParser::CSectionLine::SetValue(const std::string& value)
{
    m_model->SetLineValue(m_id, value);
    return TRUE;
}

// ---- ranges of elements ----------------------------------------------------------------------

CIniFileParser::CElementRange::iterator::iterator(CIniFileModel* model, uint32_t section, uint32_t at)
    : m_model(model), m_section(section), m_at(at)
{
    // The element is read on arrival at a place rather than on access. An iterator at k_None reads
    // nothing, as there is no entry to ask the model for.
    Read();
}

void CIniFileParser::CElementRange::iterator::Read()
{
    if (m_at != CIniFileModel::k_None)
        m_element = CElementRange(m_model, m_section).ElementAt(m_at);
}

CIniFileParser::CElementRange::iterator& CIniFileParser::CElementRange::iterator::operator++()
{
    const CElementRange range(m_model, m_section);
    // A run of empty lines is one entry in the model but counts as one element per line. With a
    // width of 3 the offset goes 0, 1, 2 on the same entry, and the third step moves on to the
    // next.
    if (++m_offset < range.Width(m_at))
        return *this;
    m_offset = 0;
    m_at = range.Next(m_at);
    Read();
    return *this;
}

CIniFileParser::CElementRange::iterator CIniFileParser::CElementRange::begin() const
{
    if (!m_model)
        return end();
    // k_None as the section means the top level of the file, where positions are the model's
    // entries. Within a section they are places counted from 0, and an empty section starts at its
    // end.
    if (m_section == CIniFileModel::k_None)
        return iterator(m_model, m_section, m_model->FirstTop());
    return iterator(m_model, m_section, m_model->ChildCount(m_section) ? 0 : CIniFileModel::k_None);
}

// Gives k_None behind the last element, which is the position begin() takes for a range with
// nothing in it, so both meet the same end.
uint32_t CIniFileParser::CElementRange::Next(uint32_t at) const
{
    if (m_section == CIniFileModel::k_None)
        return m_model->NextTop(at);
    return at + 1 < m_model->ChildCount(m_section) ? at + 1 : CIniFileModel::k_None;
}

// How many elements one position stands for: more than 1 where the model keeps a run as a single
// entry.
uint32_t CIniFileParser::CElementRange::Width(uint32_t at) const
{
    if (m_section == CIniFileModel::k_None)
        return m_model->TopKind(at) == CIniFileModel::EKind::emptyLine ? m_model->TopRun(at) : 1;
    return CIniFileModel::ChildWidth(m_model->Child(m_model->ChildAt(m_section, at)));
}

CIniFileParser::CElement CIniFileParser::CElementRange::ElementAt(uint32_t at) const
{
    using EKind = CIniFileModel::EKind;
    if (m_section == CIniFileModel::k_None)
    {
        switch (m_model->TopKind(at))
        {
        case EKind::section:
            return CElement(m_model, EKind::section, m_model->TopSection(at));
        case EKind::comment:
            return CElement(m_model, EKind::comment, m_model->TopCommentText(at));
        default:
            return CElement(m_model, EKind::emptyLine, 0);
        }
    }
    // A place is the order within the section, a child is the model's own id for the element. The
    // returned key line carries the child id, so it does not depend on its place.
    const uint32_t child = m_model->ChildAt(m_section, at);
    const CIniFileModel::SChild& element = m_model->Child(child);
    switch (CIniFileModel::ChildKind(element))
    {
    case EKind::line:
        return CElement(m_model, EKind::line, child);
    case EKind::comment:
        // The value is a text reference only where the key is k_ChildComment; any other comment
        // child is given reference 0.
        return CElement(m_model, EKind::comment, element.key == CIniFileModel::k_ChildComment ? element.value : 0);
    default:
        return CElement(m_model, EKind::emptyLine, 0);
    }
}

size_t CIniFileParser::CElementRange::size() const
{
    if (!m_model)
        return 0;
    if (m_section == CIniFileModel::k_None)
        return m_model->TopCount();
    // The children must be walked, since a run counts with its full width: widths of 1, 1 and 3
    // make a size of 5 out of three places. The cost grows with the section, so keep this out of
    // loops.
    size_t count = 0;
    for (uint32_t place = 0; place < m_model->ChildCount(m_section); ++place)
        count += CIniFileModel::ChildWidth(m_model->Child(m_model->ChildAt(m_section, place)));
    return count;
}

// For a run of empty lines at the end, the run's one element serves as the last line, as empty
// lines do not differ. An empty range gives a default element, not an error.
CIniFileParser::CElement CIniFileParser::CElementRange::back() const
{
    if (!m_model)
        return CElement();
    if (m_section == CIniFileModel::k_None)
    {
        const uint32_t last = m_model->LastTop();
        return last == CIniFileModel::k_None ? CElement() : ElementAt(last);
    }
    const uint32_t count = m_model->ChildCount(m_section);
    return count ? ElementAt(count - 1) : CElement();
}

// ---- sections ---------------------------------------------------------------------------------

CIniFileParser::CSection::CSection(const std::string& name)
{
    // A section made by name alone stands outside any parser and owns a model of its own. m_model
    // is a plain pointer into that ownership, while the handles made by SectionOf point to the
    // parser's model and own none.
    Owned().model = std::make_unique<CIniFileModel>();
    m_model = m_owned->model.get();
    m_kind = CIniFileModel::EKind::section;
    m_id = m_model->AddDetachedSection(name);
}

CIniFileParser::CSection::CSection(CHandleKey, CIniFileModel* model, uint32_t section)
    : CElement(model, CIniFileModel::EKind::section, section)
{
}

CIniFileParser::CSection::~CSection() = default;

// Puts a key line into the section and returns its child id. Three things FindLineElement relies
// on are kept right on the way: the key marks, the line cursor and the span.
uint32_t CIniFileParser::CSection::AddLineElement(std::string_view key, std::string_view value, BOOL afterLastLine)
{
    // Before the first full walk there are no marks to keep up. Afterwards a key left out here
    // would be reported as absent without a search.
    if (m_marked)
        m_keyMarks |= KeyMark(key);
    uint32_t place = m_model->ChildCount(m_id);
    if (afterLastLine)
    {
        // Looks backwards for the last key line, so that comments and empty lines at the section's
        // end stay behind the new line. With line, line, comment, empty line the new one goes to
        // place 2. A section without key lines takes it at the end.
        for (uint32_t at = place; at-- > 0;)
            if (CIniFileModel::ChildKind(m_model->Child(m_model->ChildAt(m_id, at))) == CIniFileModel::EKind::line)
            {
                place = at + 1;
                break;
            }
    }
    // A line put before the cursor's moves it on with the line it rests on.
    if (m_lineCursor != CIniFileModel::k_None && place <= m_lineCursor)
        ++m_lineCursor;
    // The insertion can change where the children lie, so the next search has to read the span
    // again.
    m_spanRead = false;
    return m_model->InsertLine(m_id, place, key, value);
}

CIniFileParser::CSection::SOwned& CIniFileParser::CSection::Owned()
{
    // Made on first need: a section that is only searched for values hands out no lines or
    // comments and so allocates nothing here.
    if (!m_owned)
        m_owned = std::make_unique<SOwned>();
    return *m_owned;
}

// Caches how to get from a place to its child: by counting on from m_first, or through m_list if
// there is one. m_run, where set, gives the elements directly. The cache holds until this section
// adds a child.
void CIniFileParser::CSection::ReadSpan()
{
    m_model->Span(m_id, &m_first, &m_count, &m_list, &m_run);
    m_spanRead = true;
}

CIniFileParser::CSectionLine* CIniFileParser::CSection::AddLine(const std::string& key, const std::string& value,
                                                                BOOL afterLastLine)
{
    return LineOf(AddLineElement(key, value, afterLastLine));
}

// The comment goes behind the children already there, so the line cursor stays right and the span
// alone needs a new read. The object is kept behind a unique_ptr, so the returned pointer survives
// growth of the vector.
CIniFileParser::CSectionComment* CIniFileParser::CSection::AddComment(const std::string& text)
{
    const CIniFileModel::TextRef comment = m_model->AppendChildComment(m_id, text);
    m_spanRead = false;
    std::vector<std::unique_ptr<CComment>>& comments = Owned().comments;
    comments.push_back(std::unique_ptr<CComment>(new CComment(m_model, comment)));
    return comments.back().get();
}

CIniFileParser::CSectionEmptyLine* CIniFileParser::CSection::AddEmptyLine()
{
    m_model->AppendChildEmptyLine(m_id);
    m_spanRead = false;
    // The same object for each call: the pointer says that a line was added but cannot tell one
    // empty line from another.
    return &s_emptyLine;
}

// Finds a key line without making an object for it, which is what the value lookups use. Of keys
// held twice, the cursor decides: with a, b, a and the cursor on b, a search for "a" gives the
// second one, while a fresh section gives the first.
bool CIniFileParser::CSection::FindLineElement(std::string_view key, uint32_t* child)
{
    if (!m_spanRead)
        ReadSpan();
    const uint32_t count = m_count;
    const auto childAt = [this](uint32_t place) { return m_list ? (*m_list)[place] : m_first + place; };
    const auto element = [this, &childAt](uint32_t place) -> const CIniFileModel::SChild& {
        return m_run ? m_run[place] : m_model->Child(childAt(place));
    };
    // The empty section must leave here, as the loop below reads an element before it tests
    // anything. A clear mark bit then spares the whole walk for a key the section does not have.
    if (count == 0 || (m_marked && (m_keyMarks & KeyMark(key)) == 0))
        return false;
    // From the cursor on, wrapping to the first line once. The first search that walks the
    // whole section takes down its key marks on the way.
    if (m_lineCursor == CIniFileModel::k_None || m_lineCursor >= count)
        m_lineCursor = 0;
    const bool marking = !m_marked;
    uint64_t marks = 0;
    uint32_t place = m_lineCursor;
    // With four children and the cursor at 2 the places are tried in the order 2, 3, 0, 1. A
    // search that finds nothing leaves the cursor where it was.
    do
    {
        const CIniFileModel::SChild& line = element(place);
        if (CIniFileModel::ChildKind(line) == CIniFileModel::EKind::line)
        {
            const std::string_view lineKey = m_model->Text(line.key);
            if (SameName(lineKey, key))
            {
                // The cursor rests on the line found, not behind it: asking for the same key again
                // hits at once, and the next key in file order is one step further.
                m_lineCursor = place;
                *child = childAt(place);
                return true;
            }
            if (marking)
                marks |= KeyMark(lineKey);
        }
        if (++place == count)
            place = 0;
    } while (place != m_lineCursor);
    if (marking)
    {
        // Stored only here, after a full round. A search that ends early has seen part of the
        // keys, and marks from it would hide the others.
        m_keyMarks = marks;
        m_marked = true;
    }
    return false;
}

BOOL CIniFileParser::CSection::FindLine(const std::string& key, CSectionLine** line)
{
    uint32_t child = 0;
    if (!FindLineElement(key, &child))
        return FALSE;
    // A null pointer makes this a plain test for the key, and no line object is created. On
    // failure the caller's pointer is left as it was.
    if (line)
        *line = LineOf(child);
    return TRUE;
}

// Keeps one object per child, so repeated calls for a line return the same pointer. The section
// owns it; callers must not delete it.
CIniFileParser::CSectionLine* CIniFileParser::CSection::LineOf(uint32_t child)
{
    std::unique_ptr<CSectionLine>& line = Owned().lines[child];
    if (!line)
        line.reset(new CSectionLine(m_model, child));
    return line.get();
}

// ---- the parser -----------------------------------------------------------------------------

CIniFileParser::CIniFileParser()
    : m_model(std::make_unique<CIniFileModel>()), m_sectionIndex(*m_model),
      m_buffer(std::make_unique<char[]>(k_BufferCapacity))
{
}

CIniFileParser::~CIniFileParser() = default;

// Keeps the pointer without taking ownership, so the file has to live as long as the parser uses
// it. Null is accepted here, which is why the methods that use the file test both the flag and the
// pointer.
BOOL CIniFileParser::AttachFile(CFile* file)
{
    m_file = file;
    m_fileAttached = TRUE;
    return TRUE;
}

// A FALSE result does not empty the model: what was read up to the failure stays and can be looked
// up. Without a file nothing is reset, and the earlier content remains.
BOOL CIniFileParser::Parse(CProgressTarget* progress, const std::string& fileName)
{
    if (!Restart())
        return FALSE;
    StartProgress(progress, fileName);
    try
    {
        return ParseFile();
    }
    catch (const std::bad_alloc&)
    {
        // A file the memory cannot hold fails as one that cannot be read, with what was read.
        return FALSE;
    }
}

// The text can be empty after a failed parse, since failures such as text before the first section
// set none. Check the result of Parse, not this text, to learn whether it worked.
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
    // The file is cut to nothing before writing, so that a shorter new content leaves no tail of
    // the old one behind.
    m_file->Seek(0, CFile::begin);
    m_file->SetLength(0);
    // Counts top-level elements, a section with its children as one. The position messages of a
    // parse carry bytes instead. They go to the target given to the last Parse, if there was one,
    // so that target must still exist.
    DWORD written = 0;
    for (const CElement& element : GetElements())
    {
        if (!element.Write(m_file))
            return FALSE;
        ++written;
        Post(WM_INI_PARSE_POSITION, written, 0);
    }
    return TRUE;
}

// Brings the parser back to an empty model and the start of the file. Pointers to sections and
// comments handed out before are invalid from here on.
BOOL CIniFileParser::Restart()
{
    if (!m_fileAttached || !m_file)
        return FALSE;
    m_sections.clear();
    m_sectionStore.clear();
    m_comments.clear();
    m_sectionIndex.Clear();
    m_sectionIndexBuilt = false;
    // Cleared in place rather than replaced, because the section index was constructed on this
    // very model.
    m_model->Clear();
    m_errorText.clear();
    m_searchCursor = CIniFileModel::k_None;
    m_lastReported = 0;
    m_line = 1;
    m_column = 1;
    m_tokenLine = 1;
    m_tokenColumn = 1;
    m_file->Seek(0, CFile::begin);
    // Goes with the seek: characters left in the buffer would otherwise be read ahead of the
    // file's start.
    ResetBuffer();
    return TRUE;
}

void CIniFileParser::ResetBuffer()
{
    m_buffer = std::make_unique<char[]>(k_BufferCapacity);
    m_bufferCapacity = k_BufferCapacity;
    // With fill and position equal, the next ReadChar refills from the file.
    m_fillSize = 0;
    m_readPosition = 0;
    m_consumed = 0;
}

BOOL CIniFileParser::StartProgress(CProgressTarget* progress, const std::string& fileName)
{
    // Set ahead of the test, so that a null target also ends the reports to the one of an earlier
    // parse.
    m_progress = progress;
    if (!m_progress || !m_fileAttached || !m_file)
        return FALSE;
    m_progress->SetProgressText(FormatString("Parsing File %s ...", fileName.c_str()));
    const ULONGLONG length = m_file->GetLength();
    // One hundredth of the file in bytes: 2500 for a file of 250000. Below 100 bytes it is 0, and
    // then each line end is reported.
    m_progressStep = static_cast<DWORD>(length / 100);
    Post(WM_INI_PARSE_STARTED, 0, 0);
    Post(WM_INI_PARSE_LENGTH, 0, static_cast<INT_PTR>(length));
    return TRUE;
}

void CIniFileParser::ReportProgress()
{
    if (!m_progress)
        return;
    // Checked at line ends only. With a step of 2500 the first message comes at the first line end
    // past byte 2500, and the next one more than 2500 bytes after that, so about a hundred reach
    // the target at most.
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

// A read of 0 bytes counts as the end of the file. The character and the count of consumed bytes
// are then left alone, and a further call simply tries again.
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
    // The usual case: the characters are still in the buffer and stepping back is enough.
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
    // The file stands at the end of the old buffer, so the way back is its size plus what is
    // missing. For a buffer of 100 bytes from offset 4096 and 2 missing, it goes to 4094; reading
    // 2 bytes leaves the file at 4096, where the next refill starts. The sum is done in LONGLONG
    // so that unsigned counts can give a negative offset.
    if (!m_file->Seek(-static_cast<LONGLONG>(m_fillSize) - static_cast<LONGLONG>(missing), CFile::current))
        return;
    m_fillSize = m_file->Read(m_buffer.get(), missing);
    m_readPosition = 0;
    m_consumed -= count;
}

// Splits the input into line ends, single symbols and runs of text. skipBlanks drops spaces and
// tabs in front of a token; comments are read without it to keep their indentation. At the end of
// the file the token position stays that of the last token or blank read.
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
    // CR LF makes one line end. A CR followed by anything else is a token of its own, and the
    // character after it goes back to be read as the next token.
    case '\r':
    {
        char next = 0;
        if (ReadChar(&next))
        {
            if (next == '\n')
            {
                // Both characters belong to the text, as PushBackToken takes the number of
                // characters to return from its length.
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
    // Blanks inside the text stay, so "My Key" is one token. The symbol that ends it is returned,
    // because the caller needs it as the next token.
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

// Both forms of line end pass through here, so line and column start afresh in one place, and
// progress is looked at once per line rather than per character.
void CIniFileParser::EndLine(TokenKind* kind)
{
    ++m_line;
    m_column = 1;
    *kind = TOKEN_NEW_LINE;
    ReportProgress();
}

void CIniFileParser::PushBackToken(TokenKind kind, const std::string& text)
{
    // Symbols and a lone CR are one character long; text and line ends can be longer, and the end
    // of the file consumed nothing.
    DWORD count = 1;
    if (kind == TOKEN_TEXT || kind == TOKEN_NEW_LINE)
        count = static_cast<DWORD>(text.size());
    else if (kind == TOKEN_END)
        count = 0;
    PushBackChars(count);
    // Undoes the column count too, so a "[" read a second time is reported at the same column as
    // the first time.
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
            uint32_t section = 0;
            // The body is read only after a good header, as the section id is not set otherwise.
            if (ParseSectionHeader(kind, &section) != Rule::done || !ParseSectionBody(section))
                return FALSE;
            break;
        }
        case TOKEN_COMMENT:
            // ReadCommentText takes the line end along, so no empty line follows from it. Comments
            // and empty lines reach this level only ahead of the first section; later ones are
            // added to the section they stand under.
            m_model->AppendComment(ReadCommentText());
            break;
        case TOKEN_NEW_LINE:
            m_model->AppendEmptyLine();
            break;
        case TOKEN_END:
            return TRUE;
        default:
            // Text before the first section and a CR alone stop the parse without a text.
            return FALSE;
        }
    }
}

// Reads the name and "]" behind a "[" already taken. Blanks around the name go, so "[ Main ]" is
// "Main", while a symbol inside it, as in "[a;b]", fails the parse. Names used before are accepted
// and make a further section.
CIniFileParser::Rule CIniFileParser::ParseSectionHeader(TokenKind kind, uint32_t* section)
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
    // Two numbers come back from the model: the section id leads to its content, the entry to its
    // position at the top level, which is what the index and the search cursor hold.
    uint32_t entry = 0;
    *section = m_model->AppendSection(name, &entry);
    Indexed(entry);
    // Whatever follows the "]" on its line is dropped; the end of the file ends the line too.
    do
        ReadToken(&kind, &text, true);
    while (kind != TOKEN_NEW_LINE && kind != TOKEN_END);
    return Rule::done;
}

BOOL CIniFileParser::ParseSectionBody(uint32_t section)
{
    TokenKind kind = TOKEN_END;
    std::string text;
    for (;;)
    {
        ReadToken(&kind, &text, true);
        // Key lines are tried first. The token is passed by value, so when it is no text the
        // switch below still sees it as it was read.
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
            m_model->AppendChildComment(section, ReadCommentText());
            break;
        case TOKEN_NEW_LINE:
            m_model->AppendChildEmptyLine(section);
            break;
        case TOKEN_END:
            return TRUE;
        case TOKEN_SECTION_OPEN:
            // The next section's "[" is read again at the top level.
            PushBackToken(kind, text);
            return TRUE;
        // A "]", a "=" or a lone CR at the start of a line ends the parse with an error text.
        default:
            ReportParseError(kind, text);
            return FALSE;
        }
    }
}

CIniFileParser::Rule CIniFileParser::ParseKeyValueLine(TokenKind kind, const std::string& text, uint32_t section)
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
    const std::string& key = text;
    // A second string is needed: ReadToken clears the one it is given, and reusing text would wipe
    // the key.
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
        // From "a=1;x" this stores "1", and from "a=b=c" it stores "b". A symbol directly behind
        // the "=", as in "a==b", does not get here and fails below.
        m_model->InsertLine(section, CIniFileModel::k_None, key, token);
        // A comment, a further "=" and whatever follows the value are dropped.
        do
            ReadToken(&kind, &token, true);
        while (kind != TOKEN_NEW_LINE && kind != TOKEN_END);
        return Rule::done;
    }
    if (kind == TOKEN_NEW_LINE || kind == TOKEN_END)
    {
        // A key with nothing behind "=" is kept with an empty value, so a lookup can tell it from
        // a missing key. The line end is already read, so there is nothing to skip.
        m_model->InsertLine(section, CIniFileModel::k_None, key, std::string_view());
        return Rule::done;
    }
    ReportParseError(kind, token);
    return Rule::failed;
}

// Joins the tokens up to the line end, symbols included, and consumes that line end. Blanks in
// front of a token are kept but those at its end are cut: "; a = b" gives " a= b". The leading ";"
// is not part of the text; AppendLines puts it back.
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

CIniFileParser::CSection* CIniFileParser::SectionOf(uint32_t section)
{
    // Handles are found through a table of blocks, allocated as sections in them are asked for.
    // The upper bits of the id choose the block, the lower ones the slot: with a shift of 10, say,
    // section 2500 is slot 452 of block 2.
    const size_t block = section >> k_HandleBlockShift;
    if (block >= m_sections.size())
        m_sections.resize(block + 1);
    if (!m_sections[block])
        m_sections[block] = std::make_unique<CSection*[]>(size_t(1) << k_HandleBlockShift);
    CSection*& handle = m_sections[block][section & ((1u << k_HandleBlockShift) - 1)];
    // Created once per section, so the same section gives the same pointer. The table keeps the
    // object's address, so m_sectionStore has to be a container that does not move its elements as
    // it grows.
    if (!handle)
        handle = &m_sectionStore.emplace_back(CHandleKey(), m_model.get(), section);
    return handle;
}

// Adds without looking for the name, so calling it twice gives two sections of that name. Use
// FindSection first where one is wanted.
CIniFileParser::CSection* CIniFileParser::AddSection(const std::string& name)
{
    uint32_t entry = 0;
    const uint32_t section = m_model->AppendSection(name, &entry);
    Indexed(entry);
    return SectionOf(section);
}

CIniFileParser::CComment* CIniFileParser::AddComment(const std::string& text)
{
    const CIniFileModel::TextRef comment = m_model->AppendComment(text);
    // The parser keeps the object until the next Restart; the caller gets a plain pointer.
    m_comments.push_back(std::unique_ptr<CComment>(new CComment(m_model.get(), comment)));
    return m_comments.back().get();
}

CIniFileParser::CEmptyLine* CIniFileParser::AddEmptyLine()
{
    m_model->AppendEmptyLine();
    return &s_emptyLine;
}

// The new section goes behind the first one of the previous name, even if the search cursor led
// FindSection to a later one of that name. The search also moves that cursor.
CIniFileParser::CSection* CIniFileParser::InsertSection(const std::string& name,
                                                        const std::string& previousSectionName)
{
    CSection* previous = nullptr;
    if (!FindSection(previousSectionName, &previous))
        return AddSectionAt(name, CIniFileModel::k_None);
    return AddSectionAt(name, FirstSectionNamed(previous->GetName()));
}

CIniFileParser::CSection* CIniFileParser::AddSectionAfter(const std::string& name, const CSection* section)
{
    if (!section)
        return AddSectionAt(name, CIniFileModel::k_None);
    // The section is matched by its name, not by identity, so one that belongs to no parser also
    // works as long as its name is held here. Otherwise nothing is added and the result is null.
    const uint32_t after = FirstSectionNamed(section->GetName());
    return after == CIniFileModel::k_None ? nullptr : AddSectionAt(name, after);
}

CIniFileParser::CSection* CIniFileParser::AddSectionAt(const std::string& name, uint32_t after)
{
    uint32_t entry = 0;
    const uint32_t section = m_model->InsertSectionAfter(after, name, &entry);
    Indexed(entry);
    return SectionOf(section);
}

// Looks near the cursor first, then asks the index. A hit moves the cursor to the section found,
// even when the caller passes null just to test for the name; a miss leaves it in place.
BOOL CIniFileParser::FindSection(const std::string& name, CSection** section)
{
    const CIniFileModel& model = *m_model;
    if (model.FirstTop() == CIniFileModel::k_None)
        return FALSE;
    if (m_searchCursor == CIniFileModel::k_None)
        m_searchCursor = model.FirstTop();
    const auto found = [&](uint32_t entry) {
        m_searchCursor = entry;
        if (section)
            *section = SectionOf(model.TopSection(entry));
        return TRUE;
    };
    const auto named = [&](uint32_t entry) {
        return model.TopKind(entry) == CIniFileModel::EKind::section &&
               SameName(model.SectionName(model.TopSection(entry)), name);
    };
    // In file order the section is the cursor's or the next one after it.
    uint32_t it = m_searchCursor;
    int sections = 0;
    for (int step = 0; step < k_FileOrderSteps && sections < 2 && it != CIniFileModel::k_None;
         ++step, it = model.NextTop(it))
    {
        if (model.TopKind(it) != CIniFileModel::EKind::section)
            continue;
        ++sections;
        if (named(it))
            return found(it);
    }
    // Elsewhere: a name held once is found through the index; one held twice or more is searched
    // for from the cursor on, wrapping to the head once, so that the lookups before decide which
    // of them it finds.
    IndexSections();
    uint32_t entry = CIniFileModel::k_None;
    const size_t count = m_sectionIndex.Count(name, &entry);
    if (count == 0)
        return FALSE;
    if (count == 1)
        return found(entry);
    // Starts on the cursor's own entry, so asking again for a repeated name returns the same
    // section until another lookup moves the cursor.
    it = m_searchCursor;
    do
    {
        if (named(it))
            return found(it);
        it = model.NextTop(it);
        if (it == CIniFileModel::k_None)
            it = model.FirstTop();
    } while (it != m_searchCursor);
    return FALSE;
}

// Steps back from the section found last, sharing the cursor with FindSection. From the first
// entry, or without a cursor, it wraps to the last: with sections A and B and the cursor on B, two
// calls give A and then B.
BOOL CIniFileParser::GetPreviousSectionName(std::string* name)
{
    const CIniFileModel& model = *m_model;
    const uint32_t first = model.FirstTop();
    if (!name || first == CIniFileModel::k_None)
        return FALSE;
    uint32_t it = m_searchCursor;
    if (it == CIniFileModel::k_None || it == first)
        it = model.LastTop();
    else
        it = model.PrevTop(it);
    for (;;)
    {
        if (model.TopKind(it) == CIniFileModel::EKind::section)
        {
            m_searchCursor = it;
            *name = model.SectionName(model.TopSection(it));
            return TRUE;
        }
        // The first entry is the last one tried, so PrevTop is not asked for anything before it.
        // The cursor left there makes the next call start from the end.
        if (it == first)
        {
            m_searchCursor = it;
            return FALSE;
        }
        it = model.PrevTop(it);
    }
}

// Removes the first section of that name in file order; others of the same name stay.
BOOL CIniFileParser::DeleteSection(const std::string& name)
{
    const uint32_t entry = FirstSectionNamed(name);
    if (entry == CIniFileModel::k_None)
        return FALSE;
    // The cursor must not rest on an entry that is about to go; the next search starts from the
    // head instead.
    if (m_searchCursor == entry)
        m_searchCursor = CIniFileModel::k_None;
    // The index entry goes while the model still holds the section, and the section id below is
    // read for the same reason: after DeleteTop the entry can no longer be asked.
    Unindexed(entry);
    const uint32_t section = m_model->TopSection(entry);
    // The block may not exist if no handle in it was asked for. Clearing the slot takes the handle
    // out of use; the object itself stays in m_sectionStore until Restart, but must not be used
    // any more.
    if ((section >> k_HandleBlockShift) < m_sections.size() && m_sections[section >> k_HandleBlockShift])
        m_sections[section >> k_HandleBlockShift][section & ((1u << k_HandleBlockShift) - 1)] = nullptr;
    m_model->DeleteTop(entry);
    return TRUE;
}

size_t CIniFileParser::CountSections(const std::string& name)
{
    IndexSections();
    return m_sectionIndex.Count(name, nullptr);
}

// Builds the index once, on the first lookup that needs it. From then on Indexed and Unindexed
// keep it in step, so code that adds or deletes sections has to call them.
void CIniFileParser::IndexSections()
{
    if (m_sectionIndexBuilt)
        return;
    m_sectionIndex.Clear();
    m_sectionIndexBuilt = true;
    // Room for as many names as the first sections let expect (their share of names of their
    // own), and never for more than a section of every few elements: the table then seldom
    // grows, and a file of one name many times takes no room for names it does not have.
    constexpr size_t k_Sample = 256;
    size_t sections = 0;
    // Counts all sections but adds no more than the first 256; the second loop adds those after
    // them, so each is entered once.
    for (uint32_t it = m_model->FirstTop(); it != CIniFileModel::k_None; it = m_model->NextTop(it))
        if (m_model->TopKind(it) == CIniFileModel::EKind::section && ++sections <= k_Sample)
            m_sectionIndex.Add(it);
    const size_t sampled = std::min(sections, k_Sample);
    // With 10000 sections and 64 different names among the first 256, room is made for 10000 * 64
    // / 256 = 2500 names, unless a quarter of the top-level elements is less. With a single name
    // it is 39.
    if (sampled > 0)
        m_sectionIndex.Reserve(std::min(sections * m_sectionIndex.Names() / sampled, m_model->TopCount() / 4));
    size_t seen = 0;
    for (uint32_t it = m_model->FirstTop(); it != CIniFileModel::k_None; it = m_model->NextTop(it))
        if (m_model->TopKind(it) == CIniFileModel::EKind::section && ++seen > k_Sample)
            m_sectionIndex.Add(it);
}

void CIniFileParser::Indexed(uint32_t entry)
{
    // Before the index exists there is nothing to do: building it walks the whole model and finds
    // this entry then.
    if (m_sectionIndexBuilt)
        m_sectionIndex.Add(entry);
}

void CIniFileParser::Unindexed(uint32_t entry)
{
    if (m_sectionIndexBuilt)
        m_sectionIndex.Remove(entry);
}

// Unlike FindSection, this neither uses nor moves the search cursor, so the result does not depend
// on earlier lookups.
uint32_t CIniFileParser::FirstSectionNamed(const std::string& name)
{
    IndexSections();
    uint32_t entry = CIniFileModel::k_None;
    const size_t count = m_sectionIndex.Count(name, &entry);
    if (count == 0)
        return CIniFileModel::k_None;
    if (count == 1)
        return entry;
    // For a repeated name the walk starts at the head, as the entry the index gives need not be
    // the first in the file: a section can be inserted ahead of older ones.
    for (uint32_t it = m_model->FirstTop(); it != CIniFileModel::k_None; it = m_model->NextTop(it))
        if (m_model->TopKind(it) == CIniFileModel::EKind::section &&
            EqualNoCaseAscii(m_model->SectionName(m_model->TopSection(it)), name))
            return it;
    return CIniFileModel::k_None;
}

// Names come in file order and a repeated name appears as often as it is held. An empty pattern
// takes them all. What the array held before is dropped.
BOOL CIniFileParser::GetSectionNames(const std::string& pattern, CStringArray* names) const
{
    if (!names)
        return FALSE;
    names->clear();
    const CIniFileModel& model = *m_model;
    for (uint32_t it = model.FirstTop(); it != CIniFileModel::k_None; it = model.NextTop(it))
    {
        if (model.TopKind(it) != CIniFileModel::EKind::section)
            continue;
        const std::string_view sectionName = model.SectionName(model.TopSection(it));
        if (pattern.empty() || MatchWildcard(sectionName, pattern))
            names->emplace_back(sectionName);
    }
    return TRUE;
}

// ---- typed keys -----------------------------------------------------------------------------

bool CIniFileParser::FindLineValue(CSection* section, const std::string& key, std::string_view* value)
{
    uint32_t child = 0;
    if (!section || !section->FindLineElement(key, &child))
        return false;
    *value = section->m_model->Text(section->m_model->Child(child).value);
    return true;
}

// The type of the value pointer selects the ConvertNumber overload and with it the width. FALSE
// can mean a missing key or a text that does not convert; the result does not tell which.
template <class T>
BOOL CIniFileParser::GetKeyNumber(CSection* section, const std::string& key, T* value)
{
    std::string_view text;
    if (!value || !FindLineValue(section, key, &text))
        return FALSE;
    return ConvertNumber(std::string(text), value);
}

template <class T>
BOOL CIniFileParser::GetKeyNumber(const std::string& sectionName, const std::string& key, T* value)
{
    CSection* section = nullptr;
    if (!FindSection(sectionName, &section))
        return FALSE;
    return GetKeyNumber(section, key, value);
}

// An existing key without a value gives TRUE and an empty string; a missing key gives FALSE and
// leaves the string as it was.
BOOL CIniFileParser::GetKeyValue(CSection* section, const std::string& key, std::string* value)
{
    std::string_view text;
    if (!value || !FindLineValue(section, key, &text))
        return FALSE;
    value->assign(text);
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

// Dates and times differ only in the conversion, passed as a pointer to a member function and
// called on a temporary converter.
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

// An existing line keeps its place and gets the new value, so afterLastLine matters for a new key
// only. If the key is held more than once, just the line the search finds is changed.
BOOL CIniFileParser::SetKeyValue(CSection* section, const std::string& key, const std::string& value,
                                 BOOL afterLastLine)
{
    if (!section)
        return FALSE;
    uint32_t child = 0;
    if (section->FindLineElement(key, &child))
        section->m_model->SetLineValue(child, value);
    else
        section->AddLineElement(key, value, afterLastLine);
    return TRUE;
}

bool CIniFileParser::ReadsBackUnchanged(const std::string& value)
{
    for (char c : value)
        if (IsSymbol(c))
            return false;
    // The ends are tested differently, as ReadToken treats them differently: a leading vertical
    // tab survives a parse, a trailing one does not. "a b" passes, " a" and "a;b" do not.
    // SetKeyValue does not apply this test itself.
    return value.empty() || (value.front() != ' ' && value.front() != '\t' && !IsTrailingSpace(value.back()));
}

BOOL CIniFileParser::SetKeyUInt8(CSection* section, const std::string& key, BYTE value, BOOL hexadecimal,
                                 BOOL afterLastLine)
{
    // Hexadecimal is padded to the full width of the type, here two digits: 10 becomes "0x0A", or
    // "10" in decimal. The 16 and 32 bit forms use four and eight digits.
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
    // The conversion comes before any change, so a date that cannot be turned into text leaves the
    // section as it was.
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
    // An icon chosen by the caller is kept. Without one, the exclamation mark is added for these
    // four button sets, which covers the MB_OK of ReportParseError; other sets are shown without
    // an icon.
    if ((type & MB_ICONMASK) == 0 &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        type |= MB_ICONEXCLAMATION;
    return MessageBox(text, "File Parser", type);
}

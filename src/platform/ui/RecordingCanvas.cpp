/*
 * Turns each drawing call into a line of text appended to m_operations, in call order, with the
 * pen, brush or text state written into the line at that moment. Later state changes therefore do
 * not alter earlier lines. The query methods work by searching these strings, so the wording of a
 * line and the code that reads it must change together.
 */
#include "platform/ui/RecordingCanvas.h"

#include "platform/StringFormat.h"

namespace
{
std::string Colour(COLORREF c)
{
    // Six hex digits with red in the low byte, so pure red reads 0x0000FF.
    return FormatString("0x%06X", static_cast<unsigned>(c));
}

std::string Point(CPoint p)
{
    return FormatString("(%d,%d)", static_cast<int>(p.x), static_cast<int>(p.y));
}
} // namespace

std::string CRecordingCanvas::Describe(const CRect& r)
{
    return FormatString("(%d,%d,%d,%d)", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                        static_cast<int>(r.bottom));
}

std::string CRecordingCanvas::Describe(const CPen& pen)
{
    // Indexed by the enum's value, so the names must stay in the order of EPenStyle.
    static const char* const styles[] = {"solid", "dot", "null"};
    return FormatString("%s %d ", styles[static_cast<int>(pen.style)], pen.width) + Colour(pen.color);
}

std::vector<std::string> CRecordingCanvas::OperationsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    // A line shorter than the prefix does not match; an empty prefix matches every line.
    for (const std::string& op : m_operations)
        if (op.compare(0, prefix.size(), prefix) == 0)
            found.push_back(op);
    return found;
}

std::vector<std::string> CRecordingCanvas::Texts() const
{
    std::vector<std::string> texts;
    for (const std::string& op : OperationsStartingWith("text "))
    {
        // Taking the first and the last quote keeps quotes inside the text: nothing written before
        // or after the text contains one.
        const size_t open = op.find('"');
        const size_t close = op.rfind('"');
        texts.push_back(op.substr(open + 1, close - open - 1));
    }
    return texts;
}

void CRecordingCanvas::DrawLine(CPoint from, CPoint to)
{
    m_operations.push_back("line " + Point(from) + "-" + Point(to) + " " + Describe(GetPen()));
}

void CRecordingCanvas::Polyline(const std::vector<CPoint>& points)
{
    // One line for the whole polyline, not one for each segment.
    std::string op = "polyline";
    for (CPoint p : points)
    {
        op += ' ';
        op += Point(p);
    }
    m_operations.push_back(op + " " + Describe(GetPen()));
}

void CRecordingCanvas::Ellipse(const CRect& rect)
{
    // The rectangle is written normalized here, whereas fill, edge and copy write theirs as
    // passed.
    m_operations.push_back("ellipse " + Describe(rect.Normalized()) + " " + Describe(GetPen()) + " brush " +
                           (GetBrush().hollow ? std::string("hollow") : Colour(GetBrush().color)));
}

void CRecordingCanvas::FillSolidRect(const CRect& rect, COLORREF color)
{
    m_operations.push_back("fill " + Describe(rect) + " " + Colour(color));
}

void CRecordingCanvas::DrawSunkenEdge(const CRect& rect)
{
    m_operations.push_back("edge " + Describe(rect));
}

void CRecordingCanvas::DrawTextAt(CPoint topLeft, std::string_view text)
{
    std::string op = "text " + Point(topLeft) + " \"" + std::string(text) + "\" " + Colour(GetTextColor()) +
                     FormatString(" h%d", GetFont().height);
    if (GetBkMode() == EBackMode::opaque)
        op += " on " + Colour(GetBkColor());
    m_operations.push_back(op);
}

void CRecordingCanvas::ClipChanged()
{
    m_operations.push_back("clip " + Describe(GetClipRect()));
}

std::unique_ptr<CCanvas> CRecordingCanvas::CreateCompatible(CSize size) const
{
    return std::make_unique<CRecordingCanvas>(size);
}

bool CRecordingCanvas::CopyFrom(const CCanvas& source, const CRect& dest, CPoint sourcePoint)
{
    const auto* recording = dynamic_cast<const CRecordingCanvas*>(&source);
    if (!recording)
        return false;
    // The source's lines come first, so drawing done off screen can be found in the target's
    // record too.
    m_operations.insert(m_operations.end(), recording->m_operations.begin(), recording->m_operations.end());
    m_operations.push_back("copy " + Describe(dest) + " from " + Point(sourcePoint));
    return true;
}

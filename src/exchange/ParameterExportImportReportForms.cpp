// The report's forms (listing and page) and its files.

#include <limits>

#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/XmlDocumentBuilder.h"
#include "parameters/XmlDocumentHelper.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/LocalTime.h"
#include "platform/MessageService.h"
#include "platform/StringFormat.h"

namespace
{
const std::string k_RuleLine(117, '*');
constexpr char k_RemarkTitle[] = "Remarks:";

// The line end is written into the text itself as CR LF. Called without a line it adds an empty
// one.
void AddLine(std::string& text, const std::string& line = std::string())
{
    text += line;
    text += "\r\n";
}

std::string ReportDate()
{
    // The time is taken anew at each build, so a report that is viewed and later saved can carry
    // two different times. If the time cannot be broken into fields, the date is empty and the
    // report is built all the same. Day, month, hour and minute are padded to two digits: 9:07
    // gives "09:07".
    LocalTimeFields now;
    if (!BreakLocalTime(CurrentTime(), &now))
        return std::string();
    return FormatString("%02d.%02d.%04d %02d:%02d", now.day, now.month, now.year, now.hour, now.minute);
}

// Brings the line to the cell's column and appends the cell. A line that already reaches the
// column is cut one short of it and gets one space, so an overlong cell stays separated.
void PlaceCell(std::string& line, size_t position, const std::string& cell)
{
    // With position 8, a line of 5 characters gets 3 spaces. One of 10 is cut to 7 and gets one
    // space, so in both cases the cell starts at 8. An empty line at position 0 passes both
    // branches unchanged.
    if (line.size() < position)
        line.append(position - line.size(), ' ');
    else if (!line.empty())
    {
        line.resize(position > 0 ? position - 1 : 0);
        line += ' ';
    }
    line += cell;
}

// The text members are plain function pointers, so the lambdas in the tables below must not
// capture anything. Widths count chars of the narrow text, the unit in which PlaceCell measures
// the line.
template <class Record>
struct STableColumn
{
    const char* header;
    size_t width; // what the column adds to the positions of the ones after it
    std::string (*text)(const Record&);
};

// A table of the listing. With dropEmpty a column that is empty in every record takes no room.
template <class Record, size_t N>
void AddTable(std::string& text, const STableColumn<Record> (&columns)[N], const std::vector<Record>& records,
              bool dropEmpty)
{
    // The placed columns point into the caller's array, which has to outlive the call; the tables
    // used here are constants of this file.
    struct SPlaced
    {
        const STableColumn<Record>* column;
        size_t position;
    };
    std::vector<SPlaced> placed;
    size_t position = 0;
    for (const STableColumn<Record>& column : columns)
    {
        // The search stops at the first record that has a text for the column. With dropEmpty and
        // no records every column would go and only empty header text would be left, so the
        // callers test for records first.
        bool used = !dropEmpty;
        for (size_t i = 0; i < records.size() && !used; ++i)
            used = !column.text(records[i]).empty();
        // A dropped column loses its header too and does not advance the position. If no error has
        // a Value, ErrorCode moves from 66 to 54 and ErrorDescription from 78 to 66.
        if (!used)
            continue;
        placed.push_back({&column, position});
        position += column.width;
    }

    std::string line;
    for (const SPlaced& cell : placed)
        PlaceCell(line, cell.position, cell.column->header);
    AddLine(text, line);
    for (const Record& record : records)
    {
        line.clear();
        for (const SPlaced& cell : placed)
            PlaceCell(line, cell.position, cell.column->text(record));
        AddLine(text, line);
    }
}

using ObjectError = CParameterExportImportObjectError;
using ObjectConversion = CParameterExportImportObjectConversion;
using DirectAddressConversion = CParameterExportImportDirectAddressConversion;

// With no column dropped the cells start at 0, 8, 14, 54, 66 and 78. The last width is 0 because
// nothing follows it, and for the same reason a long description is not cut.
const STableColumn<ObjectError> k_ErrorColumns[] = {
    {"Index", 8, [](const ObjectError& e) { return ReportIndexText(e.index); }},
    {"Sub", 6, [](const ObjectError& e) { return ReportSubIndexText(e.subIndex); }},
    {"ParameterName", 40, [](const ObjectError& e) { return e.parameterName; }},
    {"Value", 12, [](const ObjectError& e) { return e.value; }},
    {"ErrorCode", 12, [](const ObjectError& e) { return ReportErrorCodeText(e.errorCode); }},
    {"ErrorDescription", 0, [](const ObjectError& e) { return e.errorDescription; }},
};

// The same layout as the error table up to the fourth column; the new value starts at 66. The
// versions of a single record are not listed here, only in the document's fields.
const STableColumn<ObjectConversion> k_ConversionColumns[] = {
    {"Index", 8, [](const ObjectConversion& c) { return ReportIndexText(c.index); }},
    {"Sub", 6, [](const ObjectConversion& c) { return ReportSubIndexText(c.subIndex); }},
    {"ParameterName", 40, [](const ObjectConversion& c) { return c.parameterName; }},
    {"Old Value", 12, [](const ObjectConversion& c) { return c.oldValue; }},
    {"New Value", 0, [](const ObjectConversion& c) { return c.newValue; }},
};

// Always all four, at 0, 30, 55 and 85.
const STableColumn<DirectAddressConversion> k_DirectAddressColumns[] = {
    {"Old Parameter Name", 30, [](const DirectAddressConversion& c) { return c.oldParameterName; }},
    {"Old Direct Address", 25, [](const DirectAddressConversion& c) { return c.oldDirectAddress; }},
    {"New Parameter Name", 30, [](const DirectAddressConversion& c) { return c.newParameterName; }},
    {"New Direct Address", 0, [](const DirectAddressConversion& c) { return c.newDirectAddress; }},
};

// Begins with a space because it is appended directly to a title. Versions 0x2A and 0x1B0 give "
// (Software Version 0x002A to 0x01B0)"; if either is 0 the title stays bare.
std::string VersionSuffix(const CParameterExportImportNetwork& network)
{
    if (network.GetOldSoftwareVersion() == 0 || network.GetNewSoftwareVersion() == 0)
        return std::string();
    return FormatString(" (Software Version 0x%.4X to 0x%.4X)", network.GetOldSoftwareVersion(),
                        network.GetNewSoftwareVersion());
}

// Ends with two empty lines, as the sections of a network do, so that whatever follows stands
// equally far apart.
void AddSingleError(std::string& text, const std::string& title, const std::string& description)
{
    AddLine(text, title + ": " + description);
    AddLine(text);
    AddLine(text);
}

// Order in the listing is conversions, errors, direct addresses, while AddNetworkDocument puts the
// errors first. A section without records leaves out its title as well, and a network without a
// name gets no heading between rules.
void AddNetworkListing(std::string& text, const CParameterExportImportNetwork& network)
{
    if (!network.GetName().empty())
    {
        AddLine(text, k_RuleLine);
        AddLine(text, network.GetName());
        AddLine(text, k_RuleLine);
        AddLine(text);
    }
    if (!network.GetObjectConversions().empty())
    {
        AddLine(text, k_ObjectConversionTitle + VersionSuffix(network));
        AddLine(text);
        AddTable(text, k_ConversionColumns, network.GetObjectConversions(), true);
        // Remarks belong to the conversion table: they are reached only when the network has
        // conversions.
        if (!network.GetRemarks().empty())
        {
            AddLine(text, k_RemarkTitle);
            for (const std::string& remark : network.GetRemarks())
                AddLine(text, remark);
        }
        AddLine(text);
        AddLine(text);
    }
    // The first error gives the title for the whole table; the other errors are listed under it
    // whatever their own titles are.
    if (const ObjectError* first = network.GetFirstObjectError())
    {
        AddLine(text, first->GetTitle());
        AddLine(text);
        AddTable(text, k_ErrorColumns, network.GetObjectErrors(), true);
        AddLine(text);
        AddLine(text);
    }
    if (!network.GetDirectAddressConversions().empty())
    {
        AddLine(text, k_DirectAddressConversionTitle + VersionSuffix(network));
        AddLine(text);
        // No column is dropped here, so the four positions hold even when, say, no record has a
        // new address.
        AddTable(text, k_DirectAddressColumns, network.GetDirectAddressConversions(), false);
        AddLine(text);
        AddLine(text);
    }
}

// An element and its children; an element that cannot be made is left out with its children.
template <class Fill>
void AddElement(CXmlDocumentBuilder& builder, LPCSTR name, Fill fill)
{
    // An element that was not made has not been entered, so LeaveElement must be skipped with it;
    // otherwise the builder would step out of the parent and later elements would land one level
    // too high.
    if (!builder.AddElement(name))
        return;
    fill();
    builder.LeaveElement();
}

void AddText(CXmlDocumentBuilder& builder, LPCSTR name, const std::string& text)
{
    // No LeaveElement follows: a text element is added in one step and the next one becomes its
    // sibling. The text is passed as a C string and so ends at its first null character.
    builder.AddTextElement(name, text.c_str());
}

// Unlike VersionSuffix, this writes both versions even when one is 0, then as "0x0000", and with
// lower-case hex digits: 0x2A becomes "0x002a" here and "0x002A" in the listing.
void AddNetworkVersions(CXmlDocumentBuilder& builder, const CParameterExportImportNetwork& network)
{
    AddText(builder, "OldVersion", FormatString("0x%.4x", network.GetOldSoftwareVersion()));
    AddText(builder, "NewVersion", FormatString("0x%.4x", network.GetNewSoftwareVersion()));
}

// The child elements of a record in the report's document, each a text of the record.
template <class Record>
struct SElementField
{
    // This name becomes an element name in the document that the stylesheet transforms, so a
    // renamed field has to be checked against the stylesheet too.
    const char* name;
    std::string (*text)(const Record&);
};

const SElementField<ObjectError> k_ErrorFields[] = {
    {"Index", [](const ObjectError& e) { return ReportIndexText(e.index); }},
    {"SubIndex", [](const ObjectError& e) { return ReportSubIndexText(e.subIndex); }},
    {"ParameterName", [](const ObjectError& e) { return e.parameterName; }},
    {"Value", [](const ObjectError& e) { return e.value; }},
    {"ErrorCode", [](const ObjectError& e) { return ReportErrorCodeText(e.errorCode); }},
    {"ErrorDescription", [](const ObjectError& e) { return e.errorDescription; }},
};

// Carries the versions of each record in addition to the pair that AddNetworkVersions writes once
// for the whole section.
const SElementField<ObjectConversion> k_ConversionFields[] = {
    {"Index", [](const ObjectConversion& c) { return ReportIndexText(c.index); }},
    {"SubIndex", [](const ObjectConversion& c) { return ReportSubIndexText(c.subIndex); }},
    {"ParameterName", [](const ObjectConversion& c) { return c.parameterName; }},
    {"OldVersion", [](const ObjectConversion& c) { return ReportVersionText(c.oldVersion); }},
    {"NewVersion", [](const ObjectConversion& c) { return ReportVersionText(c.newVersion); }},
    {"OldValue", [](const ObjectConversion& c) { return c.oldValue; }},
    {"NewValue", [](const ObjectConversion& c) { return c.newValue; }},
};

const SElementField<DirectAddressConversion> k_DirectAddressFields[] = {
    {"OldName", [](const DirectAddressConversion& c) { return c.oldParameterName; }},
    {"OldAddress", [](const DirectAddressConversion& c) { return c.oldDirectAddress; }},
    {"NewName", [](const DirectAddressConversion& c) { return c.newParameterName; }},
    {"NewAddress", [](const DirectAddressConversion& c) { return c.newDirectAddress; }},
};

// One element of the name per record, holding the record's fields in table order.
template <class Record, size_t N>
void AddRecordElements(CXmlDocumentBuilder& builder, LPCSTR name, const SElementField<Record> (&fields)[N],
                       const std::vector<Record>& records)
{
    // Every field is written for every record, even with an empty text; the dropping of empty
    // columns applies only to the listing. The lambda may capture by reference because AddElement
    // calls it before it returns.
    for (const Record& record : records)
        AddElement(builder, name, [&] {
            for (const SElementField<Record>& field : fields)
                AddText(builder, field.name, field.text(record));
        });
}

void AddNetworkDocument(CXmlDocumentBuilder& builder, const CParameterExportImportNetwork& network)
{
    AddText(builder, "Name", network.GetName());
    if (const ObjectError* first = network.GetFirstObjectError())
    {
        // As in the listing, the first error decides for all: it picks the element name, write or
        // read, and the title.
        AddElement(builder, first->IsWriteError() ? "WriteObjectErrorReport" : "ReadObjectErrorReport", [&] {
            AddText(builder, "Title", first->GetTitle());
            AddRecordElements(builder, "ObjectError", k_ErrorFields, network.GetObjectErrors());
        });
    }
    if (!network.GetObjectConversions().empty())
    {
        AddElement(builder, "ObjectConversionReport", [&] {
            AddText(builder, "Title", k_ObjectConversionTitle);
            AddNetworkVersions(builder, network);
            AddRecordElements(builder, "ObjectConversion", k_ConversionFields, network.GetObjectConversions());
            if (!network.GetRemarks().empty())
            {
                AddText(builder, "RemarkTitle", k_RemarkTitle);
                for (const std::string& remark : network.GetRemarks())
                    AddElement(builder, "ObjectConversionRemark", [&] { AddText(builder, "Remark", remark); });
            }
        });
    }
    if (!network.GetDirectAddressConversions().empty())
    {
        AddElement(builder, "DirectAddressConversionReport", [&] {
            AddText(builder, "Title", k_DirectAddressConversionTitle);
            AddNetworkVersions(builder, network);
            AddRecordElements(builder, "DirectAddressConversion", k_DirectAddressFields,
                              network.GetDirectAddressConversions());
        });
    }
}

// Writes every character beyond ASCII of a narrow text as a character reference, so that the
// page's bytes are the same in the library's code page and in the UTF-8 that it declares.
std::string ReferenceNonAscii(const std::string& ansi)
{
    // Going through UTF-8 makes the code points computable without knowing the code page here.
    // Characters below 0x80, and so the page's markup, pass unchanged.
    const std::string utf8 = AnsiToUtf8(ansi);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80)
        {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // AnsiToUtf8 gives well-formed sequences of two or three bytes only.
        const size_t length = lead >= 0xE0 ? 3 : 2;
        // The lead byte keeps 5 payload bits for two bytes and 4 for three; each further byte adds
        // 6. C3 A9 gives 3, then 3 * 64 + 41 = 233, written as "&#233;". E2 82 AC gives 2, then
        // 130, then 130 * 64 + 44 = 8364.
        unsigned codePoint = lead & (length == 3 ? 0x0F : 0x1F);
        // The second condition keeps the loop inside the text if a sequence were cut off at its
        // end; the outer loop then ends because i passes the size.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += FormatString("&#%u;", codePoint);
        i += length;
    }
    return out;
}
} // namespace

// Clears the text first, so the caller's string may hold anything. It has no way to fail, which is
// why BuildReportText returns true for it unconditionally.
void CParameterExportImportReportHandling::BuildTextForm(std::string& text) const
{
    text.clear();
    AddLine(text, k_RuleLine);
    AddLine(text, m_title);
    AddLine(text, "Date: " + ReportDate());
    // An unknown file or device leaves its line out, whereas the document below always holds both
    // elements, possibly empty.
    if (!m_fileName.empty())
        AddLine(text, "File: " + m_fileName);
    if (!m_deviceName.empty())
        AddLine(text, "Device: " + m_deviceName);
    AddLine(text, k_RuleLine);
    AddLine(text);

    if (m_pFileError)
        AddSingleError(text, m_pFileError->GetTitle(), m_pFileError->description);
    if (m_pDeviceError)
        AddSingleError(text, m_pDeviceError->GetTitle(), m_pDeviceError->description);
    for (const CParameterExportImportNetwork& network : m_networks)
        if (network.HasContent())
            AddNetworkListing(text, network);
}

// Returns false only if the header or the root element cannot be made. An element that fails
// further down is left out and the result is still true.
bool CParameterExportImportReportHandling::BuildXmlDocument(CXmlDocumentBuilder& builder) const
{
    if (!builder.SetDefaultHeader() || !builder.AddElement("ParameterExportImportReport"))
        return false;
    AddElement(builder, "ReportHeader", [&] {
        AddText(builder, "Title", m_title);
        AddText(builder, "Date", ReportDate());
        AddText(builder, "File", m_fileName);
        AddText(builder, "Device", m_deviceName);
    });
    if (m_pFileError)
        AddElement(builder, "FileErrorReport", [&] {
            AddText(builder, "Title", m_pFileError->GetTitle());
            AddText(builder, "Description", m_pFileError->description);
        });
    if (m_pDeviceError)
        AddElement(builder, "DeviceErrorReport", [&] {
            AddText(builder, "Title", m_pDeviceError->GetTitle());
            AddText(builder, "Description", m_pDeviceError->description);
        });
    for (const CParameterExportImportNetwork& network : m_networks)
        if (network.HasContent())
            AddElement(builder, "Network", [&] { AddNetworkDocument(builder, network); });
    // Closes the root, which was opened directly and not through AddElement's helper above.
    builder.LeaveElement();
    return true;
}

// Builds the document, loads the stylesheet and transforms, stopping at the first step that fails.
// The text is assigned only after all three, so on failure it keeps what it held.
bool CParameterExportImportReportHandling::BuildHtmlForm(std::string& text) const
{
    CXmlDocumentBuilder report;
    CXmlDocumentHelper stylesheet;
    CXmlDocumentBuilder page;
    std::string ansi;
    if (!BuildXmlDocument(report) || !stylesheet.LoadXslResource(k_ReportStylesheetResource) ||
        !page.TransformWithStylesheet(&report, &stylesheet, ansi))
        return false;
    text = ReferenceNonAscii(ansi);
    return true;
}

// The one place where the form is chosen; viewing and saving both come through here and so give
// the same form.
bool CParameterExportImportReportHandling::BuildReportText(std::string& text) const
{
    if (m_htmlForm)
        return BuildHtmlForm(text);
    BuildTextForm(text);
    return true;
}

BOOL CParameterExportImportReportHandling::GetReportFilePath(std::string defaultFolder, std::string* pPath) const
{
    if (!pPath)
        return FALSE;
    // A stored folder or name takes precedence, each independently of the other. With neither set,
    // the default folder "D:/a" and the page form give "D:/a/Report.htm". A stored name is used as
    // it is, even if its extension belongs to the other form.
    const std::string& folder = m_reportFolder.empty() ? defaultFolder : m_reportFolder;
    const std::string defaultName = m_htmlForm ? "Report.htm" : "Report.txt";
    *pPath = folder + "/" + (m_reportFileName.empty() ? defaultName : m_reportFileName);
    return TRUE;
}

namespace
{
// Write takes its length as a UINT. A longer text is refused as a failure, since the cast would
// cut the length and write only part of it.
bool WriteText(CFile& file, const std::string& text)
{
    return text.size() <= std::numeric_limits<UINT>::max() &&
           file.Write(text.data(), static_cast<UINT>(text.size()));
}
} // namespace

// The text is complete before the first byte is written, so a failed build leaves the given file
// as it was.
BOOL CParameterExportImportReportHandling::WriteReport(CFile& file) const
{
    std::string text;
    return BuildReportText(text) && WriteText(file, text) ? TRUE : FALSE;
}

// Saves the report in the current form and tells by the result whether the caller may go on. A
// report without content is refused without a message, even with showMessages.
BOOL CParameterExportImportReportHandling::SaveReport(std::string path, BOOL showMessages) const
{
    if (!HasContent())
        return FALSE;
    // Built before the file is created, so that a failed build does not touch an older report;
    // stored beside it and put in its place whole, so that a failed write does not either.
    std::string text;
    if (BuildReportText(text))
    {
        const EStoreResult stored = StoreReplacing(path, [&](CFile& file) { return WriteText(file, text); });
        if (stored == EStoreResult::notCreated)
            return FALSE; // the caller keeps its dialog open; no message
        if (stored == EStoreResult::stored)
        {
            // Recorded only after the file is in place. The report dialog compares its path with
            // this one to decide whether the viewer may name the file.
            m_savedReportPath = path;
            return TRUE;
        }
    }
    // Reached when the build failed or when storing failed after the file could be created.
    if (showMessages)
        MessageBox(FormatString("Failed saving Report to '%s'!", path.c_str()), "Parameter Export/Import",
                   MB_ICONWARNING | MB_OK);
    return FALSE;
}

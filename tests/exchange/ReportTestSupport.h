#pragma once
// Shared by the report tests: a fixed report time, a report in the page form, the page parsed
// back, and the text a report writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ParameterExportImportReportHandling.h"
#include "parameters/XmlParser.h"
#include "platform/File.h"
#include "platform/LocalTime.h"

// The time value of a local calendar time.
inline TIME64 LocalTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    LocalTimeFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    TIME64 time = 0;
    MakeLocalTime(fields, &time);
    return time;
}

// While it lives, the current time is 4 March 2011 05:06:07 local time, shown "04.03.2011 05:06".
class CFixedReportTime
{
public:
    CFixedReportTime() { m_previous = SetCurrentTimeSource(&Now); }
    ~CFixedReportTime() { SetCurrentTimeSource(m_previous); }
    CFixedReportTime(const CFixedReportTime&) = delete;
    CFixedReportTime& operator=(const CFixedReportTime&) = delete;

    static TIME64 Now() { return LocalTimeOf(2011, 3, 4, 5, 6, 7); }

private:
    CurrentTimeSource m_previous = nullptr;
};

// The page form, which nothing in the library selects.
class CPageReport : public CParameterExportImportReportHandling
{
public:
    CPageReport() { m_htmlForm = TRUE; }
};

// A parsed page as lines: "<html><body><h1>" for an element (with " name=value" per attribute)
// and "<html><body><h1>=text" for each text in it that is not only blanks.
class CPageWalk : public XML_PARSER
{
public:
    void OnElement() override
    {
        const std::string path = m_path.compare(0, 11, "<#document>") == 0 ? m_path.substr(11) : m_path;
        if (m_tag == "<#TEXT#>")
        {
            if (m_nodeText.find_first_not_of(" \t\r\n") != std::string::npos)
                lines.push_back(path + "=" + m_nodeText);
            return;
        }
        if (m_tag.size() < 2 || m_tag[1] == '#' || m_tag[1] == '?')
            return;
        std::string line = path + m_tag;
        for (size_t i = 0; i < m_attributeNames.size(); ++i)
            line += " " + m_attributeNames[i] + "=" + m_attributeValues[i];
        lines.push_back(line);
    }

    bool Has(const std::string& line) const
    {
        for (const std::string& held : lines)
            if (held == line)
                return true;
        return false;
    }
    // The texts of the elements at that path, in page order.
    std::vector<std::string> Texts(const std::string& path) const
    {
        std::vector<std::string> texts;
        for (const std::string& held : lines)
            if (held.size() > path.size() && held.compare(0, path.size(), path) == 0 && held[path.size()] == '=')
                texts.push_back(held.substr(path.size() + 1));
        return texts;
    }

    std::vector<std::string> lines;
};

inline std::string ReportText(const CParameterExportImportReportHandling& report)
{
    CMemFile file;
    EXPECT_TRUE(report.WriteReport(file));
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    return text;
}

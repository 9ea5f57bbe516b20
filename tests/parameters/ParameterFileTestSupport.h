#pragma once
// Shared by the parameter-file tests: a temporary folder, the job a file reports to (a real
// export process with a progress window and a real report), a run flag that the job clears at a
// chosen progress post, DCF text from lines, and the model of a DCF file as its bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "exchange/ParameterExportImportReportHandling.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/XmlTemplateParameterFile.h"
#include "platform/LocalTime.h"
#include "platform/StringFormat.h"
#include "platform/ui/Window.h"

// The run flag of a job that is never cancelled.
inline const ParameterRunFlag k_Running{1};

class CTemporaryFolder
{
public:
    CTemporaryFolder()
    {
        char pattern[] = "/tmp/zuna-parameters-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_folder = made ? made : "";
    }
    ~CTemporaryFolder()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_folder;
};

inline void WriteDiskFile(const std::string& path, const std::string& bytes)
{
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write(bytes.data(), static_cast<UINT>(bytes.size())));
}

inline std::string ReadDiskFile(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return "<missing>";
    return FileBytes(file);
}

// Lines joined with CR LF, each one ended.
inline std::string DcfLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The progress window of a job: what the process posts to it (progress in per mille, status
// text ids).
class CJobWindow : public CWnd
{
public:
    std::vector<DWORD> progress;
    std::vector<DWORD> textIds;

protected:
    BOOL OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (message == WM_PARAMETER_PROCESS_PROGRESS)
            progress.push_back(static_cast<DWORD>(w));
        else if (message == WM_PARAMETER_PROCESS_STATUS_TEXT)
            textIds.push_back(static_cast<DWORD>(w));
        else
            return CWnd::OnWndMsg(message, w, l, result);
        return TRUE;
    }
};

// The job that runs a file: an export process whose progress goes to a window, with the run
// flag that the files are handed. When stopAtProgress is set, the job clears the flag once the
// file has posted that progress position.
class CTestJob : public CParameterExport
{
public:
    CTestJob()
    {
        EXPECT_TRUE(window.CreateChild(nullptr, 0, CRect(), "progress"));
        SetProgressWindow(&window);
        SetReportHandling(&report);
    }
    ~CTestJob() override { StopThread(); }

    BOOL PostProgress(DWORD position) override
    {
        positions.push_back(position);
        const BOOL posted = CParameterExport::PostProgress(position);
        if (stopAtProgress != 0 && position == stopAtProgress)
            running.store(0);
        return posted;
    }

    // The status texts shown so far, in order.
    std::vector<std::string> StatusTexts()
    {
        PumpPostedMessages();
        std::vector<std::string> texts;
        for (DWORD id : window.textIds)
        {
            std::string text;
            GetStatusText(id, &text);
            texts.push_back(text);
        }
        return texts;
    }

    // The file errors and object errors of the report, one line each: "file <kind> <path>
    // <text>" and "object <kind> <index> <sub-index> <name> [<value>] <code> <text>".
    std::vector<std::string> Reported() const
    {
        std::vector<std::string> lines;
        if (const CParameterExportImportFileError* error = report.GetFileError())
            lines.push_back("file " + std::to_string(error->kind) + " " + error->fileName + " " + error->description);
        for (const CParameterExportImportNetwork& network : report.GetNetworks())
            for (const CParameterExportImportObjectError& error : network.GetObjectErrors())
                lines.push_back("object " + std::to_string(error.kind) + " " + ReportIndexText(error.index) + " " +
                                ReportSubIndexText(error.subIndex) + " " + error.parameterName + " [" + error.value +
                                "] " + ReportErrorCodeText(error.errorCode) + " " + error.errorDescription);
        return lines;
    }

    CJobWindow window;
    CParameterExportImportReportHandling report;
    ParameterRunFlag running{1};
    DWORD stopAtProgress = 0;
    std::vector<DWORD> positions;
};

// A DCF file object whose model was parsed from the text.
inline bool LoadDcf(CDcfParameterFile& file, const std::string& text, IParameterFileJob* job = nullptr)
{
    CMemFile memory;
    FillFile(memory, text);
    const ParameterRunFlag running{1};
    return file.LoadFromMemFile(job, memory, &running) != FALSE;
}

// The model as StoreToMemFile writes it.
inline std::string DcfBytes(CDcfParameterFile& file)
{
    CMemFile memory;
    const ParameterRunFlag running{1};
    EXPECT_TRUE(file.StoreToMemFile(nullptr, memory, &running));
    return FileBytes(memory);
}

// One line per entry: "IIII name" for a record or array with its sub-entries indented below,
// "IIIIsubS name|type|access|default|pdo|flags|value" for a plain entry or sub-entry.
inline std::string DescribeFileEntry(const CObjectEntry& entry)
{
    std::string name, access, defaultValue, flags, value;
    entry.GetParameterName(&name);
    entry.GetAccessTypeDcfText(&access);
    entry.GetDefaultValue(&defaultValue);
    entry.GetObjFlagsText(&flags);
    if (!entry.GetValueText(&value))
        value = "-";
    return FormatString("%.4Xsub%X %s|%d|%s|%s|%d|%s|%s", entry.GetIndex(), entry.GetSubIndex(), name.c_str(),
                        entry.GetDataType(), access.c_str(), defaultValue.c_str(), entry.IsPdoMappable() ? 1 : 0,
                        flags.c_str(), value.c_str());
}

inline std::vector<std::string> DescribeFileEntries(const CObjectDictionary& dictionary)
{
    std::vector<std::string> lines;
    const auto cursor = dictionary.CreateListCursor();
    for (cursor->MoveFirst(); !cursor->IsEnd(); cursor->MoveNext())
    {
        const CObjectEntryBase* object = cursor->GetCurrent();
        if (!object->IsKindOf(RUNTIME_CLASS(CStructuredObjectEntry)))
        {
            lines.push_back(DescribeFileEntry(static_cast<const CObjectEntry&>(*object)));
            continue;
        }
        std::string name;
        object->GetParameterName(&name);
        lines.push_back(FormatString("%.4X %s (%d)", object->GetIndex(), name.c_str(), object->GetObjectType()));
        CObjectEntry* child = const_cast<CObjectEntryBase*>(object)->GetFirstSubEntry(FALSE);
        for (; child; child = const_cast<CObjectEntryBase*>(object)->GetNextSubEntry(FALSE))
            lines.push_back("  " + DescribeFileEntry(*child));
    }
    return lines;
}

// A local time to the minute.
inline TIME64 Local(int year, int month, int day, int hour, int minute)
{
    LocalTimeFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    TIME64 time = 0;
    EXPECT_TRUE(MakeLocalTime(fields, &time));
    return time;
}

// The text of a template document kept beside the tests.
inline std::string TemplateText(const char* name)
{
    return ReadDiskFile(std::string(ZUNA_PARAMETER_TEMPLATES) + "/" + name);
}

// The text with the n-th occurrence (from 0) of from replaced by to; from must be there.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to, int n = 0)
{
    size_t at = text.find(from);
    for (int i = 0; i < n && at != std::string::npos; ++i)
        at = text.find(from, at + 1);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// An XML parameter file whose document was parsed from the text.
inline bool LoadTemplate(CXmlTemplateParameterFile& file, const std::string& text)
{
    CMemFile memory;
    FillFile(memory, text);
    const ParameterRunFlag running{1};
    return file.LoadFromMemFile(nullptr, memory, &running) != FALSE;
}

// The document as StoreToMemFile writes it.
inline std::string StoredText(CXmlTemplateParameterFile& file)
{
    CMemFile memory;
    const ParameterRunFlag running{1};
    EXPECT_TRUE(file.StoreToMemFile(nullptr, memory, &running));
    return FileBytes(memory);
}

// "YYYY-MM-DD HH:MM:SS" in local time.
inline std::string LocalText(TIME64 time)
{
    LocalTimeFields fields;
    EXPECT_TRUE(BreakLocalTime(time, &fields));
    return FormatString("%04d-%02d-%02d %02d:%02d:%02d", fields.year, fields.month, fields.day, fields.hour,
                        fields.minute, fields.second);
}

#pragma once
// The base of the parameter-file formats (DCF, XDC, XML, ZPF). A job of parameter export and
// import gives each file object to one worker thread: the worker loads a file or a template into
// the format's model, moves the header records and the object dictionary between that model and
// records in memory, and saves the model. The base fixes the operations, opens and creates the
// disk files, and carries the reports to the job: status texts and progress to its display, file
// and object errors to its report.
//
// Every operation takes the calling job first (null runs it without a display) and the job's run
// flag last (null counts as a flag that stays set), tests the flag between its steps, and returns
// FALSE on failure with the texts sent to the report. Nothing here shows a message box.
//
// A save never leaves a half-written file: the store goes to a new file beside the target, which
// takes the target's place only once the store has succeeded.

#include <functional>
#include <initializer_list>
#include <string>

#include "parameters/ParameterFileJob.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CComments;
class CDeviceCommissioning;
class CDeviceInfo;
class CDummyUsage;
class CFile;
class CFileInfo;
class CObjectDictionary;
class CObjectEntry;
class CStructuredObjectEntry;
class CToolInfos;

class CCANopenParameterFile : public CObject
{
    DECLARE_DYNCREATE(CCANopenParameterFile)

public:
    enum FileErrorKind : LONG
    {
        FILE_ERROR_LOADING = 1,
        FILE_ERROR_STORING = 2,
    };
    enum ObjectErrorKind : LONG
    {
        OBJECT_ERROR_WRITING_DEVICE = 1,
        OBJECT_ERROR_READING_DEVICE = 2,
        OBJECT_ERROR_WRITING_FILE = 3,
        OBJECT_ERROR_READING_FILE = 4,
    };

    CCANopenParameterFile();
    ~CCANopenParameterFile() override;
    CCANopenParameterFile(const CCANopenParameterFile&) = delete;
    CCANopenParameterFile& operator=(const CCANopenParameterFile&) = delete;

    // The operations of a format; the base's fail. file is an open disk or memory file.
    virtual BOOL LoadFromMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning);
    // Opens the path for reading and loads it; "Failed Opening File" when it does not open.
    virtual BOOL Load(IParameterFileJob* process, const std::string& path, const ParameterRunFlag* pRunning);
    virtual BOOL StoreToMemFile(IParameterFileJob* process, CFile& file, const ParameterRunFlag* pRunning);
    // Stores into a new file beside the path that then replaces the path; "Failed Creating File"
    // when it cannot be created or cannot take the path's place. A failed store leaves the path
    // as it was.
    virtual BOOL Save(IParameterFileJob* process, const std::string& path, const ParameterRunFlag* pRunning);
    virtual BOOL ReadFileInfo(IParameterFileJob* process, CFileInfo& fileInfo, const ParameterRunFlag* pRunning);
    virtual BOOL WriteFileInfo(IParameterFileJob* process, const CFileInfo& fileInfo, const ParameterRunFlag* pRunning);
    virtual BOOL ReadToolInfos(IParameterFileJob* process, CToolInfos& toolInfos, const ParameterRunFlag* pRunning);
    virtual BOOL WriteToolInfos(IParameterFileJob* process, const CToolInfos& toolInfos, const ParameterRunFlag* pRunning);
    virtual BOOL ReadDeviceCommissioning(IParameterFileJob* process, CDeviceCommissioning& commissioning,
                                         const ParameterRunFlag* pRunning);
    virtual BOOL WriteDeviceCommissioning(IParameterFileJob* process, const CDeviceCommissioning& commissioning,
                                          const ParameterRunFlag* pRunning);
    virtual BOOL ReadObjectDictionary(IParameterFileJob* process, CObjectDictionary& dictionary,
                                      const ParameterRunFlag* pRunning);
    virtual BOOL WriteObjectDictionary(IParameterFileJob* process, const CObjectDictionary& dictionary,
                                       const ParameterRunFlag* pRunning);

    // Whether a text of the file's header (a creator, a description, a file name) is stored so
    // that it reads back unchanged; the base's hold any.
    virtual BOOL CanHoldHeaderText(const std::string& text) const;

    // Not owned; null reports nothing. The worker sets it before the job's first operation.
    BOOL SetReportHandling(IParameterFileReport* report);
    BOOL GetFormatInfo(std::string* title, std::string* extension) const;
    // 1 for the text formats, 0 for the binary one.
    INT32 GetTextFormat() const { return m_textFormat; }

protected:
    static bool IsRunning(const ParameterRunFlag* pRunning) { return !pRunning || pRunning->load() != 0; }
    // The fields of a record read in order while the run goes on, each step reading one and
    // storing it: the first step that fails ends the reading with false, a stop ends it with true.
    static bool ReadInOrder(const ParameterRunFlag* pRunning, std::initializer_list<std::function<bool()>> steps);
    // The format of a file class: what GetFormatInfo and GetTextFormat give.
    void SetFormat(const char* title, const char* extension, INT32 textFormat)
    {
        m_title = title;
        m_extension = extension;
        m_textFormat = textFormat;
    }

    // TRUE without a job.
    BOOL SetStatusText(IParameterFileJob* process, const std::string& text);
    // What every reading of the object dictionary starts with: the job's status text, and the
    // dictionary emptied.
    void StartReadingObjects(IParameterFileJob* process, CObjectDictionary& dictionary);
    // The count of work items done; yields the processor after each post so that the display
    // keeps up. TRUE without a job.
    BOOL SetProgress(IParameterFileJob* process, DWORD position);
    // FALSE without a report handling.
    BOOL ReportFileError(LONG kind, const std::string& path, const std::string& text);
    // Index, sub-index and name from the entry; the value text (in the entry's own display format)
    // only for the kinds that write. FALSE for a null entry or without a report handling.
    BOOL ReportObjectError(LONG kind, const CObjectEntry* entry, const std::string& text);
    // A record or array: sub-index, value and error code "none".
    BOOL ReportObjectError(LONG kind, const CStructuredObjectEntry* entry, const std::string& text);
    // No object at all.
    BOOL ReportObjectError(LONG kind, const std::string& text);
    // The path to name in a file error about the file: while a save stores into the file beside
    // its target, the target's.
    std::string ReportedPath(const CFile& file) const;
    // The text of a failed store into the file: the cause the model gave, else the one the system
    // gave for the file's write, else "Error Storing File".
    static std::string StoreFailureText(const CFile& file, const std::string& modelText = {});

    std::string m_title;
    std::string m_extension;
    INT32 m_textFormat = 0;
    IParameterFileReport* m_pReportHandling = nullptr;

private:
    std::string m_savePath;
};

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/DcfWriting.h"
#include "exchange/ParameterProcessBase.h"
#include "parameters/CANopenParameterFile.h"
#include "parameters/ObjectDictionary.h"

namespace DcfWritingTestLocal
{
namespace
{
class CIdleExport : public CParameterExport
{
protected:
    DWORD Run() override { return 0; }
};

// Notes each write it is asked for; the one named fails, and the run flag is cleared after the
// one named so.
class CScriptedFile : public CCANopenParameterFile
{
public:
    std::string failing;
    std::string stopAfter;
    ParameterRunFlag* pFlag = nullptr;
    std::vector<std::string> calls;

    BOOL WriteFileInfo(IParameterFileJob*, const CFileInfo&, const ParameterRunFlag*) override
    {
        return Note("file info");
    }
    BOOL WriteToolInfos(IParameterFileJob*, const CToolInfos&, const ParameterRunFlag*) override
    {
        return Note("tool infos");
    }
    BOOL WriteDeviceCommissioning(IParameterFileJob*, const CDeviceCommissioning&, const ParameterRunFlag*) override
    {
        return Note("commissioning");
    }
    BOOL WriteObjectDictionary(IParameterFileJob*, const CObjectDictionary&, const ParameterRunFlag*) override
    {
        return Note("dictionary");
    }
    BOOL Save(IParameterFileJob*, const std::string& path, const ParameterRunFlag*) override
    {
        return Note("save " + path);
    }

private:
    BOOL Note(const std::string& call)
    {
        calls.push_back(call);
        if (call == stopAfter && pFlag)
            pFlag->store(0);
        return call == failing ? FALSE : TRUE;
    }
};

// A failed step or a stop ends the writing: nothing after it runs, so no file is saved over the
// one that was there.
TEST(WriteDcf, TheFirstFailureOrStopEndsTheWritingUnsaved)
{
    const std::vector<std::string> all = {"file info", "tool infos", "commissioning", "dictionary", "save p.dcf"};
    struct SCase
    {
        const char* name;
        std::string failing;
        std::string stopAfter;
        bool result;
        std::vector<std::string> calls;
    };
    const SCase cases[] = {
        {"all written", "", "", true, all},
        {"failure", "tool infos", "", false, {"file info", "tool infos"}},
        {"failed dictionary", "dictionary", "", false, {"file info", "tool infos", "commissioning", "dictionary"}},
        {"failed save", "save p.dcf", "", false, all},
        {"stop", "", "commissioning", false, {"file info", "tool infos", "commissioning"}},
        // The flag read after the last step does not undo a saved file.
        {"stop with the save", "", "save p.dcf", true, all},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CIdleExport process;
        ParameterRunFlag flag{1};
        CScriptedFile file;
        file.failing = c.failing;
        file.stopAfter = c.stopAfter;
        file.pFlag = &flag;
        SDcfHeaderRecords records;
        CObjectDictionary dictionary;
        EXPECT_EQ(WriteDcf(process, file, records, dictionary, "p.dcf", &flag), c.result);
        EXPECT_EQ(file.calls, c.calls);
    }
}

TEST(WriteDcf, NothingIsWrittenOnceTheRunHasStopped)
{
    CIdleExport process;
    const ParameterRunFlag stopped{0};
    CScriptedFile file;
    SDcfHeaderRecords records;
    CObjectDictionary dictionary;
    EXPECT_FALSE(WriteDcf(process, file, records, dictionary, "p.dcf", &stopped));
    EXPECT_TRUE(file.calls.empty());
}
} // namespace
} // namespace DcfWritingTestLocal

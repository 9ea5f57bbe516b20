// REAL32 values through every parameter file that keeps them as text (DCF, XDC, XML): a value
// that three decimals would round is written so that reading the file gives back its bits.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ParameterFileTestSupport.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/XdcParameterFile.h"
#include "parameters/XmlParameterFile.h"

// A namespace of the file's own: its helpers and using-directives must not reach the other
// files of a unity batch.
namespace
{
namespace RealValueFilesTestLocal
{
namespace
{
using Bytes = std::vector<BYTE>;

// 0.0001 as a float: "%.3f" would write "0.000".
const Bytes k_TenThousandth = {0x17, 0xB7, 0xD1, 0x38};

// Gives the object's raw value bytes. A missing object and one whose value size is 0 both come
// back as an empty vector, so the caller's comparison with four bytes fails instead of reading
// through a null pointer.
Bytes ValueOf(const CObjectDictionary& dictionary, WORD index, BYTE subIndex)
{
    const CObjectEntry* pEntry = dictionary.FindEntry(index, subIndex);
    if (!pEntry)
        return {};
    Bytes value(pEntry->GetValueSize());
    // An empty vector may give a null data pointer, so GetValue is called only when there is room
    // for at least one byte.
    if (!value.empty())
    {
        EXPECT_TRUE(pEntry->GetValue(value.data(), static_cast<DWORD>(value.size())));
    }
    return value;
}

// Reads the file's dictionary, gives the REAL32 object the value, writes it; the file's text.
template <class TFile>
std::string WrittenText(TFile& file, WORD index, BYTE subIndex, const std::function<std::string(TFile&)>& text)
{
    CObjectDictionary dictionary;
    // Reading first gives the object its data type from the file; the raw bytes set below count as
    // a REAL32 because of it, which the type check confirms.
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    CObjectEntry* pEntry = dictionary.FindEntry(index, subIndex);
    EXPECT_NE(pEntry, nullptr);
    // EXPECT_NE lets the function run on, and ASSERT_NE cannot be used in a function that returns
    // a string, so a null entry is turned away by hand.
    if (!pEntry)
        return "";
    EXPECT_EQ(pEntry->GetDataType(), CObjectEntry::DT_REAL32);
    // The value goes in as raw bytes, not as text, so no conversion from text can round it before
    // the writing. Low byte first they form 0x38D1B717.
    EXPECT_TRUE(pEntry->SetValue(k_TenThousandth.data(), 4));
    EXPECT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, &k_Running));
    return text(file);
}

// Reads into a new dictionary, so the bytes returned come from the file and not from the entry
// that was set before the writing.
template <class TFile>
Bytes ReadBack(TFile& file, WORD index, BYTE subIndex)
{
    CObjectDictionary dictionary;
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    return ValueOf(dictionary, index, subIndex);
}
} // namespace

TEST(RealValueFiles, ASmallValueReadsBackExactlyFromEveryFormat)
{
    {
        SCOPED_TRACE("DCF");
        const std::string dcf = DcfLines({"[MandatoryObjects]", "SupportedObjects=0", "[OptionalObjects]",
                                          "SupportedObjects=0", "[ManufacturerObjects]", "SupportedObjects=1",
                                          "1=0x2000", "", "[2000]",
                                          "ParameterName=Gain", "ObjectType=0x7", "DataType=0x0008",
                                          "AccessType=rw", "DefaultValue=1.5", "PDOMapping=0",
                                          "ParameterValue=2.250"});
        CDcfParameterFile file;
        ASSERT_TRUE(LoadDcf(file, dcf));
        const std::string text =
            WrittenText<CDcfParameterFile>(file, 0x2000, 0, [](CDcfParameterFile& f) { return DcfBytes(f); });
        // Comparing the whole text shows that this one line changed and the rest, DefaultValue
        // included, stayed as it was.
        EXPECT_EQ(text, Replaced(dcf, "ParameterValue=2.250", "ParameterValue=0.0001"));
        CDcfParameterFile again;
        ASSERT_TRUE(LoadDcf(again, text));
        EXPECT_EQ(ReadBack(again, 0x2000, 0), k_TenThousandth);
    }
    {
        SCOPED_TRACE("XDC");
        const std::string xdc = TemplateText("device.xdc");
        CXdcParameterFile file;
        ASSERT_TRUE(LoadTemplate(file, xdc));
        const std::string text =
            WrittenText<CXdcParameterFile>(file, 0x2000, 0, [](CXdcParameterFile& f) { return StoredText(f); });
        // The default beside the value must remain 1.5: the writing changes the actual value
        // alone.
        EXPECT_NE(text.find("defaultValue=\"1.5\" actualValue=\"0.0001\""), std::string::npos);
        CXdcParameterFile again;
        ASSERT_TRUE(LoadTemplate(again, text));
        EXPECT_EQ(ReadBack(again, 0x2000, 0), k_TenThousandth);
    }
    {
        SCOPED_TRACE("XML");
        // The template's Int16 object, 0x2010 sub-index 1, becomes a Float here, because
        // WrittenText expects a REAL32 at the place it is given.
        const std::string xml =
            Replaced(TemplateText("device.xml"), "dataType=\"Int16\" accessType=\"rwc\" defaultValue=\"10\" actualValue=\"-5\"",
                     "dataType=\"Float\" accessType=\"rw\" defaultValue=\"1.5\" actualValue=\"2.25\"");
        CXmlParameterFile file;
        ASSERT_TRUE(LoadTemplate(file, xml));
        const std::string text =
            WrittenText<CXmlParameterFile>(file, 0x2010, 1, [](CXmlParameterFile& f) { return StoredText(f); });
        EXPECT_EQ(text, Replaced(xml, "actualValue=\"2.25\"", "actualValue=\"0.0001\""));
        CXmlParameterFile again;
        ASSERT_TRUE(LoadTemplate(again, text));
        EXPECT_EQ(ReadBack(again, 0x2010, 1), k_TenThousandth);
    }
}

} // namespace RealValueFilesTestLocal
} // namespace

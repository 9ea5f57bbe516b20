#pragma once
// What the parts of the DCF file share: the names of its sections and object lists, how object
// sections are named and looked up, and the texts of what is left unwritten.

#include <string>
#include <utility>
#include <vector>

#include "parameters/IniFileParser.h"
#include "parameters/ObjectEntry.h"
#include "parameters/ParameterFileTexts.h"
#include "platform/Types.h"

namespace DcfLayout
{
using CSection = CIniFileParser::CSection;

inline constexpr char k_FileInfo[] = "FileInfo";
inline constexpr char k_ToolInfos[] = "ToolInfos";
inline constexpr char k_Comments[] = "Comments";
inline constexpr char k_DeviceInfo[] = "DeviceInfo";
// Spelt so by the files this system reads and writes.
inline constexpr char k_DeviceCommissioning[] = "DeviceComissioning";
inline constexpr char k_DummyUsage[] = "DummyUsage";
inline constexpr char k_DefaultDescription[] = "Device Configuration File";
// A text or value that the file would give back changed is left out and named in the report.
using RefusedTexts = std::vector<std::pair<std::string, std::string>>; // key, text
inline constexpr char k_TextNotExported[] = "Not exported: the file would not read the text back unchanged!";
inline constexpr char k_NameNotExported[] = "ParameterName not exported: the file would not read it back unchanged!";

// The object lists in the order they are read and built.
enum EObjectList
{
    MANDATORY_OBJECTS,
    OPTIONAL_OBJECTS,
    MANUFACTURER_OBJECTS,
};
inline constexpr const char* k_ObjectLists[] = {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"};

// The list that names an object of this index.
int ObjectListOf(WORD index);

std::string ObjectSectionName(WORD index);
std::string SubObjectSectionName(WORD index, unsigned subIndex);
// Whether the name is one an object's section has: four hexadecimal digits.
bool IsObjectSectionName(const std::string& name);
// Whether the name begins as a sub-object's section of some index does: four hexadecimal digits
// and "sub" (without case); the index is given when it does.
bool IsSubObjectSectionName(const std::string& name, WORD* index);

// Whether the entry's value, written as this text, reads back as the same value: the key line
// keeps the text, and the text converts back to the value (the stand-in texts of a write-only or
// a domain entry do not).
bool ValueReadsBack(const CObjectEntry& entry, const std::string& text);
} // namespace DcfLayout

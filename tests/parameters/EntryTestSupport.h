#pragma once
// Shared by the object entry tests: the XML text that an entry writes.

#include <gtest/gtest.h>

#include <string>

#include "XmlTestSupport.h"
#include "parameters/ObjectEntry.h"

// The document text of an "R" element holding what the entry writes.
inline std::string EntryXml(const CObjectEntryBase& entry)
{
    XML_PARSER document;
    EXPECT_TRUE(document.Clear_Document());
    EXPECT_TRUE(document.Add_Child_Element("R"));
    EXPECT_TRUE(entry.WriteXml(&document));
    return DocumentText(document);
}

#pragma once
// Reading one attribute of the document wrapper's current element, as the entry and filter
// readers do: found with Select_Attribute, read with Get_Attribute_Value.

#include <initializer_list>
#include <string>

#include "parameters/XmlParser.h"

// The value of the first of the named attributes that the current element has; false, the value
// left as it was, when it has none of them.
inline bool ReadXmlAttribute(XML_PARSER& document, std::initializer_list<const char*> names, std::string* value)
{
    for (const char* name : names)
    {
        if (document.Select_Attribute(name))
        {
            *value = document.Get_Attribute_Value();
            return true;
        }
    }
    return false;
}

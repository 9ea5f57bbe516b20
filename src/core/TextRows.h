#pragma once
// Tables that name the values of an enumeration: one row per value, read both ways.

#include <cstddef>
#include <string>

template <class Value>
struct STextRow
{
    Value value;
    const char* text;
};

// The text of the value's row; null when the table has none.
template <class Value, size_t N>
const char* FindTextOfValue(const STextRow<Value> (&rows)[N], Value value)
{
    for (const STextRow<Value>& row : rows)
    {
        if (row.value == value)
            return row.text;
    }
    return nullptr;
}

// The row whose text equals the text byte for byte; null when the table has none.
template <class Value, size_t N>
const STextRow<Value>* FindRowOfText(const STextRow<Value> (&rows)[N], const std::string& text)
{
    for (const STextRow<Value>& row : rows)
    {
        if (text == row.text)
            return &row;
    }
    return nullptr;
}

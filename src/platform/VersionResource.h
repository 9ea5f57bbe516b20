#pragma once
// Version records of module files, in the binary layout of a version resource: nested nodes of
// { WORD length, WORD value length, key text with its zero, padding to 4, value, padding to 4,
// children }, whose root "VS_VERSION_INFO" holds the fixed file information, a "StringFileInfo"
// node with one string table per translation ("040904b0") and a "VarFileInfo" node with the
// "Translation" list (pairs of WORD: language, code page). Text is 8-bit; a string value's
// length counts its terminating zero.
//
// The only module that carries a record is this library's own: its record is generated from the
// project's version at build time. Every other file has none.

#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

struct FixedFileVersionInfo
{
    DWORD signature = 0xFEEF04BD;
    DWORD structVersion = 0x00010000;
    DWORD fileVersionMS = 0;
    DWORD fileVersionLS = 0;
    DWORD productVersionMS = 0;
    DWORD productVersionLS = 0;
    DWORD fileFlagsMask = 0x3F;
    DWORD fileFlags = 0;
    DWORD fileOS = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;
    DWORD fileDateMS = 0;
    DWORD fileDateLS = 0;
};
static_assert(sizeof(FixedFileVersionInfo) == 52, "fixed file information is 13 DWORDs");

struct VersionStringTable
{
    WORD language = 0x0409;
    WORD codePage = 0x04B0;
    std::vector<std::pair<std::string, std::string>> strings;
};

struct VersionRecord
{
    FixedFileVersionInfo fixed;
    std::vector<std::pair<WORD, WORD>> translations;
    std::vector<VersionStringTable> stringTables;
};

// The block of a record; empty when the record does not fit the layout's 16-bit lengths.
std::vector<BYTE> BuildVersionResource(const VersionRecord& record);

// The size of the version block of the named file; 0 when it has none. A name without a
// directory that is one of the library's own file names, or any name of the module file that
// holds this code, designates the library itself.
DWORD GetVersionResourceSize(const std::string& fileName);

// Copies the named file's version block (at most size bytes); false when it has none.
BOOL ReadVersionResource(const std::string& fileName, DWORD size, void* data);

// Finds a value by its path of keys separated by backslashes ("\" is the fixed file
// information, "\StringFileInfo\040904b0\ProductName" a string); keys compare without regard to
// case. False when the path is not there or the block is malformed.
BOOL QueryVersionResource(const void* block, DWORD blockSize, const std::string& path, const void** value,
                          UINT* valueLength);

#pragma once
// The value conversions of the drives' firmware steps: scaled regulation gains and limits,
// and renumbered settings, between one software version and the next, in both directions.
// Each converter works on the file's dictionary before it is written to the device.

#include <map>
#include <utility>

#include "exchange/ParameterDataConverter.h"

class CFirmwareDataConverter : public CParameterDataConverter
{
protected:
    using Key = std::pair<WORD, BYTE>;

    CFirmwareDataConverter(WORD softwareVersionA, WORD softwareVersionB, std::initializer_list<Key> objects);
    // Takes the entries of the converter's objects from the dictionary (the last of each wins);
    // FALSE when none is there.
    BOOL FindObjects(CObjectDictionary* pDictionary);
    void ClearObjects();
    CObjectEntry* Found(WORD index, BYTE subIndex) const;
    // The entry's value as an unsigned 16-bit number; FALSE when it is not 2 bytes long.
    static bool ReadWord(const CObjectEntry* pEntry, WORD* pValue);
    // A group of objects: when every one is found and readable, each takes f(its index in the
    // group, its value), rounded half up and limited to 32767; a group that is not complete is
    // left as it is. TRUE unless a store failed.
    template <typename F> BOOL ConvertGroup(std::initializer_list<Key> group, BOOL upward, F&& f);
    BOOL StoreValue(CObjectEntry* pEntry, double value, BOOL upward);

private:
    std::map<Key, CObjectEntry*> m_objects;
};

class CParameterDataConverter_2033hTo2100h : public CFirmwareDataConverter
{
public:
    CParameterDataConverter_2033hTo2100h();
    BOOL Convert(CObjectDictionary* pDictionary, LONG direction) override;
};

class CParameterDataConverter_2101hTo2110h : public CFirmwareDataConverter
{
public:
    CParameterDataConverter_2101hTo2110h();
    BOOL Convert(CObjectDictionary* pDictionary, LONG direction) override;
    // The sensor's scaling number from the file (and the device where the file cannot say);
    // FALSE when it cannot be determined. The objects must have been found.
    BOOL GetScalingNumber(double* pScaling);
};

class CParameterDataConverter_2120hTo2121h : public CFirmwareDataConverter
{
public:
    static constexpr char k_Remark[] =
        "Regulation gains have been converted. It is highly recommended to tune the system anyway!";
    CParameterDataConverter_2120hTo2121h();
    BOOL Convert(CObjectDictionary* pDictionary, LONG direction) override;
};

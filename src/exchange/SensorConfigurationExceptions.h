#pragma once
// The sensor and regulation configuration of the drives is held back from an import and
// written afterwards in a fixed order, the sensor objects before the limits and gains that are
// read against them.

#include <vector>

#include "exchange/ParameterException.h"

// Holds one entry per object of a fixed list.
class CHeldObjectsParameterException : public CParameterException
{
public:
    struct SObject
    {
        WORD index;
        BYTE subIndex;
    };

    BOOL Init() override;
    BOOL ClaimObject(CObjectEntry* pEntry) override;

    CObjectEntry* GetHeld(WORD index, BYTE subIndex) const;

protected:
    explicit CHeldObjectsParameterException(std::vector<SObject> objects);
    // The held entry written (when held) and one progress step on *pPosition.
    void WriteStep(WORD index, BYTE subIndex, CParameterProcessBase* pProcess, LONG* pPosition,
                   const std::atomic<LONG>* pRunFlag, BOOL* pResult);

private:
    std::vector<SObject> m_objects;
    std::vector<CObjectEntry*> m_held; // one per object, null when not held
};

// "ZUNA": the sequence depends on the drive's hardware version. From 0x2020 on the sensor type
// goes in as 1 while the other sensor objects are written and takes the file's value
// afterwards.
class CBlockCommutationParameterException : public CHeldObjectsParameterException
{
public:
    CBlockCommutationParameterException();
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;
};

// "ZUNA2": its 22 objects in one fixed order.
class CZuna2RegAndSensorConfigurationException : public CHeldObjectsParameterException
{
public:
    CZuna2RegAndSensorConfigurationException();
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;
};

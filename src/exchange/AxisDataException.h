#pragma once
// The axis objects of the "ZUNA2 P" (0x5280 to 0x529F, sub-index 1): all are first cleared
// (written as 0), then, in a second pass, written with the file's values, so that no axis
// meets another's old value while they change.

#include <vector>

#include "exchange/ParameterException.h"

class CAxisDataException : public CParameterException
{
public:
    BOOL Init() override;
    BOOL ClaimObject(CObjectEntry* pEntry) override;
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;

    size_t GetHeldCount() const { return m_held.size(); }

private:
    std::vector<CObjectEntry*> m_held; // in claim order
};

#pragma once
// The configuration date and time (0x1020 sub-indices 1 and 2) stamp the configuration that is
// in the drive, so they are written last, after every other object of an import.

#include "exchange/ParameterException.h"

class CConfigurationDateTimeException : public CParameterException
{
public:
    BOOL Init() override;
    BOOL ClaimObject(CObjectEntry* pEntry) override;
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;

private:
    CObjectEntry* m_pDate = nullptr;
    CObjectEntry* m_pTime = nullptr;
};

#pragma once
// Objects an import must leave alone (the error history, the save and restore commands and
// device-owned values): they are claimed and never written.

#include "exchange/ParameterException.h"

class CSkippedParameterException : public CParameterException
{
public:
    BOOL Init() override;
    BOOL ClaimObject(CObjectEntry* pEntry) override;
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;
};

#pragma once
// The input/output configuration objects of the drives assign a value to each sub-index. They
// are held back from an import and written object by object so that no two sub-indices of one
// object ever hold the same value in the device: before a sub-index takes its file value, any
// other sub-index of the device holding that value is moved to a free one.
// The plain input/output objects follow the configuration objects.

#include <memory>
#include <vector>

#include "exchange/ParameterException.h"

class CInputOutputParameterException : public CParameterException
{
public:
    // One configuration object: the file's sub-indices and, while it is written, the device's.
    class CInputOutputConfigurationException
    {
    public:
        CInputOutputConfigurationException(WORD configurationIndex, CExportImportCommunicationWrapperBase* pWrapper,
                                           CInputOutputParameterException* pOwner);
        virtual ~CInputOutputConfigurationException();

        WORD GetConfigurationIndex() const { return m_configurationIndex; }
        void AddEntry(CObjectEntry* pEntry) { m_fileEntries.push_back(pEntry); }
        // Every file entry, each after moving any colliding device value away; ends with
        // "GotoSafeState". Advances *pPosition by the entries written.
        BOOL Write(CParameterProcessBase* pProcess, LONG* pPosition);

    private:
        BOOL ReadDeviceCopies();
        // Moves every other device sub-index holding the value of pEntry to a free value.
        BOOL ResolveCollisions(const CObjectEntry& entry);
        CObjectEntry* FindCopy(const CObjectEntry& entry) const;

        WORD m_configurationIndex;
        CExportImportCommunicationWrapperBase* m_pWrapper;
        CInputOutputParameterException* m_pOwner;
        std::vector<CObjectEntry*> m_fileEntries;                 // in claim order
        std::vector<std::unique_ptr<CObjectEntry>> m_deviceCopies; // the device's values
    };

    ~CInputOutputParameterException() override;
    BOOL Init() override;
    BOOL Process(CParameterProcessBase* pProcess, LONG* pPosition, const std::atomic<LONG>* pRunFlag) override;

    size_t GetConfigurationCount() const { return m_configurations.size(); }
    size_t GetPlainCount() const { return m_plainEntries.size(); }

protected:
    CInputOutputParameterException() = default;
    // Claims sub-index 1 and above of a configuration object, every sub-index of a plain one.
    BOOL ClaimFrom(CObjectEntry* pEntry, const std::vector<WORD>& configurationObjects,
                   const std::vector<WORD>& plainObjects);

private:
    std::vector<std::unique_ptr<CInputOutputConfigurationException>> m_configurations; // by first claim
    std::vector<CObjectEntry*> m_plainEntries;                                          // in claim order
};

// "ZUNA2"
class CZuna2InputOutputParameterException : public CInputOutputParameterException
{
public:
    BOOL ClaimObject(CObjectEntry* pEntry) override;
};

// "ZUNA"
class CZunaInputOutputParameterException : public CInputOutputParameterException
{
public:
    BOOL ClaimObject(CObjectEntry* pEntry) override;
};

#pragma once
// The import of a CANopen DCF into the connected device: the file's objects, adapted to the
// device's firmware, written to the device, which then stores its parameters and restarts. A
// stop before the end restarts the device without storing. A file that does not load, read or
// convert leaves the device untouched.

#include <functional>
#include <initializer_list>
#include <optional>

#include "exchange/ParameterProcessBase.h"
#include "parameters/DcfParameterFile.h"

class CObjectDictionary;

// The file format "Device Configuration File" / "dcf"; no template.
class CDcfParameterImport : public CParameterFileProcess<CParameterImport, CDcfParameterFile, ProcessTemplate::None>
{
public:
    CDcfParameterImport();
    ~CDcfParameterImport() override;

private:
    bool Steps() override;
};

// The steps of the DCF and ZPF imports before the device is written, each run only while the
// run goes on. Empty when all succeeded; else the run's result: after a stop that of restarting
// the device, after a failed step false.
std::optional<bool> PrepareImportedDictionary(CCANopenParameterDevice* pDevice, const ParameterRunFlag* pRunFlag,
                                              std::initializer_list<std::function<bool()>> steps);

// The end of the DCF and ZPF imports once the dictionary is ready: convert (nothing written
// when that fails), write, then store and restart, or only restart when a stop came.
bool WriteImportedDictionary(CParameterProcessBase* pProcess, CCANopenParameterDevice* pDevice,
                             CObjectDictionary* pDictionary, const ParameterRunFlag* pRunFlag);

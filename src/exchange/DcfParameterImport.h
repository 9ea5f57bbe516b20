#pragma once
// The import of a CANopen DCF into the connected device: the file's objects, adapted to the
// device's firmware, written to the device, which then stores its parameters and restarts. A
// stop before the end restarts the device without storing. A file that does not load, read or
// convert leaves the device untouched.

#include <functional>
#include <initializer_list>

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

// The DCF and ZPF imports once their report is set: the steps that make the dictionary, each run
// only while the run goes on (a failed one ends the import with false), then, the dictionary
// ready: convert (nothing written when that fails), write, then store and restart. A stop
// before the writing only restarts the device (its success the result), as does one during it.
bool ImportDictionary(CParameterProcessBase* pProcess, CCANopenParameterDevice* pDevice, CObjectDictionary* pDictionary,
                      const ParameterRunFlag* pRunFlag, std::initializer_list<std::function<bool()>> steps);

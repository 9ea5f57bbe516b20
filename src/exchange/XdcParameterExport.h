#pragma once
// The export of a "ZUNA2 P" controller's parameters into a CANopen XDC file: the controller's
// own objects into the template's device part, then, for each interconnection profile n of the
// template, the objects of the node that the controller's remote node list names for n into the
// network part n. Status texts carry the name of the network being read. An XDC holds no tool
// information.
//
// A hard failure (template, device addressing, header records) in any part leaves no file at
// all; objects the device refuses and failed writes into the model only make the result FALSE.

#include <string>

#include "exchange/XdcPartProcess.h"

// The file format "CANopen Device Configuration" / "xdc"; the device's version selects the
// template.
class CXdcParameterExport : public CXdcPartProcess<CParameterExport, ProcessTemplate::ByVersion>
{
public:
    CXdcParameterExport();
    ~CXdcParameterExport() override;

private:
    bool Steps() override;
    // One part: the device itself (network < 0) or network part n. hard is set on a failure
    // that must leave the file unsaved.
    bool ExportPart(int network, bool* pHard);
};

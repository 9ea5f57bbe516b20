#pragma once
// The general handlers in which a programmable controller's virtual device differs from a
// drive's, written once over the shared object access for the controllers of both generations.

#include "virtual/DeviceObjectAccess.h"

namespace ControllerGeneralHandlers
{
// "GotoSafeState": a controller has no safe state to go to. The address is looked up, and the
// command succeeds whatever the lookup gave, with its error info; no object is touched.
BOOL GotoSafeState(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);

// "GetObject": 0 objectIndex, 1 objectSubIndex, 2 nbOfBytesToRead. The data returned is
// nbOfBytesToRead bytes, zero behind what was read, also when the address was not found.
BOOL GetObject(CDeviceObjectAccess& access, CCommandRoot* pCommand, const SDeviceCall& call);
} // namespace ControllerGeneralHandlers

#pragma once
// What the DCF export and the conversion into a DCF share: the header records this library
// gives a DCF, and the writing of records and dictionary into the file loaded from the template.

#include <string>

#include "parameters/ParameterFileJob.h"
#include "parameters/ParameterFileRecords.h"

class CCANopenParameterFile;
class CObjectDictionary;
class CParameterProcessBase;

struct SDcfHeaderRecords
{
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
};

// The tool and commissioning records and the file info (named after the path) filled by the
// process; false at the first that fails.
bool FillDcfHeaderRecords(CParameterProcessBase& process, SDcfHeaderRecords& records, const std::string& path);

// The records and the dictionary written into the file and the file saved at the path, each
// step only while the run goes on: the first failure or stop ends the writing with false, and
// nothing is saved then.
bool WriteDcf(CParameterProcessBase& process, CCANopenParameterFile& file, const SDcfHeaderRecords& records,
              const CObjectDictionary& dictionary, const std::string& path, const ParameterRunFlag* pRun);

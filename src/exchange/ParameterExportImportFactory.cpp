#include "exchange/ParameterExportImportFactory.h"

// Stand-in: see the header.

CParameterExportImportFactory::CParameterExportImportFactory() = default;
CParameterExportImportFactory::~CParameterExportImportFactory() = default;

BOOL CParameterExportImportFactory::SelectDevice(const std::string&)
{
    return FALSE;
}

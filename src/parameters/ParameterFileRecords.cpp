#include "parameters/ParameterFileRecords.h"

IMPLEMENT_DYNCREATE(CFileInfo, CObject)
IMPLEMENT_DYNCREATE(CToolInfos, CObject)
IMPLEMENT_DYNCREATE(CDeviceCommissioning, CObject)

namespace
{
enum class ETakes
{
    timeOfDay, // the hour and minute of the source, seconds 0; the date of the target
    date,      // the date of the source; the time of day of the target
};

// The target with the date or the time of day of the source, in local time and with daylight
// saving time as the system decides it. A value out of the calendar's ranges leaves the target.
void Assemble(TIME64* target, const TIME64* source, ETakes takes)
{
    LocalTimeFields current;
    LocalTimeFields given;
    if (!source || !BreakLocalTime(*target, &current) || !BreakLocalTime(*source, &given))
        return;
    LocalTimeFields fields = current;
    if (takes == ETakes::timeOfDay)
    {
        fields.hour = given.hour;
        fields.minute = given.minute;
        fields.second = 0;
    }
    else
    {
        fields.year = given.year;
        fields.month = given.month;
        fields.day = given.day;
    }
    if (fields.year < 1900 || fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 ||
        fields.hour > 23 || fields.minute > 59 || fields.second > 59)
        return;
    TIME64 assembled = 0;
    if (MakeLocalTime(fields, &assembled))
        *target = assembled;
}
} // namespace

CFileInfo::CFileInfo() : m_creationTime(CurrentTime()), m_modificationTime(m_creationTime)
{
}

void CFileInfo::SetCreationTime(const TIME64* time)
{
    Assemble(&m_creationTime, time, ETakes::timeOfDay);
}

void CFileInfo::SetCreationDate(const TIME64* date)
{
    Assemble(&m_creationTime, date, ETakes::date);
}

void CFileInfo::SetModificationTime(const TIME64* time)
{
    Assemble(&m_modificationTime, time, ETakes::timeOfDay);
}

void CFileInfo::SetModificationDate(const TIME64* date)
{
    Assemble(&m_modificationTime, date, ETakes::date);
}

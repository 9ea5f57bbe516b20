#pragma once
// What a progress dialog keeps of a worker's run for its end: where the bar (0 to 1000) and its
// percentage last stood short of the end. A run that failed or was stopped ends with the bar
// there, since a bar at its end says that the work was done.

class CRunProgress
{
public:
    static constexpr int end = 1000;

    void Reset()
    {
        m_position = 0;
        m_perMille = 0;
    }
    // A position the bar was given and the per mille (0 to end) its percentage shows for it.
    void Shown(int position, int perMille)
    {
        if (perMille >= end)
            return;
        m_position = position;
        m_perMille = perMille;
    }
    int ShortOfEndPosition() const { return m_position; }
    int ShortOfEndPerMille() const { return m_perMille; }

private:
    int m_position = 0;
    int m_perMille = 0;
};

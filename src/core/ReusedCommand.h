#pragma once
// Command objects kept per thread, for the commands run over and over (the exports, a parameter
// export's or import's walk over the objects): building a command (its parameter definitions,
// names and buffers) and destroying it again cost the exports more than the rest of their frame,
// and a walk that pauses between its objects finds them no longer in the caches. Each thread
// keeps one command per class and id, with a copy that never runs;
// a lease brings the kept command back to that copy's state before the frame uses it, so the
// frame sees exactly what a newly built command would show. A lease on a thread that already
// leases the same command (a host's callback that calls an export while the command runs)
// builds one of its own.

#include <memory>
#include <vector>

#include "core/NonCopyable.h"
#include "platform/ThreadLocal.h"
#include "platform/Types.h"

template <class Command>
class CReusedCommand : private CNonCopyable
{
public:
    explicit CReusedCommand(DWORD commandId)
    {
        std::vector<SSlot>& slots = Slots();
        for (size_t position = 0; position < slots.size(); ++position)
        {
            SSlot& slot = slots[position];
            if (slot.commandId != commandId || slot.busy)
                continue;
            if (slot.pCommand->RestoreFrom(*slot.pPristine))
            {
                slot.busy = true;
                m_leased = position;
                m_pCommand = slot.pCommand.get();
            }
            break;
        }
        if (m_pCommand)
            return;
        m_pOwn = std::make_unique<Command>(commandId);
        m_pCommand = m_pOwn.get();
        if (!HasSlot(commandId))
        {
            // Kept for the next call; this call uses a command of its own.
            SSlot slot{commandId, std::make_unique<Command>(commandId), std::make_unique<Command>(commandId)};
            Slots().push_back(std::move(slot));
        }
    }
    ~CReusedCommand()
    {
        // By position: a nested lease may have added slots meanwhile, but only at the end.
        if (m_leased != k_NotLeased)
            Slots()[m_leased].busy = false;
    }

    Command& Get() { return *m_pCommand; }

private:
    struct SSlot
    {
        DWORD commandId;
        std::unique_ptr<Command> pCommand;
        std::unique_ptr<Command> pPristine;
        bool busy = false;
    };
    // Slots are only appended, so a lease finds its own again by its position.
    static std::vector<SSlot>& Slots()
    {
        static CThreadLocal<std::vector<SSlot>> s_slots;
        return s_slots.Get();
    }
    static bool HasSlot(DWORD commandId)
    {
        for (const SSlot& slot : Slots())
            if (slot.commandId == commandId)
                return true;
        return false;
    }
    static constexpr size_t k_NotLeased = static_cast<size_t>(-1);

    // The position of the leased slot.
    size_t m_leased = k_NotLeased;
    Command* m_pCommand = nullptr;
    std::unique_ptr<Command> m_pOwn;
};

#include "platform/ThreadLocal.h"

#include "platform/Module.h"

// The objects of every thread, one list; its entry is what a thread's key holds. Everything here
// is constant-initialised and needs no destructor, so it is there for every step of an exit.
struct SThreadObjects
{
    struct SEntry
    {
        void* pObject; // first: CThreadLocalBase::Find reads it through the key
        CThreadLocalBase* pOwner;
        pthread_t thread;
        SEntry* pPrevious;
        SEntry* pNext;
    };

    static void Link(SEntry* pEntry);
    static void Unlink(SEntry* pEntry);
    static void OnThreadEnd(void* pEntry);
    static void Release(void*);

    static pthread_mutex_t s_mutex;
    static SEntry* s_pFirst;
    static CThreadLocalBase* s_pLocals;
    static bool s_libraryGoing;
};

pthread_mutex_t SThreadObjects::s_mutex = PTHREAD_MUTEX_INITIALIZER;
SThreadObjects::SEntry* SThreadObjects::s_pFirst = nullptr;
CThreadLocalBase* SThreadObjects::s_pLocals = nullptr;
bool SThreadObjects::s_libraryGoing = false;

void SThreadObjects::Link(SEntry* pEntry)
{
    pEntry->pPrevious = nullptr;
    pEntry->pNext = s_pFirst;
    if (s_pFirst)
        s_pFirst->pPrevious = pEntry;
    s_pFirst = pEntry;
}

void SThreadObjects::Unlink(SEntry* pEntry)
{
    if (pEntry->pPrevious)
        pEntry->pPrevious->pNext = pEntry->pNext;
    else
        s_pFirst = pEntry->pNext;
    if (pEntry->pNext)
        pEntry->pNext->pPrevious = pEntry->pPrevious;
}

void SThreadObjects::OnThreadEnd(void* pEntry)
{
    SEntry* pEnded = static_cast<SEntry*>(pEntry);
    pthread_mutex_lock(&s_mutex);
    Unlink(pEnded);
    pthread_mutex_unlock(&s_mutex);
    pEnded->pOwner->m_pDelete(pEnded->pObject);
    delete pEnded;
}

// The library's last step when it is unloaded while the process goes on: the objects of the
// threads still running, and the keys, whose ends would call into the unmapped code. At process
// exit nothing is released: the other threads may still be inside the library.
void SThreadObjects::Release(void*)
{
    if (!s_libraryGoing)
        return;
    pthread_mutex_lock(&s_mutex);
    SEntry* pEntry = s_pFirst;
    s_pFirst = nullptr;
    for (CThreadLocalBase* pLocal = s_pLocals; pLocal; pLocal = pLocal->m_pNext)
        if (pLocal->m_keyMade)
        {
            pthread_key_delete(pLocal->m_key);
            pLocal->m_keyMade = false;
        }
    pthread_mutex_unlock(&s_mutex);
    while (pEntry)
    {
        SEntry* pNext = pEntry->pNext;
        pEntry->pOwner->m_pDelete(pEntry->pObject);
        delete pEntry;
        pEntry = pNext;
    }
}

namespace
{
// At dlclose the library's destructor functions run first and its exit handlers (the static
// objects' destructors among them) after them; at process exit the exit handlers run first. The
// release is the exit handler registered first, so that it runs last, and it runs only once a
// destructor function has said that the library goes.
__attribute__((constructor(101))) void RegisterThreadObjectsRelease()
{
    CallAtModuleExit(&SThreadObjects::Release, nullptr);
}

__attribute__((destructor)) void NoteLibraryGoing()
{
    SThreadObjects::s_libraryGoing = true;
}
} // namespace

CThreadLocalBase::CThreadLocalBase(void (*pDelete)(void*)) : m_pDelete(pDelete)
{
    m_keyMade = pthread_key_create(&m_key, &SThreadObjects::OnThreadEnd) == 0;
    pthread_mutex_lock(&SThreadObjects::s_mutex);
    m_pNext = SThreadObjects::s_pLocals;
    SThreadObjects::s_pLocals = this;
    pthread_mutex_unlock(&SThreadObjects::s_mutex);
}

void* CThreadLocalBase::Keep(void* pObject)
{
    auto* pEntry = new SThreadObjects::SEntry{pObject, this, pthread_self(), nullptr, nullptr};
    pthread_mutex_lock(&SThreadObjects::s_mutex);
    SThreadObjects::Link(pEntry);
    pthread_mutex_unlock(&SThreadObjects::s_mutex);
    if (m_keyMade)
        pthread_setspecific(m_key, pEntry);
    return pObject;
}

void* CThreadLocalBase::FindWithoutKey() const
{
    void* pFound = nullptr;
    pthread_mutex_lock(&SThreadObjects::s_mutex);
    for (SThreadObjects::SEntry* pEntry = SThreadObjects::s_pFirst; pEntry && !pFound; pEntry = pEntry->pNext)
        if (pEntry->pOwner == this && pthread_equal(pEntry->thread, pthread_self()))
            pFound = pEntry;
    pthread_mutex_unlock(&SThreadObjects::s_mutex);
    return pFound;
}

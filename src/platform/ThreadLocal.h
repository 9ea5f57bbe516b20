#pragma once
// An object of each thread, made at the thread's first use and deleted when the thread ends, in
// place of a thread_local object with a destructor. Such an object keeps the library from being
// unloaded: the C runtime counts it against the library, so a host's dlclose leaves the library
// mapped until every thread that made one has ended, and the system then unmaps it at the next
// dlclose of any library in the process, also one made by the library's own unload code while
// that code still runs (its unload releases the driver libraries it kept). These objects do not
// hold the library: when it is unloaded those of the threads still running are deleted with it.
//
// A CThreadLocal is a static object that is never destroyed (it needs no destructor), so that
// every exit step may still use it.

#include <pthread.h>

class CThreadLocalBase
{
public:
    CThreadLocalBase(const CThreadLocalBase&) = delete;
    CThreadLocalBase& operator=(const CThreadLocalBase&) = delete;

protected:
    explicit CThreadLocalBase(void (*pDelete)(void*));

    // The calling thread's object; null before its first Keep.
    void* Find() const
    {
        void* pEntry = m_keyMade ? pthread_getspecific(m_key) : FindWithoutKey();
        return pEntry ? *static_cast<void**>(pEntry) : nullptr;
    }
    // Makes pObject the calling thread's object, to be deleted when the thread ends or the
    // library goes; returns it.
    void* Keep(void* pObject);

private:
    friend struct SThreadObjects;
    // Where the system has no key left: the thread's object looked up among all.
    void* FindWithoutKey() const;

    pthread_key_t m_key{};
    bool m_keyMade = false;
    void (*m_pDelete)(void*);
    CThreadLocalBase* m_pNext = nullptr; // every one made, for the keys' release
};

template <class T>
class CThreadLocal : private CThreadLocalBase
{
public:
    CThreadLocal() : CThreadLocalBase([](void* pObject) { delete static_cast<T*>(pObject); }) {}

    T& Get()
    {
        if (void* pObject = Find())
            return *static_cast<T*>(pObject);
        return *static_cast<T*>(Keep(new T()));
    }
};

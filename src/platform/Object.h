#pragma once
// Run-time classes: every serialisable class of the library can be created by its class name,
// asked for its class and tested for kinship, as the stored files and the catalogue expect.

#include "platform/Types.h"

class CArchive;
class CObject;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    UINT m_wSchema;                      // 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)();     // null for classes that cannot be created by name
    const CRuntimeClass* m_pBaseClass;   // null only for CObject

    // A new object of this class, owned by the caller; null when the class has no factory.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Looks a registered class up by its exact name; null when none is registered.
    static const CRuntimeClass* FromName(const char* lpszClassName);
    // A new object of the named class, or null for an unknown or abstract class.
    static CObject* CreateObject(const char* lpszClassName);
};

// Adds a class to the registry; one static instance per class, made by the IMPLEMENT macros.
struct CClassRegistration
{
    explicit CClassRegistration(const CRuntimeClass* pClass);
};

class CObject
{
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // The base stores and loads nothing.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                    \
public:                                                                \
    static const CRuntimeClass class##class_name;                      \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                  \
    DECLARE_DYNAMIC(class_name)                                        \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define ZUNA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, pfnNew)                        \
    const CRuntimeClass class_name::class##class_name = {#class_name, schema, pfnNew,             \
                                                         RUNTIME_CLASS(base_name)};               \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; } \
    static const CClassRegistration s_registration_##class_name(&class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    ZUNA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                       \
    CObject* class_name::CreateObject() { return new class_name; }       \
    ZUNA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                  \
    CObject* class_name::CreateObject() { return new class_name; }       \
    ZUNA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)

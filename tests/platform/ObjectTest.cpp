/*
 * Tests the run-time class information that the DECLARE and IMPLEMENT macros attach to classes
 * derived from CObject. Three small classes are registered by those macros, and the tests then
 * find them by name, create objects from the name and walk the base class links. The serial
 * classes can be created this way, while the dynamic one can only be looked up.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Archive.h"
#include "platform/Object.h"

namespace ObjectTestLocal
{
namespace
{

namespace
{
class CTestAnimal : public CObject
{
    DECLARE_SERIAL(CTestAnimal)
};
IMPLEMENT_SERIAL(CTestAnimal, CObject, 1)

class CTestDog : public CTestAnimal
{
    DECLARE_SERIAL(CTestDog)
};
// The last argument is the schema number, which the test reads back as m_wSchema.
IMPLEMENT_SERIAL(CTestDog, CTestAnimal, 3)

class CTestAbstract : public CObject
{
    DECLARE_DYNAMIC(CTestAbstract)
};
IMPLEMENT_DYNAMIC(CTestAbstract, CObject)
} // namespace

TEST(RuntimeClass, CreatesObjectsByClassName)
{
    // CreateObject returns a new object through its base class, and the caller owns it.
    std::unique_ptr<CObject> dog(CRuntimeClass::CreateObject("CTestDog"));
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->GetRuntimeClass(), RUNTIME_CLASS(CTestDog));
    EXPECT_STREQ(dog->GetRuntimeClass()->m_lpszClassName, "CTestDog");
    EXPECT_EQ(dog->GetRuntimeClass()->m_wSchema, 3u);
    EXPECT_TRUE(dog->IsKindOf(RUNTIME_CLASS(CTestAnimal)));
    EXPECT_TRUE(dog->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_TRUE(dog->IsSerializable());

    std::unique_ptr<CObject> animal(CRuntimeClass::CreateObject("CTestAnimal"));
    ASSERT_NE(animal, nullptr);
    // The relation goes one way: a base object is not of the derived kind.
    EXPECT_FALSE(animal->IsKindOf(RUNTIME_CLASS(CTestDog)));
    EXPECT_EQ(RUNTIME_CLASS(CTestDog)->m_pBaseClass, RUNTIME_CLASS(CTestAnimal));
}

TEST(RuntimeClass, UnknownOrAbstractNamesGiveNull)
{
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("ctestdog"), nullptr); // names are exact
    EXPECT_EQ(CRuntimeClass::FromName("CTestAbstract"), RUNTIME_CLASS(CTestAbstract));
    // FromName finds this class, so the null comes from DECLARE_DYNAMIC, which gives a class no
    // way to be created by name.
    EXPECT_EQ(CRuntimeClass::CreateObject("CTestAbstract"), nullptr);
    // A dynamic class made directly still knows its class.
    const CTestAbstract made;
    EXPECT_EQ(made.GetRuntimeClass(), RUNTIME_CLASS(CTestAbstract));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
}

}  // namespace
}  // namespace ObjectTestLocal

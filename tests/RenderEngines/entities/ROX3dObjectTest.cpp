/*
 * Creates an object of class 41 through the context and checks that it casts to its own class and
 * to a 3D entity.
 */
#include "ROXRenderManagerFixture.h"

#include "OX3dObject.h"
#include "OXClassRegistry.h"
#include "ROX3dObject.h"

namespace {

using ROX3dObjectTest = ROXRenderManagerFixture;

TEST_F(ROX3dObjectTest, IsAThreeDEntityOfItsOwnClass)
{
    OXObject* object = m_Context->CreateObject(41, "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 41);
    EXPECT_EQ(OXIsChildClassOf(41, 33), 1);
    OX3dObject* asInterface = OX3dObject::Cast(object);
    ASSERT_NE(asInterface, nullptr);
    // Both casts must lead to the same object.
    EXPECT_EQ(ROX3dObject::Cast(object), asInterface);
    EXPECT_NE(OX3dEntity::Cast(object), nullptr);
    // Class 33 is the ancestor, so casting it down must fail.
    EXPECT_EQ(OX3dObject::Cast(m_Context->CreateObject(33, "Entity")), nullptr);
    EXPECT_EQ(OX3dObject::Cast(nullptr), nullptr);

    asInterface->SetPosition(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(asInterface->GetWorldMatrix().GetPosition(), NuVector(1.0f, 2.0f, 3.0f));
}

} // namespace

/*
 * Builds a small scene before each test and evaluates parameter operations over a marked previous
 * result. SetUp lets the base fixture create the context and register the operations, then creates
 * the objects by class id and name and links them; tests reach them through the protected
 * pointers. IdOf and BooleanOf both go through RunOver, which puts a known id into the result and
 * evaluates once through the base class's Run. An operation that leaves its result alone is
 * thereby told apart from one that writes zero.
 */
#pragma once
// A small scene of the render engine's own classes for the operations that
// ask objects: a hierarchy of three entities, a character with named body
// parts and animations, a material, and a quad mesh with vertex colours and
// texture coordinates carried by an entity.
#include "OperationFixture.h"

#include "OX2dCurve.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXWaveSound.h"
#include "OperationMath.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXAnimation.h"
#include "ROXBodyPart.h"
#include "ROXCamera.h"
#include "ROXCharacter.h"
#include "ROXCurve.h"
#include "ROXCurvePoint.h"
#include "ROXLight.h"
#include "ROXMaterial.h"
#include "ROXMesh.h"
#include "ROXRenderContext.h"
#include "ROXTargetCamera.h"
#include "ROXTargetLight.h"
#include "TestSoundManager.h"

namespace opstest {

// Neither 0 nor 1, so an object or Boolean result that still holds it after an evaluation was not
// written.
constexpr OX_ID Previous = 0x7777;

class SceneOperationsTest : public OperationTest
{
protected:
    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        // The cast gives null for an object of another class, which the check below reports under
        // the object's name.
        T* object = dynamic_cast<T*>(m_Context->CreateObject(classId, name));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    void SetUp() override
    {
        // Must come first: Make needs the m_Context that the base class sets up.
        OperationTest::SetUp();
        m_Root = Make<ROX3dEntity>(OXCID_3DENTITY, "Root");
        m_Child = Make<ROX3dEntity>(OXCID_3DENTITY, "Child");
        m_Grandchild = Make<ROX3dEntity>(OXCID_3DENTITY, "Grandchild");
        m_Root->AddChild(m_Child);
        m_Child->AddChild(m_Grandchild);
        m_Root->SetPosition(10.0f, 0.0f, 0.0f);

        m_Hero = Make<ROXCharacter>(OXCID_CHARACTER, "Hero");
        for (const char* name : { "pelvis", "arm_left", "arm_right" }) {
            ROXBodyPart* part = Make<ROXBodyPart>(OXCID_BODYPART, name);
            m_Hero->AddBodyPart(part);
            m_Parts.push_back(part);
        }
        // The list order fixes the indices in m_Animations: "walk_fast" is 1 and "walk" is 2, so a
        // lookup of "walk" that matched by prefix would stop at the wrong one.
        for (const char* name : { "run", "walk_fast", "walk" }) {
            ROXAnimation* animation = Make<ROXAnimation>(ROXAnimation::m_ClassID, name);
            m_Hero->AddAnimation(animation);
            m_Animations.push_back(animation);
        }
        // Stays out of m_Hero and m_Parts, as the body part that belongs to no character.
        m_Loose = Make<ROXBodyPart>(OXCID_BODYPART, "loose");

        m_Material = Make<ROXMaterial>(OXCID_MATERIAL, "Paint");
        // Four different components, so a swapped or dropped channel shows in the result.
        m_Material->SetDiffuse(NuColor(0.1f, 0.2f, 0.3f, 0.4f));
        m_Material->SetAmbient(NuColor(0.5f, 0.5f, 0.5f, 1.0f));
        m_Material->SetSpecular(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        m_Material->SetEmissive(NuColor(0.0f, 0.0f, 1.0f, 1.0f));
        m_Material->SetPower(12.0f);

        m_Mesh = Make<ROXMesh>(OXCID_MESH, "Quad");
        m_Mesh->SetVertexCount(4);
        const NuVector corners[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
        for (int vertex = 0; vertex < 4; ++vertex) {
            m_Mesh->SetVertexPosition(vertex, &corners[vertex]);
            // The vertex index lands in the lowest byte: vertex 3 gets 0x80FF0003.
            m_Mesh->SetVertexColor(vertex, 0x80FF0000u + static_cast<uint32_t>(vertex));
            // The first coordinate runs 0, 0.25, 0.5, 0.75, so it too identifies the vertex.
            m_Mesh->SetVertexTextureCoordinates(vertex, 0.25f * static_cast<float>(vertex), 0.5f);
        }
        m_Shape = Make<ROX3dEntity>(OXCID_3DENTITY, "Shape");
        m_Shape->SetCurrentMesh(m_Mesh);
        m_Shape->SetPosition(5.0f, 0.0f, 0.0f);
    }

    OXParameterOut* RunOver(OX_ID previous, OXGUID operation, OXGUID result, const Operand& first,
                            const Operand& second)
    {
        return Run(operation, result, first, second,
                   [previous](OXParameter* output) { output->SetValue(&previous, sizeof(previous)); });
    }
    // The id an object result holds after one evaluation over a previous id.
    OX_ID IdOf(OXGUID operation, OXGUID result, const Operand& first, const Operand& second = Nothing())
    {
        return ValueOf<OX_ID>(RunOver(Previous, operation, result, first, second));
    }
    int32_t BooleanOf(OXGUID operation, const Operand& first, const Operand& second = Nothing())
    {
        return ValueOf<int32_t>(RunOver(Previous, operation, OpType::Boolean, first, second));
    }

    ROX3dEntity* m_Root = nullptr;
    ROX3dEntity* m_Child = nullptr;
    ROX3dEntity* m_Grandchild = nullptr;
    ROXCharacter* m_Hero = nullptr;
    std::vector<ROXBodyPart*> m_Parts;
    std::vector<ROXAnimation*> m_Animations;
    ROXBodyPart* m_Loose = nullptr;
    ROXMaterial* m_Material = nullptr;
    ROXMesh* m_Mesh = nullptr;
    ROX3dEntity* m_Shape = nullptr;
};

} // namespace opstest

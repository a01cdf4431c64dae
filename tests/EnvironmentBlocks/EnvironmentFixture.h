#pragma once
// The block harness over the environment library, in a level of its own,
// with a render context of the render engine made on demand and a camera
// it views through. A test's own render callbacks, hooked on a box after
// the block's, see the render context as the box is drawn with it.
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "NuColor.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameter.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXTexture.h"

namespace environmenttest {

constexpr OXGUID SetBackgroundImageGuid(0x1254D1CE, 0x001D0A58);
constexpr OXGUID SetBackgroundMaterialGuid(0xDDCCEFEC, 0xD010C102);
constexpr OXGUID SkyAroundGuid(0xED453298, 0x01AE789F);
constexpr OXGUID CloudsAroundGuid(0x77C04509, 0x00A36A46);
constexpr OXGUID SetFogGuid(0x151AAAAA, 0xFFD5BDBC);
constexpr OXGUID SetBackgroundColorGuid(0xF5FAAAAA, 0xFDD5BD00);
constexpr OXGUID SetAmbientLightColorGuid(0x136B3F22, 0x0DC12786);
constexpr OXGUID SkyAroundCubeMapGuid(0x01157F66, 0x0AF04FD2);

constexpr float Pi = 3.14159265f;

// What a test's render callback saw while a box was drawn.
struct DrawnWith
{
    int Draws = 0;
    NuMatrix Projection;
    NuMatrix World;
    int Effect = -1;
    int EffectValue = -1;
    OXMaterial* Material = nullptr;
};

class EnvironmentTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { ENVIRONMENT_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        context->SetCurrentLevel(level);
    }

    void TearDown() override
    {
        if (view)
            context->GetRenderManager()->DestroyRenderContext(view);
        BlockHarness::TearDown();
    }

    // A 320 x 240 view through a camera at the place, 90 degrees wide.
    OXRenderContext* View(const NuVector& cameraPlace = NuVector(0, 0, 0))
    {
        if (view)
            return view;
        OXRECT rect = { 0, 0, 320, 240 };
        view = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        camera = OXCamera::Cast(Entity("Viewer", cameraPlace, OXCID_CAMERA));
        camera->SetFov(Pi / 2.0f);
        view->AttachViewpointToCamera(camera);
        return view;
    }

    // A block made from its prototype with its inputs fed and the callback's
    // Create as an authoring host sends it.
    OXBehavior* Made(OXGUID guid)
    {
        OXBehavior* block = Block(guid);
        if (block) {
            FeedDefaults(block);
            block->CallCallbackFunction(7);
        }
        return block;
    }

    OXTexture* Texture(const char* name)
    {
        auto* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        if (texture)
            texture->Create(8, 8, 32, 0);
        return texture;
    }

    OXMaterial* Material(const char* name) { return dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name)); }

    OX3dEntity* Named(const char* name)
    {
        return OX3dEntity::Cast(context->GetObjectByNameAndClass(name, OXCID_3DENTITY));
    }

    int CountNamed(const char* name)
    {
        int count = 0;
        for (OXObject* found = context->GetObjectByName(name); found; found = context->GetObjectByName(name, found))
            ++count;
        return count;
    }

    // Draws a frame with the box in the view, and with the test's callback
    // hooked after the block's.
    void Draw(OX3dEntity* box, DrawnWith& seen)
    {
        View();
        view->AddObject(box);
        box->AddPreRenderCallback(SeeDrawing, &seen, 0);
        view->Render();
        box->RemovePreRenderCallback(SeeDrawing, &seen);
    }

    static void SeeDrawing(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
    {
        auto& seen = *static_cast<DrawnWith*>(argument);
        ++seen.Draws;
        seen.Projection = renderContext->GetProjectionTransformationMatrix();
        seen.World = renderContext->GetWorldTransformationMatrix();
        OX3dEntity* entity = OX3dEntity::Cast(object);
        OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
        seen.Material = mesh ? mesh->GetFaceMaterial(0) : nullptr;
        if (seen.Material) {
            seen.Effect = seen.Material->GetEffect();
            if (OXParameter* parameter = seen.Material->GetEffectParameter())
                parameter->GetValue(&seen.EffectValue);
        }
    }

    OXLevel* level = nullptr;
    OXRenderContext* view = nullptr;
    OXCamera* camera = nullptr;
};

} // namespace environmenttest

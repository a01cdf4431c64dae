/*
 * Points the render context at a texture, renders the scene and puts everything back.
 * RunTextureRender takes the target texture and hands it to RenderIntoTexture, which swaps in the
 * camera and background through RenderContextRestore and then renders one picture or, by
 * RenderCubeMap, the cube faces. Behaviours below TextureRenderCubeVersion take another path:
 * TextureRenderCallback makes their texture and stores it in the output, and RunOlderTextureRender
 * reads it there, so the callback has to come first. The restoring objects nest: the camera's own
 * settings come back before the context's.
 */
#include "TextureRender.h"

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "VisualsClasses.h"

using BuildingBlocksShared::OwnCompanion;
using BuildingBlocksShared::ReuseOrMakeCompanion;

namespace {

enum RenderInputs { CameraInput = 0, BackgroundColorInput = 1, BackgroundTextureInput = 2 };
enum RenderLocals { OlderWidthSetting = 1, OlderHeightSetting = 2, RenderOptionsSetting = 3, FaceByFaceSetting = 4 };
constexpr int OlderTextureOutput = 0;
constexpr int OlderDefaultSize = 64;
constexpr uint32_t BufferSwapping = 0x80;
// Half of pi in radians: six square views of 90 degrees meet at their edges and cover every
// direction.
constexpr float QuarterTurn = 1.5707964f;
// Children of the camera stay where they are while it turns to each face.
constexpr int KeepChildren = 1;

// The right, up and view axes of each face, row by row.
constexpr float FaceAxes[CubeFaceCount][3][3] = {
    { { 0, 0, -1 }, { 0, 1, 0 }, { 1, 0, 0 } },  { { 0, 0, 1 }, { 0, 1, 0 }, { -1, 0, 0 } },
    { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } },  { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } },
    { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },   { { -1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } },
};

// What the block changes on the render context and its background, given
// back on every way out.
class RenderContextRestore
{
public:
    // The attached camera is read in the initialiser list, before the body attaches another; read
    // later it would be the block's own camera.
    RenderContextRestore(OXRenderContext& renderContext, OXCamera* camera, const NuColor& color, OXTexture* texture)
        : m_RenderContext(renderContext), m_Attached(renderContext.GetAttachedCamera()), m_Camera(camera),
          m_Background(renderContext.GetBackgroundMaterial()), m_Viewpoint(renderContext.GetViewpoint())
    {
        // Copied before the attach below, which makes the viewpoint follow the camera.
        if (m_Viewpoint)
            m_ViewpointWorld = m_Viewpoint->GetWorldMatrix();
        if (m_Camera)
            m_RenderContext.AttachViewpointToCamera(m_Camera);
        if (m_Background) {
            m_Color = m_Background->GetDiffuse();
            m_Texture = m_Background->GetTexture(0);
            m_Background->SetDiffuse(color);
            m_Background->SetTexture0(texture);
        }
    }
    ~RenderContextRestore()
    {
        // Without a camera input nothing was attached, so there is nothing to undo here.
        if (m_Camera) {
            if (m_Attached)
                m_RenderContext.AttachViewpointToCamera(m_Attached);
            else
                m_RenderContext.DetachViewpointFromCamera();
        }
        // The viewpoint followed the cameras of the renders; with no camera
        // of its own it goes back where it was.
        if (m_Viewpoint && !m_Attached)
            m_Viewpoint->SetWorldMatrix(m_ViewpointWorld);
        if (m_Background) {
            m_Background->SetTexture0(m_Texture);
            m_Background->SetDiffuse(m_Color);
        }
        // Runs last, so that the cameras are prepared from the camera and viewpoint just given
        // back and not from those of the texture render.
        m_RenderContext.PrepareCameras(m_RenderContext.GetCurrentRenderOptions());
    }
    // A copy would run the destructor's restoring a second time.
    RenderContextRestore(const RenderContextRestore&) = delete;
    RenderContextRestore& operator=(const RenderContextRestore&) = delete;

    // The camera from before the constructor's attach, which the cube map falls back on when the
    // block has no camera of its own.
    OXCamera* Attached() const { return m_Attached; }

private:
    OXRenderContext& m_RenderContext;
    OXCamera* m_Attached;
    OXCamera* m_Camera;
    OXMaterial* m_Background;
    OX3dEntity* m_Viewpoint;
    NuMatrix m_ViewpointWorld;
    NuColor m_Color;
    OXTexture* m_Texture = nullptr;
};

// The current options, or the setting's, never swapping buffers.
uint32_t RenderOptions(const BlockAccess& block, OXRenderContext& renderContext)
{
    // Clears one bit and lets the others through: 0x87 becomes 0x07.
    return block.Local<uint32_t>(RenderOptionsSetting, renderContext.GetCurrentRenderOptions()) & ~BufferSwapping;
}

// A face whose target cannot be set is skipped.
void RenderFace(OXRenderContext& renderContext, OXTexture& texture, int face, uint32_t options)
{
    if (!renderContext.SetRenderTarget(&texture, face))
        return;
    renderContext.Render(options);
    // Released after each face, so that whatever is rendered next does not go into this texture.
    renderContext.SetRenderTarget(nullptr, 0);
}

// The camera back as it was: matrix, field of view and aspect ratio.
class CameraRestore
{
public:
    explicit CameraRestore(OXCamera& camera) : m_Camera(camera), m_World(camera.GetWorldMatrix()), m_Fov(camera.GetFov())
    {
        camera.GetAspectRatio(m_AspectWidth, m_AspectHeight);
    }
    ~CameraRestore()
    {
        // Children are kept in place here too; otherwise turning the camera back would move them
        // although turning it away had not.
        m_Camera.SetWorldMatrix(m_World, KeepChildren);
        m_Camera.SetFov(m_Fov);
        m_Camera.SetAspectRatio(m_AspectWidth, m_AspectHeight);
    }
    CameraRestore(const CameraRestore&) = delete;
    CameraRestore& operator=(const CameraRestore&) = delete;

    // Taken from the saved matrix, so it stays the same while the camera turns from face to face.
    NuVector Position() const { return m_World.GetPosition(); }

private:
    OXCamera& m_Camera;
    NuMatrix m_World;
    float m_Fov;
    int m_AspectWidth = 4;
    int m_AspectHeight = 3;
};

// The camera is null when the block has none and none was attached to the viewpoint; without one
// there is no position to render from.
int RenderCubeMap(BlockAccess& block, OXRenderContext& renderContext, OXTexture& texture, OXCamera* camera)
{
    if (!camera)
        return BlockAccess::TargetError;
    const bool faceByFace = block.BoolLocal(FaceByFaceSetting, false);
    // Stands after the null check, as it dereferences the camera, and before the field of view and
    // aspect ratio change, as it must save the old ones.
    CameraRestore restore(*camera);
    camera->SetFov(QuarterTurn);
    camera->SetAspectRatio(1, 1);
    const uint32_t options = RenderOptions(block, renderContext);
    const NuVector position = restore.Position();
    const auto renderFace = [&](int face) {
        camera->SetWorldMatrix(CubeFaceMatrix(face, position), KeepChildren);
        RenderFace(renderContext, texture, face, options);
    };
    if (faceByFace) {
        // A current slot past the faces names the face it is modulo 6.
        const int face = ((texture.GetCurrentSlot() % CubeFaceCount) + CubeFaceCount) % CubeFaceCount;
        renderFace(face);
        // The texture's current slot is the counter between activations: slot 5 renders face 5 and
        // leaves 0, so six activations go round the cube. Setting the slot elsewhere changes which
        // face comes next.
        texture.SetCurrentSlot((face + 1) % CubeFaceCount);
    } else {
        for (int face = 0; face < CubeFaceCount; ++face)
            renderFace(face);
    }
    return BlockAccess::Done;
}

// Shared by both versions; without upload the texture is neither moved to video memory nor treated
// as a cube map, and just face 0 is rendered.
int RenderIntoTexture(BlockAccess& block, OXTexture& texture, bool upload)
{
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::ContextError;
    OXCamera* camera = OXCamera::Cast(block.ObjectInput(CameraInput));
    const NuColor color = block.Input(BackgroundColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    // Lives until the function returns, so each return below gives the context back.
    // RenderCubeMap's CameraRestore has ended by then, and the viewpoint is handed back with the
    // camera already in its old place.
    RenderContextRestore restore(*renderContext, camera, color, AsTexture(block.ObjectInput(BackgroundTextureInput)));
    if (upload && !texture.IsInVideoMemory())
        texture.SystemToVideoMemory(renderContext, 0);
    // With no camera input, the camera already attached to the viewpoint is the one that is turned
    // to the faces.
    if (upload && texture.IsCubeMap())
        return RenderCubeMap(block, *renderContext, texture, camera ? camera : restore.Attached());
    RenderFace(*renderContext, texture, 0, RenderOptions(block, *renderContext));
    return BlockAccess::Done;
}

int NoTexture(BlockAccess& block)
{
    if (OXContext* context = block.Context())
        context->OutputToConsole("No texture Provided.", 1);
    return BlockAccess::TargetError;
}

int RunTextureRender(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* texture = AsTexture(block.TargetObject());
    if (!texture)
        return NoTexture(block);
    // Comes after the texture check, so a run without a texture does not reach it; a missing
    // render context is found later, when the pins have been switched.
    block.Switch();
    return RenderIntoTexture(block, *texture, true);
}

// The held texture if it is still the behaviour's own, else null. The callback goes through here
// before it reuses or destroys anything, while the run takes whatever texture the output holds.
OXTexture* OlderTexture(const BlockAccess& block)
{
    OXObject* held = block.OutputObject(OlderTextureOutput);
    return AsTexture(OwnCompanion(block.Behavior(), held ? held->GetID() : 0, OXCID_TEXTURE, OlderRenderTextureName));
}

int RunOlderTextureRender(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* texture = AsTexture(block.OutputObject(OlderTextureOutput));
    if (!texture)
        return NoTexture(block);
    // Inputs 0 and 1 are treated alike: both are consumed, and the output fires before the render.
    block.Consume(0);
    block.Consume(1);
    block.Fire(0);
    return RenderIntoTexture(block, *texture, false);
}

// A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64. Zero would pass that
// test, hence the check for a positive value.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The texture of both sizes, when they are powers of two: the one the
// output held when it is still the behaviour's, else a new one.
void MakeOlderTexture(BlockAccess& block, OXTexture* held)
{
    const int width = block.Local(OlderWidthSetting, OlderDefaultSize);
    const int height = block.Local(OlderHeightSetting, OlderDefaultSize);
    // With other sizes the output and the texture it holds stay as they are.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return;
    OXTexture* texture = AsTexture(
        ReuseOrMakeCompanion(block.Behavior(), held ? held->GetID() : 0, OXCID_TEXTURE, OlderRenderTextureName));
    if (!texture)
        return;
    // A texture that already has the size is not created again, so an unrelated settings edit
    // leaves it alone.
    if (texture->GetWidth() != width || texture->GetHeight() != height)
        texture->Create(width, height, 32, 0);
    block.SetOutputObject(OlderTextureOutput, texture);
}

int TextureRenderCallback(const OXBehaviorContext& context)
{
    // Behaviours of the cube map version get their texture as a target and need nothing from this
    // callback.
    if (!context.Behavior || context.Behavior->GetVersion() >= TextureRenderCubeVersion)
        return 0;
    BlockAccess block(context);
    OXTexture* held = OlderTexture(block);
    switch (context.CallbackMessage) {
    case OXCB_LOAD:
        // The prototype sets RunTextureRender; a loaded older behaviour has its output texture
        // instead of a target, so its function is replaced.
        context.Behavior->SetFunction(RunOlderTextureRender);
        [[fallthrough]];
    case CallbackCreate:
        // Drops a texture that is not the behaviour's own before a new one is made. If the sizes
        // are then refused, the output stays null and does not go on pointing at another's
        // texture.
        if (!held)
            block.SetOutputObject(OlderTextureOutput, nullptr);
        MakeOlderTexture(block, held);
        break;
    case OXCB_SETTINGSEDITED:
        MakeOlderTexture(block, held);
        break;
    case CallbackDelete:
        if (held && context.Context)
            context.Context->DestroyObject(held);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// Rows are right, up, view and position. Face 0 looks along +x with +y up; face -1 counts as face
// 5.
NuMatrix CubeFaceMatrix(int face, const NuVector& position)
{
    const auto& axes = FaceAxes[((face % CubeFaceCount) + CubeFaceCount) % CubeFaceCount];
    return NuMatrix(NuVector(axes[0][0], axes[0][1], axes[0][2]), NuVector(axes[1][0], axes[1][1], axes[1][2]),
                    NuVector(axes[2][0], axes[2][1], axes[2][2]), position);
}

OXERROR CreateTextureRenderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Texture Render", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Camera", OXTYPE_CAMERA);
        prototype.DeclareInParameter("Background Color", OXTYPE_COLOR, "128,128,128,255");
        prototype.DeclareInParameter("Background Texture", OXTYPE_TEXTURE);
        // The nameless local and the two nameless settings hold indices 0 to 2, which keeps the
        // named settings at 3 and 4, where RenderLocals expects them.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_NONE);
        prototype.DeclareSetting(nullptr, OXTYPE_NONE);
        prototype.DeclareSetting(nullptr, OXTYPE_NONE);
        prototype.DeclareSetting("Render Options", OXTYPE_RENDEROPTIONS,
                                 "Use Camera Ratio,Clear ZBuffer,Clear Back Buffer,Clear Stencil,Clear Only Viewport");
        prototype.DeclareSetting("(CubeMap) Render Face by Face", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunTextureRender);
        prototype.SetBehaviorCallbackFct(TextureRenderCallback, AllCallbackMessages);
    });
}

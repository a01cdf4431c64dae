/*
 * Draws a ribbon behind a moving owner, using the ribbon's mesh as its memory: an advance copies
 * each pair of vertices one place towards the tail, then puts the first pair on two vertices of
 * the owner. SolidTrailCallback builds, shows, hides, collapses and destroys the ribbon as script
 * and scene change, while RunSolidTrail handles On and Off and paces the advances. Between calls
 * the locals hold the entity, the chosen vertex indices, the frame countdown and the active flag.
 * The ribbon's vertices are world coordinates and nothing here moves its entity, so pairs already
 * laid stay behind as the owner leaves.
 */
#include "SolidTrail.h"

#include "BlockAccess.h"
#include "CompanionObjects.h"
#include "DrawRecords.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "VisualsClasses.h"

using BuildingBlocksShared::OwnCompanion;
using BuildingBlocksShared::ReuseOrMakeCompanion;

namespace {

// Pins, inputs and locals are numbered in the order CreateSolidTrailPrototype declares them;
// inserting a declaration shifts the numbers after it.
enum TrailPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
enum TrailInputs { AttenuationInput = 0, LengthInput = 1, ColorInput = 2, FrameDelayInput = 3, TextureInput = 4 };
enum TrailLocals { EntityLocal = 0, FirstPointLocal = 1, SecondPointLocal = 2, DelayCountLocal = 3, ActiveLocal = 4 };
constexpr uint32_t BlendOne = 2;
constexpr int UnlitMesh = 0;
// The head pair comes from the owner, so 40 of the 41 pairs are shifted.
constexpr int ShiftedPairs = SolidTrailPairs - 1;

// FindTrail fills in both pointers or neither, so a trail with a mesh also has its entity.
struct Trail
{
    OX3dEntity* Entity = nullptr;
    OXMesh* Mesh = nullptr;
};

OX_ID HeldEntityId(const BlockAccess& block) { return block.Local<OX_ID>(EntityLocal, 0); }

// The trail the behaviour made, when its entity still carries its mesh.
Trail FindTrail(const BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    Trail trail;
    trail.Entity = OX3dEntity::Cast(OwnCompanion(behavior, HeldEntityId(block), OXCID_3DENTITY, SolidTrailEntityName));
    OXMesh* mesh = trail.Entity ? trail.Entity->GetCurrentMesh() : nullptr;
    trail.Mesh = mesh ? OXMesh::Cast(OwnCompanion(behavior, mesh->GetID(), OXCID_MESH, SolidTrailMeshName)) : nullptr;
    // An entity whose mesh is gone or was swapped for another counts as no trail, so the code
    // below never reshapes a mesh that isn't the block's.
    if (!trail.Mesh)
        trail.Entity = nullptr;
    return trail;
}

OX3dEntity* OwnerOf(const BlockAccess& block) { return OX3dEntity::Cast(block.Behavior().GetOwner()); }

NuVector WorldVertex(OX3dEntity& owner, OXMesh& mesh, int index)
{
    NuVector position;
    mesh.GetVertexPosition(index, &position);
    return NuMultiplyVector(owner.GetWorldMatrix(), position);
}

// The pair the locals hold while both indices fit the mesh; chosen again and
// kept otherwise.
VertexPair ChosenPair(BlockAccess& block, OXMesh& ownerMesh)
{
    // The fallback of -1 fails the range test, so locals that were never set lead to a new choice.
    // The search compares all the vertices with each other, which is why its answer is kept and
    // not found again at each advance. Callers make sure the mesh has at least one vertex, so even
    // the fallback pair 0 and 0 fits.
    VertexPair pair{ block.Local(FirstPointLocal, -1), block.Local(SecondPointLocal, -1) };
    const int count = ownerMesh.GetVertexCount();
    if (pair.First >= 0 && pair.First < count && pair.Second >= 0 && pair.Second < count)
        return pair;
    pair = FarthestVertices(ownerMesh);
    block.SetLocal(FirstPointLocal, pair.First);
    block.SetLocal(SecondPointLocal, pair.Second);
    return pair;
}

// The trail collapsed onto the owner's segment.
void ResetTrail(BlockAccess& block)
{
    const Trail trail = FindTrail(block);
    OX3dEntity* owner = OwnerOf(block);
    OXMesh* ownerMesh = owner ? owner->GetCurrentMesh() : nullptr;
    if (!trail.Mesh || !ownerMesh || ownerMesh->GetVertexCount() <= 0)
        return;
    const VertexPair pair = ChosenPair(block, *ownerMesh);
    const NuVector first = WorldVertex(*owner, *ownerMesh, pair.First);
    const NuVector second = WorldVertex(*owner, *ownerMesh, pair.Second);
    // With all pairs on one segment the ribbon has no area. It then grows from the owner's present
    // place and doesn't stretch from where the owner was before.
    for (int vertex = 0; vertex < SolidTrailVertices; vertex += 2) {
        trail.Mesh->SetVertexPosition(vertex, &first);
        trail.Mesh->SetVertexPosition(vertex + 1, &second);
    }
}

// Puts the first point on the even vertices and the second on the odd ones, an order that
// ResetTrail and AdvanceTrail share.
void LayOutMesh(OXMesh& mesh, const NuVector& first, const NuVector& second, uint32_t color)
{
    mesh.SetLitMode(UnlitMesh);
    mesh.SetTransparent(1);
    mesh.SetVertexCount(SolidTrailVertices);
    for (int vertex = 0; vertex < SolidTrailVertices; ++vertex) {
        const int pair = vertex / 2;
        mesh.SetVertexSpecularColor(vertex, 0);
        mesh.SetVertexColor(vertex, color);
        mesh.SetVertexPosition(vertex, vertex % 2 == 0 ? &first : &second);
        // Past the head, v changes every second pair: pairs 0 to 2 get 0, pairs 3 and 4 get 1,
        // pairs 5 and 6 get 0 again, so the texture runs back and forth along the ribbon.
        const float v = pair == 0 ? 0.0f : static_cast<float>(((pair - 1) >> 1) & 1);
        mesh.SetVertexTextureCoordinates(vertex, static_cast<float>(vertex % 2), v);
    }
    mesh.SetFaceCount(SolidTrailFaces);
    for (int pairFace = 0; pairFace < SolidTrailFaces / 2; ++pairFace) {
        // Two triangles join a pair to the next one. The first quad, j = 1, uses vertices 0, 2, 1
        // and 2, 3, 1; the last, j = 79, reaches vertex 81, the final one.
        const int j = 2 * pairFace + 1;
        mesh.SetFaceVertexIndex(2 * pairFace, j - 1, j + 1, j);
        mesh.SetFaceVertexIndex(2 * pairFace + 1, j + 1, j + 2, j);
    }
    mesh.BuildFaceNormals();
}

// Adding source to destination makes a darker vertex colour a fainter ribbon, and black shows
// nothing, so the fade needs no alpha. Depth isn't written, so the ribbon doesn't block what is
// drawn behind it later, and both sides are drawn because the strip can turn either way to the
// viewer.
void SetUpMaterial(OXMaterial& material)
{
    material.SetSourceBlend(BlendOne);
    material.SetDestBlend(BlendOne);
    material.EnableAlphaBlend(1);
    material.EnableZWrite(0);
    material.SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 0.1f));
    material.SetTwoSided(1);
}

// The trail objects the locals name when they are still the behaviour's,
// else new ones; nothing without an owner's mesh.
int BuildTrail(BlockAccess& block, OXScene* scene)
{
    OX3dEntity* owner = OwnerOf(block);
    if (!owner)
        return BlockAccess::TargetError;
    OXMesh* ownerMesh = owner->GetCurrentMesh();
    if (!ownerMesh || ownerMesh->GetVertexCount() <= 0)
        return 0;
    OXBehavior& behavior = block.Behavior();
    // A build picks the vertices anew, whatever the locals held.
    const VertexPair pair = FarthestVertices(*ownerMesh);
    const Trail held = FindTrail(block);
    auto* mesh = OXMesh::Cast(
        ReuseOrMakeCompanion(behavior, held.Mesh ? held.Mesh->GetID() : 0, OXCID_MESH, SolidTrailMeshName));
    if (!mesh)
        return 0;
    const NuColor color = block.Input(ColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    LayOutMesh(*mesh, WorldVertex(*owner, *ownerMesh, pair.First), WorldVertex(*owner, *ownerMesh, pair.Second),
               SolidTrailColor(color.r, color.g, color.b, 1.0f));
    OXMaterial* heldMaterial = held.Mesh ? held.Mesh->GetFaceMaterial(0) : nullptr;
    OXMaterial* material = AsMaterial(ReuseOrMakeCompanion(
        behavior, heldMaterial ? heldMaterial->GetID() : 0, OXCID_MATERIAL, SolidTrailMaterialName));
    if (material) {
        SetUpMaterial(*material);
        mesh->SetAllFacesMaterial(material);
    }
    // The id comes straight from the local, not from held.Entity, which FindTrail clears when the
    // mesh is missing. An entity that lost its mesh can thus still be offered for reuse and given
    // the new one.
    auto* entity =
        OX3dEntity::Cast(ReuseOrMakeCompanion(behavior, HeldEntityId(block), OXCID_3DENTITY, SolidTrailEntityName));
    if (!entity)
        return 0;
    entity->SetCurrentMesh(mesh, 1);
    behavior.SetLocalParameterObject(EntityLocal, entity);
    block.SetLocal(FirstPointLocal, pair.First);
    block.SetLocal(SecondPointLocal, pair.Second);
    if (scene)
        scene->AddObjectToScene(entity, 1);
    // A newly built trail is inactive until On arrives, also after a load.
    block.SetLocal(ActiveLocal, 0);
    return 0;
}

void ShowTrail(const Trail& trail, bool shown)
{
    if (trail.Entity)
        trail.Entity->Show(shown ? OX_SHOW : OX_HIDE);
}

void DestroyTrail(OXContext& context, const Trail& trail)
{
    if (trail.Mesh)
        context.DestroyObject(trail.Mesh);
    if (trail.Entity)
        context.DestroyObject(trail.Entity);
}

void LeaveEveryScene(OXSceneObject& object)
{
    // Removal shortens the list, so index 0 is asked for each time round. The null test keeps a
    // missing scene from making the loop endless.
    while (object.GetSceneInCount() > 0) {
        OXScene* scene = object.GetSceneIn(0);
        if (!scene)
            break;
        scene->RemoveObjectFromScene(&object, 1);
    }
}

int FollowNewScene(BlockAccess& block, const OXBehaviorContext& context)
{
    const Trail trail = FindTrail(block);
    if (!trail.Entity)
        return BlockAccess::TargetError;
    LeaveEveryScene(*trail.Entity);
    OXScene* scene = context.CurrentScene;
    if (!scene)
        return 0;
    if (block.Behavior().IsParentScriptActiveInScene(scene)) {
        scene->AddObjectToScene(trail.Entity, 1);
        // An active trail is collapsed as it enters the scene, so that it doesn't stretch from the
        // owner's place in the former one.
        if (block.BoolLocal(ActiveLocal, false)) {
            ShowTrail(trail, true);
            ResetTrail(block);
        }
    } else if (OX3dEntity* owner = OwnerOf(block); owner && owner->IsInScene(scene)) {
        scene->AddObjectToScene(trail.Entity, 1);
        ShowTrail(trail, true);
    }
    return 0;
}

int SolidTrailCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior || !context.Context)
        return 0;
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
        return BuildTrail(block, context.CurrentScene);
    case OXCB_DETACH:
        DestroyTrail(*context.Context, FindTrail(block));
        break;
    case OXCB_PAUSE:
        ShowTrail(FindTrail(block), false);
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        if (block.BoolLocal(ActiveLocal, false))
            ShowTrail(FindTrail(block), true);
        // The owner may have moved while the trail wasn't advancing, so the old pairs are given
        // up.
        ResetTrail(block);
        break;
    case OXCB_RESET:
        ResetTrail(block);
        break;
    case OXCB_NEWSCENE:
        return FollowNewScene(block, context);
    case OXCB_DEACTIVATESCRIPT:
        if (block.BoolLocal(ActiveLocal, false))
            ShowTrail(FindTrail(block), false);
        break;
    default:
        break;
    }
    return 0;
}

// Every pair takes the previous one's place, narrowed, coloured by its
// place in the trail; the head goes onto the owner's vertices.
void AdvanceTrail(BlockAccess& block, OXMesh& trail, OX3dEntity& owner, OXMesh& ownerMesh)
{
    const float attenuation = block.Input(AttenuationInput, 0.02f);
    // The length is a fraction of the shifted pairs: 0.9 gives 36 of 40.
    const float length = block.Input(LengthInput, 0.9f) * static_cast<float>(ShiftedPairs);
    const NuColor color = block.Input(ColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    if (OXMaterial* material = trail.GetFaceMaterial(0))
        material->SetTexture0(AsTexture(block.ObjectInput(TextureInput)));
    float factor = 0.0f;
    float counter = static_cast<float>(ShiftedPairs);
    // Runs from tail to head so that a pair is read before it is overwritten: e = 81 copies
    // vertices 78 and 79 to 80 and 81, and the last step, e = 3, copies 0 and 1 to 2 and 3. Going
    // the other way would spread the head over the whole ribbon.
    for (int e = SolidTrailVertices - 1; e >= 3; e -= 2) {
        NuVector a;
        NuVector b;
        trail.GetVertexPosition(e - 2, &a);
        trail.GetVertexPosition(e - 3, &b);
        // Both ends move inwards by this much, so a step keeps 1 - 2 * attenuation of the width.
        // With 0.02 that is 96 percent, and a pair that has moved 40 places is down to about a
        // fifth.
        const NuVector narrowing = (a - b) * attenuation;
        const NuVector first = b + narrowing;
        const NuVector second = a - narrowing;
        trail.SetVertexPosition(e - 1, &first);
        trail.SetVertexPosition(e, &second);
        const uint32_t shade = SolidTrailColor(color.r, color.g, color.b, factor);
        trail.SetVertexColor(e - 1, shade);
        trail.SetVertexColor(e, shade);
        // The counter equals the index of the pair being coloured, and the factor grows after the
        // colour is set. With a length of 36, pairs 40 to 35 stay black, pair 34 gets 1/36 and
        // pair 1 gets 34/36, just short of the head's full colour. A length of 0 never exceeds the
        // counter, so the division isn't reached.
        if (length > counter)
            factor += 1.0f / length;
        counter -= 1.0f;
    }
    trail.PositionsChanged();
    const VertexPair pair = ChosenPair(block, ownerMesh);
    const NuVector head0 = WorldVertex(owner, ownerMesh, pair.First);
    const NuVector head1 = WorldVertex(owner, ownerMesh, pair.Second);
    trail.SetVertexPosition(0, &head0);
    trail.SetVertexPosition(1, &head1);
    const uint32_t head = PackColorARGB(color.r, color.g, color.b, 1.0f);
    trail.SetVertexColor(0, head);
    trail.SetVertexColor(1, head);
}

int RunSolidTrail(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    Trail trail = FindTrail(block);
    // A result of 0 doesn't promise a trail, since BuildTrail also returns it when the owner has
    // no mesh or an object can't be made. The trail is therefore looked up again and its mesh
    // tested before it is advanced.
    if (!trail.Mesh && BuildTrail(block, context.CurrentScene) == 0)
        trail = FindTrail(block);
    // Off comes first and ends the run, so it wins over On in the same frame.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        ShowTrail(trail, false);
        block.SetLocal(ActiveLocal, 0);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        // Collapsed before it is shown, so the ribbon left from an earlier run doesn't appear.
        ResetTrail(block);
        block.Fire(ExitOnOutput);
        ShowTrail(trail, true);
        block.SetLocal(ActiveLocal, 1);
    }
    // A saved count below 0 would never come down to 0: it counts as 0.
    const int waiting = block.Local(DelayCountLocal, 0);
    if (waiting > 0) {
        block.SetLocal(DelayCountLocal, waiting - 1);
        return BlockAccess::ActivateNextFrame;
    }
    const int delay = block.Input(FrameDelayInput, 1);
    // This frame advances the trail and the stored count is the number of frames to skip: a delay
    // of 3 stores 2, so every third frame advances, while 0 and 1 both store 0 and advance each
    // frame.
    block.SetLocal(DelayCountLocal, (delay == 0 ? 1 : delay) - 1);
    OX3dEntity* owner = OwnerOf(block);
    OXMesh* ownerMesh = owner ? owner->GetCurrentMesh() : nullptr;
    // AdvanceTrail uses fixed vertex numbers up to 81, so a ribbon mesh of another size is left
    // alone.
    if (trail.Mesh && ownerMesh && ownerMesh->GetVertexCount() > 0 && trail.Mesh->GetVertexCount() == SolidTrailVertices)
        AdvanceTrail(block, *trail.Mesh, *owner, *ownerMesh);
    return BlockAccess::ActivateNextFrame;
}

} // namespace

// Tries each vertex against the later ones, so the cost grows with the square of the count: 1000
// vertices take about half a million comparisons. Squared lengths order the same way as lengths
// and save the root. The comparison is strict, so the first of several equal pairs stays, and a
// vertex measured against itself, at distance 0, is never chosen.
VertexPair FarthestVertices(OXMesh& mesh)
{
    VertexPair best;
    const int count = mesh.GetVertexCount();
    uint32_t stride = 0;
    const auto* positions = static_cast<const unsigned char*>(mesh.GetPositionsPtr(&stride));
    if (!positions || count < 2)
        return best;
    const auto at = [&](int index) { return LoadVector(positions + static_cast<size_t>(stride) * index); };
    float farthest = 0.0f;
    for (int first = 0; first < count - 1; ++first) {
        const NuVector a = at(first);
        for (int second = first; second < count; ++second) {
            const float distance = (at(second) - a).SquareMagnitude();
            if (distance > farthest) {
                farthest = distance;
                best = { first, second };
            }
        }
    }
    return best;
}

// The factor darkens the colour and leaves alpha full; at factor 0 the result is opaque black,
// which adds nothing to the picture. The shifts rely on each converted channel fitting in one
// byte.
uint32_t SolidTrailColor(float red, float green, float blue, float factor)
{
    return 0xFF000000u | NuColorChannelToByte(red * factor) << 16 | NuColorChannelToByte(green * factor) << 8 |
           NuColorChannelToByte(blue * factor);
}

OXERROR CreateSolidTrailPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Solid Trail", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("ExitOn");
        prototype.DeclareOutput("ExitOff");
        prototype.DeclareInParameter("Width attenuation", OXTYPE_PERCENTAGE, "2");
        prototype.DeclareInParameter("Length", OXTYPE_PERCENTAGE, "90");
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,0,0,0");
        prototype.DeclareInParameter("Frame delay", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareLocalParameter("Object id", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("First point index", OXTYPE_INT);
        prototype.DeclareLocalParameter("Second point index", OXTYPE_INT);
        prototype.DeclareLocalParameter("Framedelay count", OXTYPE_INT);
        prototype.DeclareLocalParameter("Active", OXTYPE_BOOL);
        prototype.SetFunction(RunSolidTrail);
        prototype.SetBehaviorCallbackFct(SolidTrailCallback, AllCallbackMessages);
    });
}

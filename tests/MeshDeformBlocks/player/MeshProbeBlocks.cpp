// A building-block library of one block for the player's run of the
// mesh-modification composition: "Mesh Probe" stays active every frame,
// moves what its mode moves and writes what it sees to the console, where
// the player logs it.
#include <cmath>
#include <map>
#include <string>

#include "MeshProbeBlocks.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTimeManager.h"

namespace {

// Has static lifetime because OXGetPluginInfo hands out its address.
OXPluginInfo info;

// What one probe block remembers from frame to frame. Its address is given to render callbacks, so
// an entry must stay in place for as long as those callbacks can run.
struct ProbeState
{
    int Frame = 0;
    bool Started = false;
    // Name of the mesh last drawn since the previous report; "none" means that no draw was seen.
    std::string Drawn = "none";
    // Alpha and the two blend modes are read from the material at the start and serve as the
    // reference for Restored().
    float Alpha = 0.0f;
    int SourceBlend = 0;
    int DestBlend = 0;
    OXContext* Context = nullptr;
    OX3dEntity* Subject = nullptr;
    OX3dEntity* Other = nullptr;
    OX3dEntity* Third = nullptr;
};

// A std::map does not move its entries when others are added, so the pointers that Start() gives
// to callbacks stay valid. A container that relocates its elements would break them.
std::map<OXBehavior*, ProbeState>& States()
{
    static std::map<OXBehavior*, ProbeState> states;
    return states;
}

// The result can be null, so callers test Subject, Other and Third before using them.
OX3dEntity* EntityInput(OXBehavior* block, int index)
{
    return OX3dEntity::Cast(block->GetInputParameterObject(index));
}

// Called before a mesh renders. A later draw in the same frame overwrites the name, so the last
// one is reported.
void RecordDraw(OXRenderContext*, OX3dEntity*, OXMesh* mesh, void* argument)
{
    static_cast<ProbeState*>(argument)->Drawn = mesh->GetName() ? mesh->GetName() : "?";
}

// Checks every mesh of the subject, not only the current one, against values taken from the mesh
// that was current at the start. All of them must therefore begin with the same alpha and blend
// modes.
bool Restored(ProbeState& state)
{
    if (!state.Subject->GetCurrentMesh())
        return false;
    for (int index = 0; index < state.Subject->GetMeshCount(); ++index) {
        OXMesh* mesh = state.Subject->GetMesh(index);
        OXMaterial* material = mesh ? mesh->GetMaterial(0) : nullptr;
        if (!material || material->GetDiffuse().a != state.Alpha || material->GetSourceBlend() != state.SourceBlend ||
            material->GetDestBlend() != state.DestBlend)
            return false;
        // The top byte of a vertex colour is its alpha: 0x80FFFFFF gives 0x80 and fails, as only
        // fully opaque vertices pass.
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex)
            if ((mesh->GetVertexColor(vertex) >> 24) != 0xFF)
                return false;
    }
    return true;
}

// How many joint vertices sit on a vertex of either joined object.
void CheckJoint(OXRenderContext*, OXRenderObject*, void* argument)
{
    auto* state = static_cast<ProbeState*>(argument);
    OXMesh* joint = state->Subject->GetCurrentMesh();
    if (!joint)
        return;
    int sitting = 0;
    for (int vertex = 0; vertex < joint->GetVertexCount(); ++vertex) {
        NuVector local;
        NuVector world;
        joint->GetVertexPosition(vertex, &local);
        // Both sides are compared in world space, because the joint and the joined objects each
        // have their own transform.
        state->Subject->Transform(&world, &local);
        bool on = false;
        for (OX3dEntity* joined : { state->Other, state->Third }) {
            OXMesh* mesh = joined ? joined->GetCurrentMesh() : nullptr;
            // The search stops at the first match, so a joint vertex counts once even if it
            // touches both objects. Without a mesh the loop does not run at all.
            for (int other = 0; mesh && other < mesh->GetVertexCount() && !on; ++other) {
                NuVector partner;
                mesh->GetVertexPosition(other, &local);
                joined->Transform(&partner, &local);
                on = (partner - world).Magnitude() < 1e-4f;
            }
        }
        sitting += on ? 1 : 0;
    }
    state->Context->OutputToConsoleEx("joint frame %d: on %d of %d", state->Frame, sitting, joint->GetVertexCount());
}

void Start(OXBehavior* block, ProbeState& state, int mode, const OXBehaviorContext& context)
{
    // Set before the subject is tested, so a block without one is not set up again each frame. The
    // entity inputs are read only here, and later changes to them have no effect.
    state.Started = true;
    state.Context = context.Context;
    state.Subject = EntityInput(block, 1);
    state.Other = EntityInput(block, 2);
    state.Third = EntityInput(block, 3);
    if (!state.Subject)
        return;
    if (mode == ProbeLevelOfDetail) {
        for (int index = 0; index < state.Subject->GetMeshCount(); ++index)
            if (OXMesh* mesh = state.Subject->GetMesh(index))
                mesh->AddPreRenderCallback(RecordDraw, &state);
        // The reference comes from the current mesh on the first run. Without a mesh or material
        // the defaults stay, and Restored() compares with those.
        OXMesh* mesh = state.Subject->GetCurrentMesh();
        if (OXMaterial* material = mesh ? mesh->GetMaterial(0) : nullptr) {
            state.Alpha = material->GetDiffuse().a;
            state.SourceBlend = material->GetSourceBlend();
            state.DestBlend = material->GetDestBlend();
        }
    } else if (mode == ProbeJoint) {
        // The check runs after the subject has rendered, so it sees the joint as it was drawn in
        // that frame.
        state.Subject->AddPostRenderCallback(CheckJoint, &state, 0);
    } else if (mode == ProbeWatch) {
        // Frames of 16 ms at least, however fast the headless player runs.
        if (OXTimeManager* time = context.Context->GetTimeManager())
            time->SetMinimumDeltaTime(16.0f);
    }
}

int RunMeshProbe(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    int mode = 0;
    block->GetInputParameterValue(0, &mode);
    // The first run of a block creates its entry here with default values, and later runs find the
    // same one.
    ProbeState& state = States()[block];
    if (!state.Started)
        Start(block, state, mode, context);
    // The input is switched off on each run, and the OXBR_ACTIVATENEXTFRAME result is what brings
    // the block back in the next frame, even without a subject.
    block->ActivateInput(0, 0);
    block->ActivateOutput(0, 1);
    if (!state.Subject)
        return OXBR_ACTIVATENEXTFRAME;
    ++state.Frame;
    switch (mode) {
    case ProbeLevelOfDetail: {
        NuVector position;
        state.Subject->GetPosition(&position);
        // Reports before it moves, so the mesh name and the distance belong to the same frame.
        // Frame 1 moves the subject to 4 + 6 * 1 = 10, which frame 2 prints.
        context.Context->OutputToConsoleEx("lod frame %d: drew %s at %.0f restored %s", state.Frame,
                                           state.Drawn.c_str(), position.z, Restored(state) ? "yes" : "no");
        state.Drawn = "none";
        state.Subject->SetPosition(0.0f, 0.0f, 4.0f + 6.0f * static_cast<float>(state.Frame));
        break;
    }
    case ProbePulse: {
        OXMesh* mesh = state.Subject->GetCurrentMesh();
        // A missing mesh counts as not finite. Once a coordinate fails, the result stays false for
        // the rest of the vertices.
        bool finite = mesh != nullptr;
        for (int vertex = 0; mesh && vertex < mesh->GetVertexCount(); ++vertex) {
            NuVector position;
            mesh->GetVertexPosition(vertex, &position);
            finite = finite && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
        }
        context.Context->OutputToConsoleEx("%s frame %d: finite %s", state.Subject->GetName(), state.Frame,
                                           finite ? "yes" : "no");
        break;
    }
    // Only moves the joined objects. CheckJoint() writes the console line after rendering and
    // shows whether the joint followed.
    case ProbeJoint:
        if (state.Other)
            state.Other->Translate(0.05f, 0.0f, 0.0f);
        if (state.Third)
            state.Third->Translate(0.0f, 0.05f, 0.02f);
        break;
    case ProbeWatch: {
        OXMesh* mesh = state.Subject->GetCurrentMesh();
        context.Context->OutputToConsoleEx("box frame %d: shown %d faces %d", state.Frame,
                                           state.Subject->IsVisible() ? 1 : 0, mesh ? mesh->GetFaceCount() : 0);
        break;
    }
    default:
        break;
    }
    return OXBR_ACTIVATENEXTFRAME;
}

OXERROR CreateMeshProbe(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Mesh Probe");
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    // The order of the input parameters fixes their indices: RunMeshProbe() reads the mode at 0,
    // and Start() reads the entities at 1, 2 and 3.
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    prototype->DeclareInParameter("Mode", OXTYPE_INT, "0");
    prototype->DeclareInParameter("Subject", OXTYPE_3DENTITY);
    prototype->DeclareInParameter("Other", OXTYPE_3DENTITY);
    prototype->DeclareInParameter("Third", OXTYPE_3DENTITY);
    prototype->SetFunction(RunMeshProbe);
    *result = prototype;
    return OX_OK;
}

} // namespace

// C linkage and default visibility keep this name unmangled and exported, so the host can find it.
// The count of 1 matches the single index that OXGetPluginInfo accepts.
extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    if (index != 0)
        return nullptr;
    info.Guid = MeshProbeBlocksGuid;
    info.Description = "Mesh Probe Blocks";
    info.Type = OX_PLUGIN_BUILDINGBLOCKS;
    info.Version = 1;
    return &info;
}

// Registers only the declaration. The prototype is built later, through the creation function
// stored in it.
extern "C" __attribute__((visibility("default"))) void RegisterBehaviorDeclarations(
    XArray<OXObjectDeclaration*>* declarations)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration("Mesh Probe");
    declaration->SetGuid(MeshProbeGuid);
    declaration->SetVersion(0x10000);
    declaration->SetCompatibleClassId(OXCID_BEOBJECT);
    declaration->SetCategory("Tests/Meshes");
    declaration->SetCreationFunction(CreateMeshProbe);
    OXStoreDeclaration(declarations, declaration);
}

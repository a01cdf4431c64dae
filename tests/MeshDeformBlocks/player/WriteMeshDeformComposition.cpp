// Writes the composition the player plays to show the mesh-modification
// blocks at work: a level-of-detail object of three meshes with an alpha
// fade moving away from the camera, a tube bent and twisted every frame, a
// morphing mesh, an exploding box and a skin joint between two moving
// objects, each watched by a "Mesh Probe" of the test library.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "LODOptions.h"
#include "MeshProbeBlocks.h"
#include "MeshShapes.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "GraphBuilder.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "OXUtilities.h"
#include "ROXClassRegistration.h"

namespace {

constexpr float Pi = 3.14159265f;
constexpr OXGUID BendGuid(0x7C9A7008, 0x6B0F1D1F);
constexpr OXGUID TwistGuid(0x75B066AF, 0x70371B90);
constexpr OXGUID MeshMorpherGuid(0xFF0D010A, 0x001D010A);
constexpr OXGUID ExplodeGuid(0x002D010A, 0x003D010A);
constexpr OXGUID SkinJoinGuid(0x38677C72, 0x4F4715CB);

// Collects what goes into the composition. Meshes, objects, camera and material pass through Keep,
// which lists them for Save and adds them to the level. Scripts are made and edited through
// short-lived GraphBuilders, and each of these ends in Absorb, which gathers its faults. Save
// comes last, since it writes only what the list holds by then.
class CompositionBuilder
{
public:
    explicit CompositionBuilder(OXContext* context) : m_Context(context)
    {
        // m_Level is still null while Keep runs here, so the level enters the saved list first and
        // is not added to itself.
        m_Level = OXLevel::Cast(Keep(m_Context->CreateObject(OXCID_LEVEL, "Mesh Level")));
        // WriteComposition uses the level scene without a check, so one must exist from here on.
        if (!m_Level->GetLevelScene())
            m_Level->CreateLevelScene();
    }

    OXObject* Keep(OXObject* object)
    {
        // A null object is handed back untouched and neither listed nor added to the level.
        if (object) {
            m_Saved.InsertRear(object);
            if (m_Level && object != m_Level)
                m_Level->AddObject(object);
        }
        return object;
    }

    OXMesh* Cylinder(const char* name, int rings, int segments, float radius, float length)
    {
        return OXMesh::Cast(Keep(meshshapes::Cylinder(m_Context, name, rings, segments, radius, length)));
    }

    OXMesh* Points(const char* name, std::initializer_list<NuVector> points)
    {
        // The mesh is kept before its normals are built; that is fine because the list holds the
        // object itself, which is written only in Save.
        OXMesh* mesh = OXMesh::Cast(Keep(meshshapes::Points(m_Context, name, points)));
        if (mesh)
            mesh->BuildNormals();
        return mesh;
    }

    OX3dEntity* Object(const char* name, OXMesh* mesh, const NuVector& position)
    {
        OX3dEntity* object = OX3dEntity::Cast(Keep(m_Context->CreateObject(OXCID_3DOBJECT, name)));
        object->SetPosition(&position);
        // Without a mesh the object is still made, placed and kept.
        if (mesh)
            object->SetCurrentMesh(mesh, 1);
        return object;
    }

    // Given an owner and a name, the GraphBuilder makes a new script; the other methods pass an
    // existing script to extend it. Absorb returns the script, which outlives the temporary
    // builder.
    OXBehavior* Script(OX3dEntity* owner, const char* name) { return Absorb(compose::GraphBuilder(m_Context, owner, name)); }

    OXBehavior* Block(OXBehavior* script, OXGUID guid)
    {
        compose::GraphBuilder graph(m_Context, script);
        OXBehavior* block = graph.Block(guid);
        Absorb(graph);
        return block;
    }

    // T is deduced from the argument, so the literal picks the type handed to the graph: 200 goes
    // in as an int, 2.0f as a float. Write the literal in the type the block's input expects.
    template <class T>
    void Input(OXBehavior* script, OXBehavior* block, int index, const T& value)
    {
        compose::GraphBuilder graph(m_Context, script);
        graph.Value(block, index, value);
        Absorb(graph);
    }
    void ObjectInput(OXBehavior* script, OXBehavior* block, int index, OXObject* object)
    {
        // Objects are passed by id, with 0 standing for none, as for a probe without a second or
        // third object.
        const OX_ID id = object ? object->GetID() : 0;
        Input(script, block, index, id);
    }

    // The delay counts frames: 0 passes the activation on within the same frame, 1 in the next.
    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to, int delay)
    {
        compose::GraphBuilder graph(m_Context, script);
        graph.Link(from, to, static_cast<int16_t>(delay));
        Absorb(graph);
    }

    // What could not be made, told once the composition is saved.
    OXBehavior* Absorb(const compose::GraphBuilder& graph)
    {
        for (const std::string& fault : graph.Faults())
            std::printf("not made: %s\n", fault.c_str());
        // One incomplete graph keeps this false for good, whatever later graphs report.
        m_Complete = m_Complete && graph.IsComplete();
        return graph.Graph();
    }
    bool IsComplete() const { return m_Complete; }

    // A probe of the mode on the subject, started with its script.
    OXBehavior* Probe(OXBehavior* script, int mode, OX3dEntity* subject, OX3dEntity* other = nullptr,
                      OX3dEntity* third = nullptr)
    {
        // Mode is an int here, so a MeshProbeMode converts before Input deduces its type. All four
        // inputs are written each time, the absent objects as id 0.
        OXBehavior* probe = Block(script, MeshProbeGuid);
        Input(script, probe, 0, mode);
        ObjectInput(script, probe, 1, subject);
        ObjectInput(script, probe, 2, other);
        ObjectInput(script, probe, 3, third);
        Link(script, script->GetInput(0), probe->GetInput(0), 0);
        return probe;
    }

    // Returns the exit code: 0 only if the file was written and no graph was incomplete. An
    // incomplete composition is still written, but gives 1.
    int Save(const char* path)
    {
        OXFile* file = m_Context->CreateOXFile();
        // With no file object the error is set by hand, which skips the saving below and still
        // reaches the message.
        OXERROR written = file ? file->StartSave(path, 0xFFFFFFFF) : OXERR_OUTOFMEMORY;
        if (written == OX_OK) {
            file->SaveObjects(&m_Saved, 0xFFFFFFFF);
            // The result of closing the file replaces that of opening it, so a failure at the end
            // is reported too.
            written = file->EndSave();
        }
        delete file;
        std::printf("saved %d objects to %s: %d\n", m_Saved.GetCount(), path, written);
        return written == OX_OK && m_Complete ? 0 : 1;
    }

    OXContext* m_Context;
    // Must start as null: Keep relies on it while the constructor makes the level.
    OXLevel* m_Level = nullptr;
    OXObjectArray m_Saved;
    bool m_Complete = true;
};

int WriteComposition(OXContext* context, const char* path)
{
    CompositionBuilder build(context);
    OXScene* scene = build.m_Level->GetLevelScene();
    auto* camera = OXCamera::Cast(build.Keep(context->CreateObject(OXCID_CAMERA, "Camera")));
    // The view is as wide as it is deep.
    camera->SetFov(2.0f * std::atan(0.5f));
    camera->SetNearClip(0.1f);
    camera->SetFarClip(1000.0f);
    scene->SetStartingCamera(camera);

    // Level of detail: 32, 16 and 8 faces in the same box, prelit, fading.
    auto* material = dynamic_cast<OXMaterial*>(build.Keep(context->CreateObject(OXCID_MATERIAL, "Lod Material")));
    material->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 0.8f));
    material->SetSourceBlend(2);
    material->SetDestBlend(1);
    std::vector<OXMesh*> levels;
    // The first entry spells out std::pair to fix the element type; the bare braces after it
    // convert to that type. Two rings make one band with two faces per segment, so 16 segments
    // give 32 faces, 8 give 16 and 4 give 8.
    for (const auto& [name, segments] : { std::pair{ "Lod32", 16 }, { "Lod16", 8 }, { "Lod8", 4 } }) {
        OXMesh* mesh = build.Cylinder(name, 2, segments, 1.0f, 4.0f);
        for (int face = 0; face < mesh->GetFaceCount(); ++face)
            mesh->SetFaceMaterial(face, material);
        mesh->SetLitMode(0);
        // A prelit mesh shows its vertex colours, so every vertex gets one: opaque mid grey.
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex)
            mesh->SetVertexColor(vertex, 0xFF808080u);
        levels.push_back(mesh);
    }
    // The meshes go on from finest to coarsest, with the 32-face one current at the start.
    OX3dEntity* lod = build.Object("Lod", levels[0], NuVector(0, 0, 4));
    lod->AddMesh(levels[1]);
    lod->AddMesh(levels[2]);
    OXAttributeManager* attributes = context->GetAttributeManager();
    const int attribute = attributes->GetAttributeTypeByName("LOD Object");
    // The attribute type is found by name; if no loaded library registered it, the function stops
    // here and nothing is saved.
    if (attribute < 0)
        return 1;
    // The attribute has to be set first, since its parameter on this object is what the next line
    // writes into.
    lod->SetAttribute(attribute, 0);
    auto* options = static_cast<LODOptions*>(lod->GetAttributeParameter(attribute)->GetWriteDataPtr());
    // Or-ing the flag in leaves the other options as the attribute set them up.
    options->Flags |= LOD_ALPHA;
    build.Probe(build.Script(lod, "Lod Script"), ProbeLevelOfDetail, lod);

    // A tube bent and twisted every frame from its initial vertices.
    OXMesh* tubeMesh = build.Cylinder("Tube Mesh", 6, 8, 0.5f, 4.0f);
    OX3dEntity* tube = build.Object("Tube", tubeMesh, NuVector(-5, 0, 30));
    // The state is taken from the mesh itself, while its vertices are still straight, and stored
    // in the level scene as the shape to start from.
    scene->SetObjectInitialValue(tubeMesh, OXSaveObjectState(tubeMesh, 0xFFFFFFFF));
    OXBehavior* tubeScript = build.Script(tube, "Tube Script");
    OXBehavior* pulse = build.Probe(tubeScript, ProbePulse, tube);
    OXBehavior* bend = build.Block(tubeScript, BendGuid);
    OXBehavior* twist = build.Block(tubeScript, TwistGuid);
    build.Input(tubeScript, bend, 0, Pi / 3);
    build.Input(tubeScript, twist, 0, Pi / 4);
    build.Input(tubeScript, twist, 2, NuVector(0, 0, 1));
    build.Input(tubeScript, twist, 3, 0);
    // Probe, bend and twist are chained without delay, so both deformations run in the same frame,
    // the twist after the bend.
    build.Link(tubeScript, pulse->GetOutput(0), bend->GetInput(0), 0);
    build.Link(tubeScript, bend->GetOutput(0), twist->GetInput(0), 0);

    // A morph half way between two tubes.
    OXMesh* from = build.Cylinder("Morph Start", 3, 6, 1.0f, 2.0f);
    OXMesh* to = build.Cylinder("Morph End", 3, 6, 2.0f, 3.0f);
    OX3dEntity* morph = build.Object("Morph", build.Cylinder("Morph Own", 2, 3, 1.0f, 1.0f), NuVector(5, 0, 30));
    OXBehavior* morphScript = build.Script(morph, "Morph Script");
    OXBehavior* morphPulse = build.Probe(morphScript, ProbePulse, morph);
    OXBehavior* morpher = build.Block(morphScript, MeshMorpherGuid);
    build.ObjectInput(morphScript, morpher, 0, from);
    build.ObjectInput(morphScript, morpher, 1, to);
    build.Input(morphScript, morpher, 2, 0.5f);
    build.Link(morphScript, morphPulse->GetOutput(0), morpher->GetInput(0), 0);
    // Called by hand after the inputs are set, so that the callback finds both meshes in place.
    morpher->CallCallbackFunction(OXCB_ATTACH);

    // A box bursting over 200 ms, looping frame after frame.
    OX3dEntity* box = build.Object("Box", build.Cylinder("Box Mesh", 2, 4, 1.0f, 1.0f), NuVector(0, 5, 30));
    OXBehavior* boxScript = build.Script(box, "Box Script");
    OXBehavior* explode = build.Block(boxScript, ExplodeGuid);
    // The watching probe makes frames last at least 16 ms, so 200 ms pass within 13 frames.
    build.Input(boxScript, explode, 0, 200);
    OXParameterIn* curveInput = explode->GetInputParameter(1);
    // The local takes its type from the input it feeds, so the two match. No value is written,
    // which leaves the curve as its type creates it.
    OXParameterLocal* curve = boxScript->CreateLocalParameter("Explosion Curve", curveInput->GetGUID());
    curveInput->SetDirectSource(curve);
    build.Input(boxScript, explode, 2, 2.0f);
    build.Input(boxScript, explode, 3, NuVector(0, 0.1f, 0));
    build.Input(boxScript, explode, 4, 1);
    build.Input(boxScript, explode, 5, 0);
    build.Link(boxScript, boxScript->GetInput(0), explode->GetInput(0), 0);
    // The one-frame delay spreads the loop over frames; with 0 it would go round within a single
    // frame.
    build.Link(boxScript, explode->GetOutput(1), explode->GetInput(1), 1);
    // The watch has a script of its own on the box, apart from the one that explodes it.
    build.Probe(build.Script(box, "Box Watch"), ProbeWatch, box);

    // A joint whose first three vertices lie on the two arms' vertices.
    OX3dEntity* upper = build.Object("Upper", build.Points("Upper Mesh", { NuVector(0, 0, 0), NuVector(0.5f, 0, 0),
                                                                           NuVector(0, 1, 0) }),
                                     NuVector(-1, -5, 30));
    OX3dEntity* fore = build.Object("Fore", build.Points("Fore Mesh", { NuVector(0, 0, 0), NuVector(0, 1, 0),
                                                                        NuVector(0.5f, 0, 0) }),
                                    NuVector(1, -5, 30));
    // Positions add up without rotation: vertex 0 lies at (-1, -5, 30), on Upper's first vertex;
    // vertex 1 at (-0.5, -5, 30), on its second; vertex 2 at (1, -5, 30), on Fore's first. Vertex
    // 3, at (0, -2, 30), is more than 2 units from either arm. Moving an object or a point here
    // breaks these matches.
    OX3dEntity* joint = build.Object("Joint", build.Points("Joint Mesh", { NuVector(-1, 0, 0), NuVector(-0.5f, 0, 0),
                                                                           NuVector(1, 0, 0), NuVector(0, 3, 0) }),
                                     NuVector(0, -5, 30));
    OXBehavior* jointScript = build.Script(joint, "Joint Script");
    OXBehavior* skin = build.Block(jointScript, SkinJoinGuid);
    build.Input(jointScript, skin, 0, 0.2f);
    build.ObjectInput(jointScript, skin, 1, upper);
    build.ObjectInput(jointScript, skin, 2, fore);
    build.Link(jointScript, jointScript->GetInput(0), skin->GetInput(0), 0);
    // Sent once the arms are set and all three objects stand in their places, so the callback sees
    // the finished arrangement.
    skin->CallCallbackFunction(OXCB_EDITED);
    build.Probe(jointScript, ProbeJoint, joint, upper, fore);
    return build.Save(path);
}

} // namespace

// Exits with 2 for missing arguments, 1 if the context or the composition fails, and 0 otherwise.
int main(int argumentCount, char** arguments)
{
    if (argumentCount < 3) {
        std::printf("usage: WriteMeshDeformComposition <composition> <folder of the block libraries>\n");
        return 2;
    }
    OXStartUp();
    RegisterRenderEngineClasses();
    // The libraries are loaded before the context is made, as WriteComposition needs their blocks
    // and the "LOD Object" attribute.
    OXGetPluginManager()->ParsePlugins(arguments[2]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    // The result is held so that the context is closed on failure too; the builder is gone by
    // then, being local to WriteComposition.
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}

// Ten small blocks that edit meshes and the meshes of a 3D object: each
// switches its pins, takes its target and forwards a few values to one mesh
// or entity operation.
#include "MeshAccess.h"
#include "MeshPrototype.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXPatchMesh.h"
#include "OXSceneParameterTypes.h"

namespace {

// Pins first, then the target of the block's class; TargetError without it.
template <class Target, class Action>
int Edit(const OXBehaviorContext& context, Target* (*take)(const BlockAccess&), Action&& action)
{
    // The pins are switched even when the target turns out to be missing, so the flow goes on
    // while the return value reports the error.
    BlockAccess block(context);
    block.Switch();
    Target* target = take(block);
    if (!target)
        return BlockAccess::TargetError;
    action(block, *target);
    return BlockAccess::Done;
}

template <class Action>
int EditEntity(const OXBehaviorContext& context, Action&& action)
{
    // Deducing Target does not consider a lambda's conversion to a function pointer, so the unary
    // plus makes that conversion first.
    return Edit(
        context, +[](const BlockAccess& block) { return block.Target(); }, action);
}

template <class Action>
int EditMesh(const OXBehaviorContext& context, Action&& action)
{
    return Edit(context, &TargetMesh, action);
}

// When the cast yields no mesh the entity is left unchanged, and the block still returns Done.
int AddMesh(const OXBehaviorContext& context)
{
    return EditEntity(context, [](BlockAccess& block, OX3dEntity& target) {
        if (OXMesh* mesh = OXMesh::Cast(block.ObjectInput(0)))
            target.AddMesh(mesh);
    });
}

int RemoveMesh(const OXBehaviorContext& context)
{
    return EditEntity(context, [](BlockAccess& block, OX3dEntity& target) {
        if (OXMesh* mesh = OXMesh::Cast(block.ObjectInput(0)))
            target.RemoveMesh(mesh);
    });
}

// Unlike AddMesh and RemoveMesh, this hands a null mesh on to the entity instead of skipping the
// call. Input 1 is forwarded as the add-if-missing flag and falls back to 1.
int SelectMesh(const OXBehaviorContext& context)
{
    return EditEntity(context, [](BlockAccess& block, OX3dEntity& target) {
        target.SetCurrentMesh(OXMesh::Cast(block.ObjectInput(0)), block.Input<int>(1, 1));
    });
}

int ChangeReferential(const OXBehaviorContext& context)
{
    return EditEntity(context, [](BlockAccess& block, OX3dEntity& target) {
        target.SetReferential(OX3dEntity::Cast(block.ObjectInput(0)));
    });
}

int InvertWinding(const OXBehaviorContext& context)
{
    return EditMesh(context, [](BlockAccess&, OXMesh& mesh) { mesh.ReverseFaceWinding(); });
}

// Material and corner indices are separate edits, each attempted only if its input can be read.
// The material comes first and stays set even when the indices are then refused.
int SetFaceProperties(const OXBehaviorContext& context)
{
    return EditMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        const int face = block.Input<int>(0, 0);
        OX_ID material = 0;
        // The id read here only shows that the input has a value. The object is fetched
        // separately, and one that is not a material becomes null in the cast.
        if (block.ReadInput(1, &material, sizeof(material)))
            mesh.SetFaceMaterial(face, dynamic_cast<OXMaterial*>(block.ObjectInput(1)));
        NuVector indices;
        if (!block.ReadInput(2, &indices, sizeof(indices)))
            return;
        const int corners[3] = { static_cast<int>(indices.x), static_cast<int>(indices.y),
                                 static_cast<int>(indices.z) };
        const double vertices = mesh.GetVertexCount();
        // Indices arrive as floats and are truncated toward zero, so a value above -1 gives at
        // least 0. With 8 vertices, 7.9 means 7 and 8.0 is refused. The negated comparisons refuse
        // NaN as well. One bad corner leaves all three corners of the face untouched.
        for (float corner : { indices.x, indices.y, indices.z })
            if (!(corner > -1.0f) || !(static_cast<double>(corner) < vertices))
                return;
        mesh.SetFaceVertexIndex(face, corners[0], corners[1], corners[2]);
        mesh.EditableVerticesMoved(0, 1);
    });
}

// The fallback of 100 repeats the default that the prototype declares.
int SetFaceCount(const OXBehaviorContext& context)
{
    return EditMesh(context, [](BlockAccess& block, OXMesh& mesh) { mesh.SetFaceCount(block.Input<int>(0, 100)); });
}

// Edits one vertex property by property; an input that cannot be read leaves its property as it
// was. GetLitMode picks one of two groups: zero takes the diffuse and specular colors, any other
// value the normal, and the other group's inputs are ignored.
int SetVertexProperties(const OXBehaviorContext& context)
{
    return EditMesh(context, [](BlockAccess& block, OXMesh& mesh) {
        const int vertex = block.Input<int>(0, 0);
        NuVector vector;
        if (block.ReadInput(1, &vector, sizeof(vector)))
            mesh.SetVertexPosition(vertex, &vector);
        if (!mesh.GetLitMode()) {
            NuColor color;
            if (block.ReadInput(3, &color, sizeof(color)))
                mesh.SetVertexColor(vertex, color.ToARGB());
            if (block.ReadInput(4, &color, sizeof(color)))
                mesh.SetVertexSpecularColor(vertex, color.ToARGB());
        } else if (block.ReadInput(2, &vector, sizeof(vector))) {
            mesh.SetVertexNormal(vertex, &vector);
        }
        Nu2DVector uv;
        // A step added after this return would be skipped whenever the UV cannot be read, so
        // further properties belong above it.
        if (!block.ReadInput(5, &uv, sizeof(uv)))
            return;
        mesh.SetVertexTextureCoordinates(vertex, uv.x, uv.y, block.Input<int>(6, -1));
        mesh.UVsChanged();
    });
}

int SetVertexCount(const OXBehaviorContext& context)
{
    return EditMesh(context, [](BlockAccess& block, OXMesh& mesh) { mesh.SetVertexCount(block.Input<int>(0, 100)); });
}

// Does not go through Edit, because it returns Done even without a patch mesh and because the
// target varies: a block for 3D objects uses the object's current mesh, any other takes the target
// itself as the mesh.
int SetPatchMeshSteps(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXPatchMesh* patch = nullptr;
    if (block.Behavior().GetCompatibleClassID() == OXCID_3DOBJECT)
        patch = OXPatchMesh::Cast(TargetCurrentMesh(block));
    else
        patch = OXPatchMesh::Cast(block.Behavior().GetTarget());
    if (patch)
        patch->SetTessellationLevel(block.Input<int>(0, 1));
    return BlockAccess::Done;
}

// Common frame of the editing prototypes: the two pins, then the block's own parameters, then its
// function. The inner lambda captures by reference, so it has to run before this call returns.
template <class Declare>
OXERROR MakeEditingPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                             Declare&& declare)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        declare(prototype);
        FinishMeshPrototype(prototype, function);
    });
}

} // namespace

OXERROR CreateAddMeshPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Add Mesh", AddMesh, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Mesh", OXTYPE_MESH);
    });
}

OXERROR CreateRemoveMeshPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Remove Mesh", RemoveMesh, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Mesh", OXTYPE_MESH);
    });
}

OXERROR CreateSelectMeshPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Select Mesh", SelectMesh, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Mesh", OXTYPE_MESH);
        prototype.DeclareInParameter("Add If Missing", OXTYPE_BOOL, "TRUE");
    });
}

OXERROR CreateChangeReferentialPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Change Referential", ChangeReferential, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Referential to match", OXTYPE_3DENTITY);
    });
}

// Nothing is declared beyond the pins, as InvertWinding reads no input.
OXERROR CreateInvertWindingPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Invert Winding", InvertWinding, [](OXBehaviorPrototype&) {});
}

// The three corner indices travel in one vector, which is why SetFaceProperties has to convert
// floats and check their range.
OXERROR CreateSetFacePropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Set Face Properties", SetFaceProperties, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Face Index", OXTYPE_INT);
        prototype.DeclareInParameter("Face Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Face Vertex Indices", OXTYPE_VECTOR, "0,1,2");
    });
}

OXERROR CreateSetFaceCountPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Set Face Count", SetFaceCount, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Face Count", OXTYPE_INT, "100");
    });
}

// Declaration order gives the indexes used by SetVertexProperties: 0 vertex, 1 position, 2 normal,
// 3 and 4 colors, 5 UV, 6 channel. The compiler does not notice a reordering here.
OXERROR CreateSetVertexPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Set Vertex Properties", SetVertexProperties,
                                [](OXBehaviorPrototype& prototype) {
                                    prototype.DeclareInParameter("Vertex Index", OXTYPE_INT);
                                    prototype.DeclareInParameter("Vertex Position", OXTYPE_VECTOR);
                                    prototype.DeclareInParameter("Vertex Normal", OXTYPE_VECTOR);
                                    prototype.DeclareInParameter("Vertex Color", OXTYPE_COLOR, "128,128,128,255");
                                    prototype.DeclareInParameter("Vertex Specular Color", OXTYPE_COLOR, "0,0,0,0");
                                    prototype.DeclareInParameter("Vertex UV", OXTYPE_2DVECTOR);
                                    prototype.DeclareInParameter("UV Channel", OXTYPE_INT, "-1");
                                });
}

OXERROR CreateSetVertexCountPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Set Vertex Count", SetVertexCount, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Vertex Count", OXTYPE_INT, "100");
    });
}

// Steps is input 0 for SetPatchMeshSteps, whose fallback of 1 equals this default.
OXERROR CreateSetPatchMeshStepsPrototype(OXBehaviorPrototype** result)
{
    return MakeEditingPrototype(result, "Set PatchMesh Steps", SetPatchMeshSteps, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Steps", OXTYPE_INT, "1");
    });
}

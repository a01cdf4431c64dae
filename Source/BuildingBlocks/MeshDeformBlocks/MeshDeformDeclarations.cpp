/*
 * Holds the table of the library's blocks and turns it into object declarations on request. A row
 * joins a block's name, description and category with its GUID, target class, version and creation
 * function, and in some rows an author GUID. The table is reached through ThisBlockLibrary, whose
 * third entry is RegisterMeshDeformDeclarations; that function hands all rows to
 * RegisterDeclarationRows together with the caller's array. The creation functions are only stored
 * here as pointers, so the table itself builds no prototype.
 */
#include "MeshDeformDeclarations.h"

#include "MeshAccess.h"
#include "MeshPrototype.h"
#include "OX3dObject.h"
#include "OXPatchMesh.h"
#include "PluginInfoRecord.h"

namespace {

// Category paths, with a slash between the parent and the sub-category. Rows share these constants
// so that the blocks of one group carry an identical string; a different spelling in one row would
// be a different path.
constexpr const char* Basic = "Mesh Modifications/Basic";
constexpr const char* Deformation = "Mesh Modifications/Deformation";
constexpr const char* LocalDeformation = "Mesh Modifications/Local Deformation";
constexpr const char* MultiMesh = "Mesh Modifications/Multi Mesh";
constexpr const char* LevelOfDetail = "Optimizations/Level Of Detail";
// Ten rows name this zero GUID as their author. The other eighteen stop at the creation function
// and take the default that BlockDeclarationFields gives its last field, so look at that default
// before adding or dropping the name in a row.
constexpr OXGUID NullAuthor = OXGUID(0, 0);
// Both morphers are declared for a 3D object because they write through the current mesh of an
// entity; rows with Mesh are declared for a mesh itself.
constexpr OX_CLASSID Object = OXCID_3DOBJECT;
constexpr OX_CLASSID Mesh = OXCID_MESH;
// Short forms for the table; Texture Displace, the one block at version 3, spells its constant
// out. A version is more than a label: RestoreMeshFromInitialValue compares the one a behaviour
// carries with MeshBlockVersion2 to choose how vertices are reset, so a row's version has to agree
// with the path its block expects.
constexpr uint32_t V1 = MeshBlockVersion1;
constexpr uint32_t V2 = MeshBlockVersion2;

// The order is part of the library.
const BlockDeclarationFields Declarations[] = {
    { "Set Vertex Properties", "Set the properties of a vertex.", Basic, OXGUID(0x696353B2, 0x40667087), Mesh, V1,
      CreateSetVertexPropertiesPrototype, NullAuthor },
    { "Set Face Properties", "Set the properties of a Face.", Basic, OXGUID(0x1D8E2716, 0x64F47239), Mesh, V1,
      CreateSetFacePropertiesPrototype, NullAuthor },
    { "Set Vertex Count", "Set the number of Vertexs of a mesh.", Basic, OXGUID(0x4BF4352E, 0x6C786DB2), Mesh, V1,
      CreateSetVertexCountPrototype, NullAuthor },
    { "Set Face Count", "Set the number of faces of a mesh.", Basic, OXGUID(0x15A14196, 0x69530840), Mesh, V1,
      CreateSetFaceCountPrototype, NullAuthor },
    { "Precompute Lighting", "Precompute the lighting of an object.", Basic, OXGUID(0x053A5BE9, 0x78CC3E15), Object, V1,
      CreatePrecomputeLightingPrototype, NullAuthor },
    { "Bend", "Bends a mesh uniformly along an axis with an angle and a direction of bending.", Deformation,
      OXGUID(0x7C9A7008, 0x6B0F1D1F), Object, V2, CreateBendPrototype },
    { "Explode", "Makes an object appear to explode by spreading out its faces from the barycenter of the object.",
      Deformation, OXGUID(0x002D010A, 0x003D010A), Object, V1, CreateExplodePrototype },
    { "Mesh Morpher", "Makes a mesh out of two (that must have the same number of vertices).", Deformation,
      OXGUID(0xFF0D010A, 0x001D010A), Object, V1, CreateMeshMorpherPrototype },
    { "Noise", "Displaces the vertices of the mesh with a random vector.", Deformation, OXGUID(0x3918083F, 0x77D70F5C),
      Object, V2, CreateNoisePrototype },
    { "Sine Deform", "Applies a time-dependent sinusoidal deformation to each vertice of the mesh.", Deformation,
      OXGUID(0x45123704, 0x72F25769), Object, V2, CreateSineDeformPrototype, NullAuthor },
    { "Multi Mesh Morpher",
      "Transforms the current mesh so it matches the interpolation of other meshes (ie there vertice)", Deformation,
      OXGUID(0x53DA65C4, 0x6F0F194A), Object, V1, CreateMultiMeshMorpherPrototype },
    { "Set PatchMesh Steps", "Sets number of steps used to render a PatchMesh.", Deformation,
      OXGUID(0x50C12830, 0x18033A52), OXPatchMesh::ClassID, V1, CreateSetPatchMeshStepsPrototype },
    { "Skin Join", "Deforms a join so it sticks on the objects it's joined.", Deformation,
      OXGUID(0x38677C72, 0x4F4715CB), Object, V1, CreateSkinJoinPrototype },
    { "Stretch",
      "Stretches an object, equivalent to scaling it with a stretch factor along the selected axis and with the "
      "opposite factor along the two other axes.",
      Deformation, OXGUID(0x22D774F6, 0x4AC542C3), Object, V2, CreateStretchPrototype },
    { "Taper",
      "Modifies the mesh by scaling one end of it and changes the amount of tapering and the curvature of the effect.",
      Deformation, OXGUID(0x0E971A6B, 0x210F703A), Object, V2, CreateTaperPrototype },
    { "Twist",
      "Twists an object around an axis. You can choose the angle of twisting and the bias, ranging from -100 to 100.",
      Deformation, OXGUID(0x75B066AF, 0x70371B90), Object, V2, CreateTwistPrototype },
    { "Texture Displace",
      "Displaces the vertices of the mesh, according to the luminosity of the texture mapped to this vertex.",
      LocalDeformation, OXGUID(0x32145678, 0x32145678), Object, MeshBlockVersion3, CreateTextureDisplacePrototype,
      NullAuthor },
    { "Change Referential", "Change the referential of a specified object, with another object referential.",
      LocalDeformation, OXGUID(0x5F6428F2, 0x04E55C7A), Object, V1, CreateChangeReferentialPrototype, NullAuthor },
    { "Vertex Translate", "Translates one or more vertices of the current mesh.", LocalDeformation,
      OXGUID(0x08032EBC, 0x791960C9), Object, V2, CreateVertexTranslatePrototype, NullAuthor },
    { "Invert Winding", "Inverse the orientation of the faces of a mesh.", LocalDeformation,
      OXGUID(0x31CE61CD, 0x69A44BEB), Mesh, V1, CreateInvertWindingPrototype, NullAuthor },
    { "Add Mesh", "Adds a mesh to the selected 3d Entity.", MultiMesh, OXGUID(0x7A1D593E, 0x12C5648D), Object, V1,
      CreateAddMeshPrototype },
    { "Remove Mesh", "Removes a mesh from the selected 3d Entity.", MultiMesh, OXGUID(0x0002145E, 0x6E1B2592), Object,
      V1, CreateRemoveMeshPrototype },
    { "Select Mesh", "Selects which mesh should be used to represent the 3D entity.", MultiMesh,
      OXGUID(0x43890176, 0x58B2244E), Object, V1, CreateSelectMeshPrototype },
    { "Level Of Detail",
      "Chooses the mesh with the appropriate level of detail according to the distance of the camera to the object.",
      LevelOfDetail, OXGUID(0x21465F42, 0x194C71A1), Object, V1, CreateLevelOfDetailPrototype },
    { "LOD Manager Options", "Set and Get information about the LOD Manager.", LevelOfDetail,
      OXGUID(0x2B557187, 0x02027BAF), OXCID_BEOBJECT, V1, CreateLODManagerOptionsPrototype },
    { "Set LOD Attribute", "Set the LOD Attribute on an object.", LevelOfDetail, OXGUID(0x0D360136, 0x63D0633B),
      OXCID_3DENTITY, V1, CreateSetLODAttributePrototype },
    { "Get LOD Attribute", "Get the LOD Attribute parameters applied to an object.", LevelOfDetail,
      OXGUID(0x62BF39FA, 0x53E264C6), OXCID_3DENTITY, V1, CreateGetLODAttributePrototype },
    { "Set Progressive Mesh Options", "Sets the options of the progressive mesh.", LevelOfDetail,
      OXGUID(0x10357830, 0x18099A52), Mesh, V1, CreateSetProgressiveMeshOptionsPrototype },
};
// Stops the build when a row is added or lost without this number being changed too. Only the
// count is checked: two swapped rows, or a row that points at another block's creation function,
// still compile.
static_assert(sizeof(Declarations) / sizeof(Declarations[0]) == 28);

} // namespace

void RegisterMeshDeformDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // No count is passed along, so the length comes from the array type; Declarations has to stay
    // an array and not decay to a pointer.
    RegisterDeclarationRows(declarations, Declarations);
}

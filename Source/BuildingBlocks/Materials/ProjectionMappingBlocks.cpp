// The blocks that compute a mesh's texture coordinates by projecting its
// vertices, seen from a mapping referential, onto a plane, a cylinder or a
// sphere, and the block that copies another mesh's coordinates. The
// projected positions go into a buffer of the block's own, so the blocks
// need no render context.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "BlockAccess.h"
#include "MappingFormulas.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "MaterialParameterTypes.h"
#include "Nu2DVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMesh.h"
#include "OXSceneParameterTypes.h"

namespace {

// The values are the positions of the DeclareInParameter calls in the create functions. The planar
// block declares the first three only; WrapParameter belongs to the curved projections.
enum ProjectionParameters { ChannelParameter = 0, ReferentialParameter, TileParameter, WrapParameter };
enum CopyParameters { DestinationChannelParameter = 0, SourceMeshParameter, SourceChannelParameter, CopyTileParameter };
// Settings are read with BoolLocal and numbered apart from the input parameters, so this 0 does
// not clash with ChannelParameter.
constexpr int ExcludeFacesSetting = 0;

// Beyond which edge of the texture square, or behind the plane, a vertex lies.
enum ProjectionSide : uint32_t {
    // Each side is a bit of its own, so a vertex can lie beyond two edges at once and ExcludeFaces
    // can AND three corners to find an edge they share.
    LeftOfSquare = 0x10,
    RightOfSquare = 0x20,
    AboveSquare = 0x40,
    BelowSquare = 0x80,
    BehindPlane = 0x100,
};

enum class Projection { Planar, Cylindrical, Spherical };

// What a projection works on; Ready false when the block ends before.
struct ProjectionInput
{
    // Done together with Ready false means that the block ends quietly, with nothing to map; an
    // error code takes its place where the ending is a failure.
    int Result = BlockAccess::Done;
    bool Ready = false;
    OX3dEntity* Target = nullptr;
    OX3dEntity* Referential = nullptr;
    OXMesh* Mesh = nullptr;
    StridedVectors Positions;
    int Count = 0;
    int Channel = -1;
    StridedCoordinates Coordinates;
    Nu2DVector Tile;
};

// The steps every projection takes before its own: the target, the
// referential (which the cylinder needs), the mesh and its arrays.
ProjectionInput GatherInput(BlockAccess& block, Projection projection)
{
    ProjectionInput input;
    const bool cylinder = projection == Projection::Cylindrical;
    // The pins are switched before any check, so the flow goes on even when the projection cannot
    // be done.
    block.Switch();
    input.Target = block.Target();
    if (!input.Target) {
        input.Result = BlockAccess::TargetError;
        return input;
    }
    input.Referential = block.EntityInput(ReferentialParameter);
    // The planar and spherical projections can do without a referential and then work along the
    // world axes; see MappingMatrix.
    if (cylinder && !input.Referential) {
        input.Result = BlockAccess::TargetError;
        return input;
    }
    input.Mesh = input.Target->GetCurrentMesh();
    if (!input.Mesh) {
        // A missing mesh is an error for the cylinder but a quiet end for the other two.
        input.Result = cylinder ? BlockAccess::TargetError : BlockAccess::Done;
        return input;
    }
    input.Positions = PositionsOf(*input.Mesh);
    // The count later sizes the buffer of projected positions, so a negative one is raised to 0.
    input.Count = std::max(input.Mesh->GetVertexCount(), 0);
    if (cylinder && input.Count == 0)
        return input;
    input.Channel = block.Input(ChannelParameter, -1);
    input.Coordinates = CoordinatesOf(*input.Mesh, input.Channel);
    // With no coordinate array for this channel, Ready stays false and the block ends as Done
    // without touching the mesh.
    if (!input.Coordinates)
        return input;
    input.Tile = block.Input(TileParameter, Nu2DVector(1.0f, 1.0f));
    input.Ready = true;
    return input;
}

// Local positions into the world, then into the referential's frame.
NuMatrix MappingMatrix(const ProjectionInput& input)
{
    // Without a referential the world matrix is used alone, so the world's origin and axes take
    // the referential's place.
    NuMatrix matrix = input.Target->GetWorldMatrix();
    if (input.Referential)
        Nu3DMultiplyMatrix(matrix, input.Referential->GetInverseWorldMatrix(), matrix);
    return matrix;
}

// The coordinates are written straight into the mesh's array, so the mesh has to be told
// afterwards that they changed. Each projection that gets past GatherInput ends here.
int Finish(const ProjectionInput& input)
{
    input.Mesh->UVsChanged();
    return BlockAccess::Done;
}

// Only faces of a channel whose material clamps can be excluded.
bool ExcludesFaces(const BlockAccess& block, const ProjectionInput& input)
{
    // A negative channel, the default, has no face mask to change, and the setting is not even
    // read for it.
    if (input.Channel < 0 || !block.BoolLocal(ExcludeFacesSetting, false))
        return false;
    OXMaterial* material = input.Mesh->GetChannelMaterial(input.Channel);
    return material && material->GetTextureAddressMode() == AddressClamp;
}

// An edge counts as inside: x of exactly 0 or 1 sets no bit. A vertex at (1.2, -0.1, 2) gives 0x20
// | 0x40 = 0x60, right of and above the square.
uint32_t SideOf(const NuVector& projected)
{
    uint32_t side = projected.z < 0.0f ? static_cast<uint32_t>(BehindPlane) : 0u;
    if (projected.x < 0.0f)
        side |= LeftOfSquare;
    if (projected.x > 1.0f)
        side |= RightOfSquare;
    if (projected.y < 0.0f)
        side |= AboveSquare;
    if (projected.y > 1.0f)
        side |= BelowSquare;
    return side;
}

// Faces wholly beyond one edge of the square, or wholly behind the plane,
// lose the channel; of the others, those turned towards the projection keep
// or gain it and the rest lose it.
void ExcludeFaces(const ProjectionInput& input, const std::vector<NuVector>& projected)
{
    std::vector<uint32_t> sides(projected.size());
    for (size_t index = 0; index < projected.size(); ++index) {
        // The coordinates are stored before the faces are looked at, so they are in place even if
        // the function returns early for want of indices or normals.
        input.Coordinates[static_cast<int>(index)] = { projected[index].x, projected[index].y };
        sides[index] = SideOf(projected[index]);
    }
    // The mask has 16 bits, one for each channel: channel 3 gives 0x0008. From channel 16 on the
    // bit is 0, and the mask calls below then name no channel to add or remove.
    const auto bit = static_cast<uint16_t>(input.Channel < 16 ? 1u << input.Channel : 0u);
    NuVector direction;
    // The projection runs along the referential's z axis. It is brought into the target's own
    // frame once, so that each face normal can be compared with it directly.
    input.Target->InverseTransformVector(&direction, &NuVector::axisZ(), input.Referential);
    const uint16_t* indices = input.Mesh->GetFaceIndices();
    StridedVectors normals;
    normals.Data = static_cast<const unsigned char*>(input.Mesh->GetFaceNormalsPtr(&normals.Stride));
    const int faceCount = input.Mesh->GetFaceCount();
    if (!indices || !normals)
        return;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = indices + static_cast<int64_t>(face) * 3;
        // A face with a corner outside the projected vertices is skipped and keeps its mask;
        // without the test the lookups would run past the end of sides.
        if (corners[0] >= sides.size() || corners[1] >= sides.size() || corners[2] >= sides.size())
            continue;
        // Corners of 0x20, 0x60 and 0x20 share 0x20, so the face lies wholly to the right and
        // loses the channel. Corners of 0x20, 0x10 and 0x40 share nothing, so the normal decides,
        // as the face may cross the square. A face seen edge-on, with a dot product of 0, loses
        // the channel.
        if (sides[corners[0]] & sides[corners[1]] & sides[corners[2]])
            input.Mesh->ChangeFaceChannelMask(face, 0, bit);
        else if (normals[face].Dot(direction) < 0.0f)
            input.Mesh->ChangeFaceChannelMask(face, bit, 0);
        else
            input.Mesh->ChangeFaceChannelMask(face, 0, bit);
    }
}

int PlanarMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const ProjectionInput input = GatherInput(block, Projection::Planar);
    if (!input.Ready)
        return input.Result;
    // The tiling goes into the matrix, so the projected x and y are already the final coordinates;
    // the curved projections apply it vertex by vertex instead.
    const NuMatrix matrix = PlanarMatrix(MappingMatrix(input), input.Tile.x, input.Tile.y);
    const std::vector<NuVector> projected = TransformPositions(matrix, input.Positions, input.Count);
    // Both branches write the same coordinates; the first also changes the channel masks of the
    // faces.
    if (ExcludesFaces(block, input)) {
        ExcludeFaces(input, projected);
    } else {
        for (int index = 0; index < input.Count; ++index)
            input.Coordinates[index] = { projected[static_cast<size_t>(index)].x,
                                         projected[static_cast<size_t>(index)].y };
    }
    return Finish(input);
}

// The formula and the kind are template arguments, so each pairing becomes a plain function that
// can be given to a prototype. The kind has to fit the formula, because GatherInput picks its
// checks by it.
template <TextureCoordinate (*Coordinate)(NuVector, float, float, bool), Projection Kind>
int CurvedMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const ProjectionInput input = GatherInput(block, Kind);
    if (!input.Ready)
        return input.Result;
    const bool wrap = block.BoolInput(WrapParameter, true);
    const std::vector<NuVector> projected = TransformPositions(MappingMatrix(input), input.Positions, input.Count);
    for (int index = 0; index < input.Count; ++index)
        input.Coordinates[index] = Coordinate(projected[static_cast<size_t>(index)], input.Tile.x, input.Tile.y, wrap);
    return Finish(input);
}

// The target's remaining coordinates stay when the source has fewer vertices.
int CopyMapping(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXMesh* target = OXMesh::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    const int destinationChannel = block.Input(DestinationChannelParameter, -1);
    OXMesh* source = OXMesh::Cast(block.ObjectInput(SourceMeshParameter));
    // The errors return before the pins are switched, unlike in the projections, where GatherInput
    // switches first.
    if (!source)
        return BlockAccess::ParameterError;
    const int sourceChannel = block.Input(SourceChannelParameter, -1);
    const Nu2DVector tile = block.Input(CopyTileParameter, Nu2DVector(1.0f, 1.0f));
    const StridedCoordinates destination = CoordinatesOf(*target, destinationChannel);
    const StridedCoordinates from = CoordinatesOf(*source, sourceChannel);
    // With 100 target vertices and 60 source vertices, 0 to 59 are written and 60 to 99 keep what
    // they had.
    const int count = std::min(target->GetVertexCount(), source->GetVertexCount());
    // If either mesh lacks the asked channel's coordinates nothing is copied, yet the block still
    // finishes as Done. With a tile of (2, 1), a source pair (0.25, 0.5) becomes (0.5, 0.5).
    if (destination && from)
        for (int index = 0; index < count; ++index)
            destination[index] = { tile.x * from[index].U, tile.y * from[index].V };
    block.Switch();
    target->UVsChanged();
    return BlockAccess::Done;
}

// Holds what the four mapping blocks have in common; the callable passed as declare adds the
// parameters, whose order fixes the numbers used to read them.
template <class Declare>
OXERROR MakeMappingPrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                             Declare&& declare)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        declare(prototype);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(function);
    });
}

// Shared by the cylinder and the sphere, and kept in the order of ProjectionParameters.
void DeclareCurved(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
    prototype.DeclareInParameter("Mapping Referential", OXTYPE_3DENTITY);
    prototype.DeclareInParameter("UV Tile", OXTYPE_2DVECTOR, "1.0,1.0");
    prototype.DeclareInParameter("Wrap Correction", OXTYPE_BOOL, "TRUE");
}

} // namespace

OXERROR CreatePlanarMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeMappingPrototype(result, "Planar Mapping", PlanarMapping, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Channel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Mapping Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("UV Tile", OXTYPE_2DVECTOR, "1,1");
        // Declared as a setting and not as an input parameter, which is why ExcludesFaces reads it
        // as a local value.
        prototype.DeclareSetting("Exclude Faces", OXTYPE_BOOL, "FALSE");
    });
}

OXERROR CreateCylindricalMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeMappingPrototype(result, "Cylindrical Mapping",
                                CurvedMapping<CylindricalCoordinate, Projection::Cylindrical>, DeclareCurved);
}

OXERROR CreateSphericalMappingPrototype(OXBehaviorPrototype** result)
{
    // The Spherical kind leaves the referential optional, although the parameters are the same as
    // the cylinder's.
    return MakeMappingPrototype(result, "Spherical Mapping", CurvedMapping<SphericalCoordinate, Projection::Spherical>,
                                DeclareCurved);
}

OXERROR CreateCopyMappingPrototype(OXBehaviorPrototype** result)
{
    return MakeMappingPrototype(result, "Copy Mapping", CopyMapping, [](OXBehaviorPrototype& prototype) {
        // These four follow CopyParameters, where the source mesh stands between the two channels.
        prototype.DeclareInParameter("Dest Channel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Src Mesh", OXTYPE_MESH);
        prototype.DeclareInParameter("Src Channel", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("UV Tile", OXTYPE_2DVECTOR, "1,1");
    });
}

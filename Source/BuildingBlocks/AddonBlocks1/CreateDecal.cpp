/*
 * Builds a decal from the faces of the target's mesh that a camera sees. RunCreateDecal moves the
 * camera's frustum into the target's space, CollectFaces sorts the faces into whole ones and
 * clipped polygons, and FillDecalMesh writes both as world positions into a new mesh. Welding,
 * texture projection, normals and the lift follow in that order, each working on the result of the
 * step before. Distances to the frustum planes are positive outside, and the outcodes, the
 * clipping and the early rejection all rest on that sign.
 */
#include "CreateDecal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "BlockAccess.h"
#include "NuFrustum.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"

namespace {

// Tolerance of ClipPolygonByPlane: an edge is cut only when its far end lies at least this
// distance on the other side of the plane.
constexpr float Epsilon = 1.1920929e-7f;
constexpr OXGUID CameraParameterType(0x3CF24D6F, 0x216204F9);
// Face indices are 16 bits wide and 0xFFFF marks a vertex not yet copied. With at most 65535
// vertices the highest index is 65534, so no real index equals the mark.
constexpr int MaximumDecalVertices = 65535;
constexpr uint16_t NotCopied = 0xFFFF;

// Input positions in the order CreateCreateDecalPrototype declares them; the block reads its
// inputs by these numbers, so both lists change together.
enum Parameters {
    FrustumParameter,
    MaterialParameter,
    OffsetParameter,
    BackfaceCullParameter,
    PrelitParameter,
    WholeFacesParameter,
    GenerateUVsParameter,
};
enum Settings { DynamicSetting };
enum Outputs { DecalOutput };

// One bit for each plane, so that the codes of three corners combine: AND leaves the planes that
// all corners are beyond, OR tells whether any corner is outside at all.
enum Outcode : uint32_t {
    OutLeft = 0x10,
    OutRight = 0x20,
    OutTop = 0x40,
    OutBottom = 0x80,
    OutNear = 0x100,
    OutFar = 0x200,
};

// Marks the planes the point lies beyond; a point exactly on a plane counts as inside. A point
// beyond one plane of an opposite pair is not tested against the other, so a code holds at most
// three bits.
uint32_t OutcodeOf(const NuFrustum& frustum, const NuVector& point)
{
    uint32_t code = 0;
    if (frustum.NearPlane.Classify(point) > 0.0f)
        code |= OutNear;
    else if (frustum.FarPlane.Classify(point) > 0.0f)
        code |= OutFar;
    if (frustum.LeftPlane.Classify(point) > 0.0f)
        code |= OutLeft;
    else if (frustum.RightPlane.Classify(point) > 0.0f)
        code |= OutRight;
    if (frustum.BottomPlane.Classify(point) > 0.0f)
        code |= OutBottom;
    else if (frustum.TopPlane.Classify(point) > 0.0f)
        code |= OutTop;
    return code;
}

// The world frustum of the camera, moved into the target's space.
NuFrustum LocalFrustum(OXCamera& camera, OX3dEntity& target)
{
    NuVector origin;
    NuVector direction;
    NuVector up;
    NuVector right;
    camera.GetPosition(&origin);
    camera.GetOrientation(&direction, &up, &right);
    int width = 0;
    int height = 0;
    camera.GetAspectRatio(width, height);
    const float nearClip = camera.GetNearClip();
    // Half the field of view gives the half width at the near plane: with 90 degrees and a near
    // clip of 1 it is tan(45°) * 1 = 1, and an aspect of 4 to 3 makes the half height 1 * 3 / 4 =
    // 0.75. A zero width gives a square view instead of a division by zero.
    const float halfWidth = std::tan(camera.GetFov() * 0.5f) * nearClip;
    const float halfHeight = width != 0 ? halfWidth * static_cast<float>(height) / static_cast<float>(width) : halfWidth;
    NuFrustum frustum(origin, right, up, direction, halfWidth, halfHeight, nearClip, camera.GetFarClip());
    // In the target's space the mesh's own positions and face normals can be tested as they are,
    // without transforming each one.
    frustum.Transform(target.GetInverseWorldMatrix());
    return frustum;
}

// The faces of the target inside the frustum: whole faces sharing their
// copied vertices, and the polygons left of the faces cut by its planes.
struct DecalGeometry
{
    // Positions stay in the target's space until FillDecalMesh places them.
    std::vector<NuVector> KeptVertices;
    std::vector<uint16_t> KeptIndices;
    std::vector<std::vector<NuVector>> Polygons;
    int PolygonPoints = 0;
    // A convex polygon of n points counts as n - 2 triangles, the size of the fan FillDecalMesh
    // makes of it.
    int PolygonTriangles = 0;

    // Kept vertices and polygon points together, since both end up in one mesh and share its index
    // range.
    int VertexCount() const { return static_cast<int>(KeptVertices.size()) + PolygonPoints; }
};

struct DecalOptions
{
    bool BackfaceCull = false;
    bool WholeFaces = false;
};

// Clipped in this order of planes, each only when the face crosses it.
bool ClipAgainstCrossedPlanes(std::vector<NuVector>& polygon, uint32_t crossed, const NuFrustum& frustum)
{
    const std::pair<uint32_t, const NuPlane*> planes[] = {
        { OutLeft, &frustum.LeftPlane }, { OutRight, &frustum.RightPlane },   { OutNear, &frustum.NearPlane },
        { OutFar, &frustum.FarPlane },   { OutBottom, &frustum.BottomPlane }, { OutTop, &frustum.TopPlane },
    };
    // Planes that no edge crosses are skipped. Each cut works on what the one before left, and the
    // first plane that leaves fewer than three points ends the face.
    for (const auto& [bit, plane] : planes)
        if ((crossed & bit) && ClipPolygonByPlane(polygon, *plane) == PolygonDropped)
            return false;
    return true;
}

// False when the decal reached its largest size and faces stopped.
bool CollectFaces(OXMesh& mesh, const NuFrustum& frustum, const DecalOptions& options, DecalGeometry& geometry)
{
    const int vertexCount = mesh.GetVertexCount();
    uint32_t stride = 0;
    const auto* positions = static_cast<const uint8_t*>(mesh.GetPositionsPtr(&stride));
    std::vector<uint32_t> outcodes(static_cast<size_t>(vertexCount), 0);
    const auto position = [&](int vertex) {
        NuVector point;
        std::memcpy(&point, positions + static_cast<size_t>(vertex) * stride, sizeof(point));
        return point;
    };
    if (positions)
        for (int vertex = 0; vertex < vertexCount; ++vertex)
            outcodes[vertex] = OutcodeOf(frustum, position(vertex));
    // Maps a vertex of the target to its copy, so faces that share a vertex share the copy too.
    std::vector<uint16_t> remap(static_cast<size_t>(vertexCount), NotCopied);
    const uint16_t* faces = mesh.GetFaceIndices();
    // Without positions or indices the count is zero and the loop adds nothing.
    const int faceCount = faces && positions ? mesh.GetFaceCount() : 0;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t corners[3] = { faces[face * 3], faces[face * 3 + 1], faces[face * 3 + 2] };
        // Corners index the outcodes and positions directly, so a face pointing past the vertices
        // is left out first.
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            continue;
        // A normal along the viewing direction means the face looks away from the camera. Both
        // vectors are in the target's space here.
        if (options.BackfaceCull && mesh.GetFaceNormal(face)->Dot(frustum.Dir) > 0.0f)
            continue;
        const uint32_t a = outcodes[corners[0]];
        const uint32_t b = outcodes[corners[1]];
        const uint32_t c = outcodes[corners[2]];
        // A bit common to all three corners puts the whole face beyond one plane. A face outside
        // near a frustum corner can pass this test, with one corner beyond the left plane and two
        // beyond the top; for a face that is clipped, the clipping then settles it.
        if (a & b & c)
            continue;
        if (options.WholeFaces || (a | b | c) == 0) {
            int added = 0;
            // Counts only the new copies: a second triangle sharing an edge with a kept one adds
            // one vertex, not three.
            for (const uint16_t corner : corners)
                added += remap[corner] == NotCopied ? 1 : 0;
            if (geometry.VertexCount() + added > MaximumDecalVertices)
                return false;
            for (const uint16_t corner : corners) {
                if (remap[corner] == NotCopied) {
                    remap[corner] = static_cast<uint16_t>(geometry.KeptVertices.size());
                    geometry.KeptVertices.push_back(position(corner));
                }
                geometry.KeptIndices.push_back(remap[corner]);
            }
            continue;
        }
        std::vector<NuVector> polygon = { position(corners[0]), position(corners[1]), position(corners[2]) };
        // The XORs give the planes that separate the first corner from another. For codes 0, 0x10
        // and 0x50 the result is 0x50 | 0x10 = 0x50, so the face is cut by the left and top
        // planes.
        if (!ClipAgainstCrossedPlanes(polygon, (a ^ c) | (a ^ b), frustum))
            continue;
        const int points = static_cast<int>(polygon.size());
        // Tested before the polygon is stored, so the geometry collected so far stays complete and
        // within the index range.
        if (geometry.VertexCount() + points > MaximumDecalVertices)
            return false;
        geometry.PolygonPoints += points;
        geometry.PolygonTriangles += points - 2;
        geometry.Polygons.push_back(std::move(polygon));
    }
    return true;
}

// Writes the kept vertices first and the polygon points after them. The face indices depend on
// that layout: kept indices are used unchanged, and the polygons start at the number of kept
// vertices.
void FillDecalMesh(OXMesh& decal, const DecalGeometry& geometry, OX3dEntity& target)
{
    decal.SetVertexCount(geometry.VertexCount());
    const NuMatrix& world = target.GetWorldMatrix();
    int vertex = 0;
    for (const NuVector& point : geometry.KeptVertices) {
        const NuVector placed = NuMultiplyVector(world, point);
        decal.SetVertexPosition(vertex++, &placed);
    }
    for (const std::vector<NuVector>& polygon : geometry.Polygons)
        for (const NuVector& point : polygon) {
            const NuVector placed = NuMultiplyVector(world, point);
            decal.SetVertexPosition(vertex++, &placed);
        }
    decal.SetFaceCount(static_cast<int>(geometry.KeptIndices.size() / 3) + geometry.PolygonTriangles);
    uint16_t* faces = decal.GetFaceIndices();
    if (!faces)
        return;
    size_t index = 0;
    for (const uint16_t kept : geometry.KeptIndices)
        faces[index++] = kept;
    int base = static_cast<int>(geometry.KeptVertices.size());
    for (const std::vector<NuVector>& polygon : geometry.Polygons) {
        const int points = static_cast<int>(polygon.size());
        // A fan around the first point: four points at base 10 give the triangles 10, 11, 12 and
        // 10, 12, 13. This keeps the winding of the face the polygon was cut from.
        for (int fan = 0; fan + 2 < points; ++fan) {
            faces[index++] = static_cast<uint16_t>(base);
            faces[index++] = static_cast<uint16_t>(base + fan + 1);
            faces[index++] = static_cast<uint16_t>(base + fan + 2);
        }
        base += points;
    }
}

// The camera's view rectangle mapped onto the texture, v growing downwards.
void ProjectTextureCoordinates(OXMesh& decal, OXCamera& camera)
{
    NuMatrix projection;
    camera.ComputeProjectionMatrix(projection);
    // The engine's product a * b applies b first: the inverse world comes first.
    const NuMatrix clip = projection * camera.GetInverseWorldMatrix();
    for (int vertex = 0; vertex < decal.GetVertexCount(); ++vertex) {
        NuVector point;
        decal.GetVertexPosition(vertex, &point);
        float out[4];
        // The point is a row vector with w = 1, so row 3 of the matrix is added as the
        // translation.
        for (int column = 0; column < 4; ++column)
            out[column] = point.x * clip[0][column] + point.y * clip[1][column] + point.z * clip[2][column] +
                          clip[3][column];
        // No perspective division is possible; the vertex keeps the coordinates it had.
        if (out[3] == 0.0f)
            continue;
        // After the division the view spans -1 to 1 on both axes. The upper left corner (-1, 1)
        // becomes (0, 0) and the lower right (1, -1) becomes (1, 1).
        decal.SetVertexTextureCoordinates(vertex, (out[0] / out[3] + 1.0f) * 0.5f, (1.0f - out[1] / out[3]) * 0.5f,
                                          -1);
    }
}

// Moves the vertices in place through the mesh's own buffers, with a separate stride for positions
// and normals. The normals have to be built beforehand; a negative offset moves the surface the
// other way.
void LiftAlongNormals(OXMesh& decal, float offset)
{
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    auto* positions = static_cast<uint8_t*>(decal.GetPositionsPtr(&positionStride));
    auto* normals = static_cast<const uint8_t*>(decal.GetNormalsPtr(&normalStride));
    if (!positions || !normals)
        return;
    for (int vertex = 0; vertex < decal.GetVertexCount(); ++vertex) {
        NuVector position;
        NuVector normal;
        std::memcpy(&position, positions + static_cast<size_t>(vertex) * positionStride, sizeof(position));
        std::memcpy(&normal, normals + static_cast<size_t>(vertex) * normalStride, sizeof(normal));
        position = position + normal * offset;
        std::memcpy(positions + static_cast<size_t>(vertex) * positionStride, &position, sizeof(position));
    }
    // The positions were written behind the mesh's back, so it has to be told.
    decal.PositionsChanged();
}

// Adds the object to the current level, and to the current scene as well when that is not the
// level's own scene. Without a current level nothing is added.
void AddToLevelAndScene(const BlockAccess& block, OXObject* object)
{
    OXContext* context = block.Context();
    OXLevel* level = context ? context->GetCurrentLevel() : nullptr;
    if (!level || !object)
        return;
    level->AddObject(object);
    OXScene* scene = level->GetCurrentScene();
    auto* sceneObject = dynamic_cast<OXSceneObject*>(object);
    if (scene && sceneObject && scene != level->GetLevelScene())
        scene->AddObjectToScene(sceneObject, 0);
}

} // namespace

// Walks the edges and keeps track of the side it is on; point 0 is judged first but written last,
// when the closing edge is handled. With distances -1, 1, -1 the triangle is cut halfway along its
// first and second edges, and point 2 and point 0 are kept: four points remain.
PolygonClip ClipPolygonByPlane(std::vector<NuVector>& polygon, const NuPlane& plane)
{
    const size_t count = polygon.size();
    if (count < 3)
        return PolygonDropped;
    std::vector<NuVector> output;
    // A plane cuts a convex polygon on at most two edges, so it gains at most one point.
    output.reserve(count + 1);
    const float first = plane.Classify(polygon[0]);
    bool inside = first <= 0.0f;
    bool clipped = false;
    float previous = first;
    const auto cut = [&](size_t from, size_t to, float distance) {
        // The share of the edge before the crossing: distances -1 and 3 give -1 / (-1 - 3) = 0.25.
        const float t = previous / (previous - distance);
        return polygon[from] + (polygon[to] - polygon[from]) * t;
    };
    for (size_t index = 1; index < count; ++index) {
        const float distance = plane.Classify(polygon[index]);
        if (inside) {
            if (distance <= 0.0f) {
                output.push_back(polygon[index]);
            } else {
                clipped = true;
                // A point closer than the tolerance is dropped without a cut, and the walk still
                // counts as inside.
                if (distance >= Epsilon) {
                    output.push_back(cut(index - 1, index, distance));
                    inside = false;
                }
            }
        } else {
            clipped = true;
            if (distance <= -Epsilon) {
                output.push_back(cut(index - 1, index, distance));
                output.push_back(polygon[index]);
                inside = true;
            }
        }
        previous = distance;
    }
    // Closes the polygon along the edge from the last point back to point 0, adding a cut if the
    // two lie on different sides, and point 0 itself if it is inside.
    if (inside) {
        if (first <= 0.0f && !clipped)
            return PolygonUnchanged;
        if (first <= 0.0f)
            output.push_back(polygon[0]);
        else if (first >= Epsilon)
            output.push_back(cut(count - 1, 0, first));
    } else if (first <= -Epsilon) {
        output.push_back(cut(count - 1, 0, first));
        output.push_back(polygon[0]);
    }
    if (output.size() <= 2)
        return PolygonDropped;
    polygon = std::move(output);
    return PolygonClipped;
}

namespace {

// Compares positions by their bits, not as floats: 0.0 and -0.0 stay two vertices, and no
// tolerance is applied.
struct PositionBits
{
    uint32_t X, Y, Z;
    bool operator==(const PositionBits& other) const { return X == other.X && Y == other.Y && Z == other.Z; }
};

struct PositionBitsHash
{
    // Equal bits give equal hashes, as the map requires; different positions with the same hash
    // are told apart by operator==.
    size_t operator()(const PositionBits& bits) const { return bits.X ^ bits.Y ^ bits.Z; }
};

PositionBits BitsOf(const NuVector& position)
{
    PositionBits bits;
    std::memcpy(&bits.X, &position.x, 4);
    std::memcpy(&bits.Y, &position.y, 4);
    std::memcpy(&bits.Z, &position.z, 4);
    return bits;
}

} // namespace

// Works in place. Positions A, B, A, C give the new indices 0, 1, 0, 2, and C moves from slot 3 to
// slot 2.
void WeldMeshVertices(OXMesh& mesh)
{
    const int vertexCount = mesh.GetVertexCount();
    std::unordered_map<PositionBits, int, PositionBitsHash> seen;
    seen.reserve(static_cast<size_t>(vertexCount));
    std::vector<int> newIndex(static_cast<size_t>(vertexCount));
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        NuVector position;
        mesh.GetVertexPosition(vertex, &position);
        // The map's size before the insertion is the next free index; for a position already seen,
        // the index stored earlier is returned and this one is ignored.
        const auto [found, added] = seen.emplace(BitsOf(position), static_cast<int>(seen.size()));
        newIndex[vertex] = found->second;
        // New indices never pass old ones: moving in increasing order is safe.
        if (added && found->second != vertex)
            mesh.SetVertexPosition(found->second, &position);
    }
    if (uint16_t* faces = mesh.GetFaceIndices()) {
        const int corners = mesh.GetFaceCount() * 3;
        for (int corner = 0; corner < corners; ++corner)
            if (faces[corner] < vertexCount)
                faces[corner] = static_cast<uint16_t>(newIndex[faces[corner]]);
    }
    // Shrinks last, once the positions have moved down and the faces no longer use the old
    // numbers.
    mesh.SetVertexCount(static_cast<int>(seen.size()));
}

int RunCreateDecal(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Comes before the checks, so it also happens when the target, its mesh or the camera is
    // missing.
    block.Switch(0, 0);
    OX3dEntity* target = block.Target();
    OXMesh* targetMesh = target ? target->GetCurrentMesh() : nullptr;
    OXCamera* camera = OXCamera::Cast(block.ObjectInput(FrustumParameter));
    OXContext* engine = block.Context();
    if (!targetMesh || !camera || !engine)
        return BlockAccess::Done;
    auto* material = dynamic_cast<OXMaterial*>(block.ObjectInput(MaterialParameter));
    DecalOptions options;
    options.BackfaceCull = block.BoolInput(BackfaceCullParameter, false);
    const bool prelit = block.BoolInput(PrelitParameter, true);
    options.WholeFaces = block.BoolInput(WholeFacesParameter, false);
    const bool generateUVs = block.BoolInput(GenerateUVsParameter, false);
    const NuFrustum frustum = LocalFrustum(*camera, *target);

    const bool dynamic = block.BoolLocal(DynamicSetting, true);
    const OX_OBJECTCREATION_OPTIONS creation = dynamic ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    // A target named "Wall" gives the object "Wall_Decal" and the mesh "Wall_DecalMesh".
    const std::string name = std::string(target->GetName() ? target->GetName() : "") + "_Decal";
    OX3dEntity* decal = OX3dEntity::Cast(engine->CreateObject(OXCID_3DOBJECT, name.c_str(), creation));
    OXMesh* mesh = OXMesh::Cast(engine->CreateObject(OXCID_MESH, (name + "Mesh").c_str(), creation));
    if (!decal || !mesh)
        return BlockAccess::Done;
    block.SetOutputObject(DecalOutput, decal);
    AddToLevelAndScene(block, decal);
    AddToLevelAndScene(block, mesh);
    // The decal's vertices are stored as world positions, so its own matrix has to be the
    // identity.
    decal->SetWorldMatrix(NuMatrix::Identity(), 0);
    decal->SetCurrentMesh(mesh, 1);
    if (prelit)
        mesh->SetLitMode(0);

    DecalGeometry geometry;
    if (!CollectFaces(*targetMesh, frustum, options, geometry))
        engine->OutputToConsoleEx("Create Decal: the decal reached %d vertices, further faces are left out",
                                  MaximumDecalVertices);
    FillDecalMesh(*mesh, geometry, *target);
    // Polygon points and kept vertices were written separately; welding joins those at identical
    // positions, so each gets one normal and the lift cannot pull them apart.
    WeldMeshVertices(*mesh);
    // Runs before the lift, so the coordinates belong to the points on the target's surface.
    if (generateUVs && mesh->GetVertexCount() > 0)
        ProjectTextureCoordinates(*mesh, *camera);
    // Comes after the welding, which keeps positions only, and before the lift, which reads these
    // normals.
    mesh->BuildNormals();
    const float offset = block.Input(OffsetParameter, 0.01f);
    if (offset != 0.0f)
        LiftAlongNormals(*mesh, offset);
    mesh->SetAllFacesMaterial(material);
    return BlockAccess::Done;
}

// The parameters are declared in the order of the Parameters enumeration, and their default texts
// agree with the fallback values in RunCreateDecal.
OXERROR CreateCreateDecalPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create Decal", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Frustum", CameraParameterType);
        prototype.DeclareInParameter("Decal Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Offset", OXTYPE_FLOAT, "0.01");
        prototype.DeclareInParameter("Backface Cull", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Prelit", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Whole Faces", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Generate UVs", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Dynamic", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Decal", OXTYPE_3DENTITY);
        prototype.SetFunction(RunCreateDecal);
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}

// The wire-frame symbols of the interactors, deflectors and emitter shapes:
// meshes of vertices and lines only, one colour each, never saved. Since a
// carrier frame's current mesh is its symbol, the symbols are also the
// zones of the boxes, the radius of the magnet and the local wind and the
// box of the box deflector.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "BlockAccess.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "ParticleManager.h"

namespace {

// Colours are packed as alpha, red, green and blue from the highest byte down; all of them are
// opaque.
constexpr uint32_t Orange = 0xFFFFB200;
constexpr uint32_t Yellow = 0xFFFFFF00;
constexpr uint32_t WindGreen = 0xFF009900;
constexpr uint32_t LocalWindGreen = 0xFF00E500;
constexpr uint32_t MagnetRed = 0xFFB20000;
constexpr uint32_t VortexPink = 0xFFE500B2;
constexpr uint32_t DisruptionBlue = 0xFF0000B2;
constexpr uint32_t MutationBlue = 0xFF007FB2;
constexpr uint32_t TunnelGreen = 0xFF00FF00;
constexpr float FullTurn = 6.2831855f;
// A full turn divided by RingVertices, 6.2831855 / 32. Change the two together, or Disc no longer
// closes evenly.
constexpr float DiscStep = 0.19634955f;
// Three full turns spread over the vortex's 64 vertices: 3 × 6.2831855 / 64.
constexpr float VortexStep = 0.2945243f;
constexpr int RingVertices = 32;

using Segment = std::pair<int, int>;

// What every symbol is made of: its size, its colour, and whether its
// colours are drawn without lighting.
class MeshWriter
{
public:
    // Sets the vertex and line counts up front, since everything afterwards is written by index.
    // The counts must cover all indices the builder uses, including those that Circle, Cube,
    // TwoRings and Disc fill.
    MeshWriter(OXMesh& mesh, uint32_t colour, bool prelit, int vertices, int lines) : m_Mesh(mesh), m_Colour(colour)
    {
        if (prelit)
            mesh.SetLitMode(0);
        mesh.SetVertexCount(vertices);
        mesh.SetLineCount(lines);
    }

    void Vertex(int index, const NuVector& position)
    {
        m_Mesh.SetVertexPosition(index, &position);
        m_Mesh.SetVertexColor(index, m_Colour);
        m_Mesh.SetVertexSpecularColor(index, 0);
    }
    // Fills consecutive indices: three positions from 4 go to vertices 4, 5 and 6. Lines numbers
    // its segments the same way.
    void Vertices(int first, std::initializer_list<NuVector> positions)
    {
        for (const NuVector& position : positions)
            Vertex(first++, position);
    }
    void Line(int index, int a, int b) { m_Mesh.SetLine(index, a, b); }
    void Lines(int first, std::initializer_list<Segment> segments)
    {
        for (const Segment& segment : segments)
            Line(first++, segment.first, segment.second);
    }

    // Count vertices on a circle of the radius in the plane whose two axes
    // the selector names, at the offset along the third, joined in a loop
    // by as many lines of the same indices.
    void Circle(int first, int count, float radius, const NuVector& selector, float offset)
    {
        // The nonzero components of the selector pick the plane: (1, 0, 1) puts the cosine on x,
        // the sine on z and the offset on y. Lines take the same indices as the vertices, so a
        // caller's extra lines must start after them.
        float angle = 0;
        for (int step = 0; step < count; ++step) {
            const float c = radius * std::cos(angle), s = radius * std::sin(angle);
            // Stays as it is when the selector names fewer than two axes, which would put all the
            // vertices on one point.
            NuVector position(offset, offset, offset);
            if (selector.x != 0 && selector.y != 0)
                position = NuVector(c, s, offset);
            else if (selector.x != 0 && selector.z != 0)
                position = NuVector(c, offset, s);
            else if (selector.y != 0 && selector.z != 0)
                position = NuVector(offset, c, s);
            Vertex(first + step, position);
            angle += FullTurn / static_cast<float>(count);
        }
        for (int step = 0; step + 1 < count; ++step)
            Line(first + step, first + step, first + step + 1);
        // With a count of 0 the closing line would get the index before first.
        if (count > 0)
            Line(first + count - 1, first + count - 1, first);
    }

    // The 2 × 2 × 2 cube about the origin.
    void Cube()
    {
        Vertices(0, { NuVector(-1, -1, -1), NuVector(1, -1, -1), NuVector(1, 1, -1), NuVector(-1, 1, -1),
                      NuVector(-1, -1, 1), NuVector(1, -1, 1), NuVector(1, 1, 1), NuVector(-1, 1, 1) });
        Lines(0, { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 },
                   { 2, 6 }, { 3, 7 } });
    }

    // Two unit rings about z at the two heights, joined at four points a
    // quarter turn apart.
    void TwoRings(float bottom, float top)
    {
        // The second ring starts at vertex 32, so vertex k + 32 lies straight above vertex k.
        // Eight steps of a 32-step ring are a quarter turn, hence the joins at 0, 8, 16 and 24. It
        // needs 64 vertices and 64 + 4 = 68 lines.
        const NuVector xy(1, 1, 0);
        Circle(0, RingVertices, 1, xy, bottom);
        Circle(RingVertices, RingVertices, 1, xy, top);
        Lines(2 * RingVertices, { { 0, 32 }, { 8, 40 }, { 16, 48 }, { 24, 56 } });
    }

    // Vertices 0 to 31 on the unit circle of the x-y plane, joined in a loop.
    void Disc()
    {
        for (int k = 0; k < RingVertices; ++k) {
            const float angle = static_cast<float>(k) * DiscStep;
            Vertex(k, NuVector(std::cos(angle), std::sin(angle), 0));
        }
        for (int k = 0; k + 1 < RingVertices; ++k)
            Line(k, k, k + 1);
        Line(RingVertices - 1, RingVertices - 1, 0);
    }

    // Vertices 0 to 3: the arrow along z of the emitter shapes, its tip at
    // (0, 0, 1).
    void Arrow()
    {
        // Writes vertices but no lines. Each shape joins them itself, because the shaft ends at a
        // further vertex at (0, 0, 0.5), the base of the head, whose index differs from shape to
        // shape.
        Vertices(0, { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(-0.5f, 0, 0.5f), NuVector(0.5f, 0, 0.5f) });
    }

private:
    OXMesh& m_Mesh;
    uint32_t m_Colour;
};

} // namespace

// Makes a mesh once per slot: id refers to the manager's own field, and a nonzero value means the
// mesh was already made. The null returned then makes the builder stop, so an existing mesh is not
// written again. When creation fails id stays 0, and the next request tries again.
OXMesh* ParticleManager::NewMesh(OX_ID& id, const char* name)
{
    if (id || !m_Context)
        return nullptr;
    OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, name, OX_CREATE_NOCHECK));
    if (!mesh)
        return nullptr;
    mesh->ModifyObjectFlags(BlockOwnObjectFlags, 0);
    id = mesh->GetID();
    return mesh;
}

// Builds on first use, then looks the mesh up by its id, so callers need no separate set-up step.
// Without a context the result is null. ShapeMesh works the same way on the emitter shapes.
OXMesh* ParticleManager::RepresentationMesh(RepresentationKind kind)
{
    BuildRepresentation(kind);
    return m_Context ? OXMesh::Cast(m_Context->GetObjectA(m_RepresentationMeshes[kind])) : nullptr;
}

OXMesh* ParticleManager::ShapeMesh(ShapeKind kind)
{
    BuildShape(kind);
    return m_Context ? OXMesh::Cast(m_Context->GetObjectA(m_ShapeMeshes[kind])) : nullptr;
}

void ParticleManager::BuildRepresentation(RepresentationKind kind)
{
    // Kinds without a builder fall to the default and leave their slot unchanged.
    switch (kind) {
    case GlobalWindMesh: return BuildGlobalWindMesh();
    case LocalWindMesh: return BuildLocalWindMesh();
    case MagnetMesh: return BuildMagnetMesh();
    case VortexMesh: return BuildVortexMesh();
    case DisruptionBoxMesh: return BuildDisruptionBoxMesh();
    case MutationBoxMesh: return BuildMutationBoxMesh();
    case TunnelMesh: return BuildTunnelMesh();
    case PlaneDeflectorMesh: return BuildPlaneDeflectorMesh();
    case InfinitePlaneDeflectorMesh: return BuildInfinitePlaneDeflectorMesh();
    case CylinderDeflectorMesh: return BuildCylinderDeflectorMesh();
    case SphereDeflectorMesh: return BuildSphereDeflectorMesh();
    case BoxDeflectorMesh: return BuildBoxDeflectorMesh();
    default: return;
    }
}

void ParticleManager::BuildShape(ShapeKind kind)
{
    switch (kind) {
    case PointShape: return BuildPointMesh();
    case LinearShape: return BuildLinearMesh();
    case PlanarShape: return BuildPlanarMesh();
    case CubicShape: return BuildCubicMesh();
    case DiscShape: return BuildDiscMesh();
    case CylindricalShape: return BuildCylindricalMesh();
    case SphericalShape: return BuildSphericalMesh();
    default: return;
    }
}

void ParticleManager::BuildPointMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[PointShape], "Point Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Orange, false, 5, 4);
    writer.Arrow();
    writer.Vertex(4, NuVector(0, 0, 0.5f));
    // The shaft goes from 0 to 4 and stops at the base of the arrowhead, the triangle 1, 2, 3.
    writer.Lines(0, { { 0, 4 }, { 1, 2 }, { 1, 3 }, { 2, 3 } });
}

void ParticleManager::BuildLinearMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[LinearShape], "Linear Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Orange, true, 7, 5);
    writer.Arrow();
    writer.Vertices(4, { NuVector(-1, 0, 0), NuVector(1, 0, 0), NuVector(0, 0, 0.5f) });
    writer.Lines(0, { { 0, 6 }, { 1, 2 }, { 1, 3 }, { 4, 5 }, { 2, 3 } });
}

void ParticleManager::BuildPlanarMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[PlanarShape], "Planar Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Orange, true, 9, 8);
    writer.Arrow();
    writer.Vertices(4, { NuVector(-1, -1, 0), NuVector(1, -1, 0), NuVector(-1, 1, 0), NuVector(1, 1, 0),
                         NuVector(0, 0, 0.5f) });
    // The corners are stored row by row, not round the square, so 4 to 7 and 5 to 6 are diagonals
    // and the four sides are 4-5, 4-6, 7-5 and 6-7.
    writer.Lines(0, { { 0, 8 }, { 1, 2 }, { 1, 3 }, { 4, 5 }, { 4, 6 }, { 7, 5 }, { 6, 7 }, { 2, 3 } });
}

void ParticleManager::BuildCubicMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[CubicShape], "Cubic Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Orange, false, 8, 12);
    writer.Cube();
}

void ParticleManager::BuildDiscMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[DiscShape], "Disc Mesh");
    if (!mesh)
        return;
    // The disc's 32 vertices and lines, plus 5 vertices and 4 lines for the arrow. Arrow() is not
    // used here because it writes to vertices 0 to 3, which belong to the ring.
    MeshWriter writer(*mesh, Orange, true, 37, 36);
    writer.Disc();
    writer.Vertices(32, { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(0.5f, 0, 0.5f), NuVector(-0.5f, 0, 0.5f),
                          NuVector(0, 0, 0.5f) });
    writer.Lines(32, { { 32, 36 }, { 33, 34 }, { 33, 35 }, { 34, 35 } });
}

void ParticleManager::BuildCylindricalMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[CylindricalShape], "Cylinder Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Orange, false, 64, 68);
    writer.TwoRings(-1, 1);
}

void ParticleManager::BuildSphericalMesh()
{
    OXMesh* mesh = NewMesh(m_ShapeMeshes[SphericalShape], "Spherical Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Orange, false, 96, 96);
    // Pairs of radius and height. The heights fall by 0.28 from 0.72 to -0.68, and the selector
    // (1, 0, 1) lays the rings level in x and z with the height on y. Six rings of 16 give the 96
    // vertices and 96 lines set above.
    static constexpr std::pair<float, float> Rings[] = { { 0.42f, 0.72f }, { 0.77f, 0.44f }, { 0.96f, 0.16f },
                                                         { 0.98f, -0.12f }, { 0.8f, -0.4f }, { 0.48f, -0.68f } };
    int first = 0;
    for (const auto& [radius, height] : Rings) {
        writer.Circle(first, 16, radius, NuVector(1, 0, 1), height);
        first += 16;
    }
}

void ParticleManager::BuildGlobalWindMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[GlobalWindMesh], "Global Wind Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, WindGreen, false, 8, 7);
    writer.Vertices(0, { NuVector(-1, 0.5f, 0), NuVector(-1, -0.5f, 0), NuVector(1, -0.5f, 0), NuVector(1, 0.5f, 0),
                         NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(0.5f, 0, 0.5f), NuVector(-0.5f, 0, 0.5f) });
    // The first two lines are the diagonals of the rectangle, crossing at its centre; with its two
    // short sides they form a bow tie. The arrow along z starts at that crossing and its shaft
    // runs right up to the tip.
    writer.Lines(0, { { 0, 2 }, { 1, 3 }, { 4, 5 }, { 5, 6 }, { 5, 7 }, { 0, 1 }, { 2, 3 } });
}

void ParticleManager::BuildLocalWindMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[LocalWindMesh], "Local Wind Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, LocalWindGreen, false, 40, 37);
    writer.Disc();
    writer.Vertices(32, { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(0.5f, 0, 0.5f), NuVector(-0.5f, 0, 0.5f),
                          NuVector(-0.705f, 0.705f, 0), NuVector(0.705f, -0.705f, 0), NuVector(-0.705f, -0.705f, 0),
                          NuVector(0.705f, 0.705f, 0) });
    writer.Lines(32, { { 32, 33 }, { 33, 34 }, { 33, 35 }, { 36, 37 }, { 38, 39 } });
}

void ParticleManager::BuildMagnetMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[MagnetMesh], "Magnet Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, MagnetRed, false, 136, 136);
    // Three circles in the y-z plane and the same three in the x-z plane. Each plane takes 12 + 24
    // + 32 = 68 vertices and as many lines, 136 for both. The largest circle, of radius 1, sets
    // the extent of the mesh and with it the magnet's radius.
    const NuVector planes[] = { NuVector(0, 1, 1), NuVector(1, 0, 1) };
    int first = 0;
    for (const NuVector& plane : planes) {
        writer.Circle(first, 12, 0.3f, plane, 0);
        writer.Circle(first + 12, 24, 0.6f, plane, 0);
        writer.Circle(first + 36, 32, 1.0f, plane, 0);
        first += 68;
    }
}

// A spiral of three turns narrowing from the unit circle at z = 0 toward
// the axis at z = 1.
void ParticleManager::BuildVortexMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[VortexMesh], "Vortex Mesh");
    if (!mesh)
        return;
    // Counts vertices, not turns of the spiral. The line stays open, so it needs one line fewer
    // than vertices.
    constexpr int Turns = 64;
    MeshWriter writer(*mesh, VortexPink, false, Turns, Turns - 1);
    float radius = 1;
    float angle = 0;
    for (int vertex = 0; vertex < Turns; ++vertex) {
        // Height is 1 - radius, so the spiral lies on a cone: vertex 32 has radius 0.5 and z =
        // 0.5. The last one, 63, has radius 1/64 and z = 63/64 and so stops just short of the
        // axis.
        writer.Vertex(vertex, NuVector(radius * std::cos(angle), radius * std::sin(angle), 1 - radius));
        radius -= 1.0f / Turns;
        angle += VortexStep;
    }
    for (int line = 0; line + 1 < Turns; ++line)
        writer.Line(line, line, line + 1);
}

void ParticleManager::BuildDisruptionBoxMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[DisruptionBoxMesh], "Disruption Box Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, DisruptionBlue, false, 8, 12);
    // Bare edges with nothing inside; the mutation box has the same cube and is told apart by its
    // diagonals and colour.
    writer.Cube();
}

void ParticleManager::BuildMutationBoxMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[MutationBoxMesh], "Mutation Box Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, MutationBlue, false, 8, 16);
    writer.Cube();
    // The four space diagonals, such as 0 at (-1, -1, -1) to 6 at (1, 1, 1). They follow the
    // cube's 12 edges, which makes the 16 lines reserved above.
    writer.Lines(12, { { 0, 6 }, { 1, 7 }, { 2, 4 }, { 3, 5 } });
}

// The rings are the tunnel's entrance and exit.
void ParticleManager::BuildTunnelMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[TunnelMesh], "Tunnel Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, TunnelGreen, false, 64, 68);
    // Heights 0 and 1 match ApplyTunnel, which carries particles along between local z = 0 and z =
    // 1 and draws them in from negative z.
    writer.TwoRings(0, 1);
}

void ParticleManager::BuildPlaneDeflectorMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[PlaneDeflectorMesh], "DPlane Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Yellow, true, 4, 4);
    // The square lies in the x-z plane, so y is its normal. As in the planar shape, the corners
    // are stored by rows, and the lines run along the sides.
    writer.Vertices(0, { NuVector(-1, 0, -1), NuVector(1, 0, -1), NuVector(-1, 0, 1), NuVector(1, 0, 1) });
    writer.Lines(0, { { 0, 1 }, { 0, 2 }, { 3, 1 }, { 2, 3 } });
}

void ParticleManager::BuildInfinitePlaneDeflectorMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[InfinitePlaneDeflectorMesh], "DInfinite Plane Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Yellow, true, 4, 6);
    writer.Vertices(0, { NuVector(-1, 0, -1), NuVector(1, 0, -1), NuVector(-1, 0, 1), NuVector(1, 0, 1) });
    // The same square as the plane deflector's, with both diagonals added, 0-3 and 1-2, to tell
    // the two symbols apart.
    writer.Lines(0, { { 0, 1 }, { 0, 2 }, { 3, 1 }, { 2, 3 }, { 0, 3 }, { 1, 2 } });
}

void ParticleManager::BuildCylinderDeflectorMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[CylinderDeflectorMesh], "Cylinder Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Yellow, false, 64, 68);
    // The axis is z, from -1 to 1, with radius 1, the same outline as the cylindrical emitter
    // shape but in the deflectors' colour.
    writer.TwoRings(-1, 1);
}

void ParticleManager::BuildSphereDeflectorMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[SphereDeflectorMesh], "DSphere Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Yellow, false, 96, 96);
    // Three unit circles about the origin, one in each coordinate plane. Each takes 32 vertices
    // and lines, so they start at 0, 32 and 64.
    writer.Circle(0, 32, 1, NuVector(1, 1, 0), 0);
    writer.Circle(32, 32, 1, NuVector(1, 0, 1), 0);
    writer.Circle(64, 32, 1, NuVector(0, 1, 1), 0);
}

void ParticleManager::BuildBoxDeflectorMesh()
{
    OXMesh* mesh = NewMesh(m_RepresentationMeshes[BoxDeflectorMesh], "DBox Mesh");
    if (!mesh)
        return;
    MeshWriter writer(*mesh, Yellow, false, 8, 12);
    // The corners are more than a drawing: the deflector takes its box from this mesh, so moving
    // them would change where particles bounce.
    writer.Cube();
}

// The level: a track along +Z of floors, ramps, a narrow bridge and a deck
// that tilts on a hinge, walls where the track is wide, the ball, the
// camera that follows it, checkpoints, two extras and the goal. Every solid
// piece is physicalized by a script of its own from the start; the ball
// only once the level's script runs.
#include "BlockGuids.h"
#include "CompositionBuilder.h"
#include "GameParts.h"
#include "LevelTrack.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXCamera.h"
#include "OXMaterial.h"
#include "OXMesh.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

namespace {

using compose::CompositionBuilder;
using compose::GraphBuilder;
// Slots of the "Physicalize" block's own settings, written with SetLocalParameterValue, as against
// the inputs below, which are written through a GraphBuilder.
enum PhysicalizeSettings { ConvexCountSetting = 0, BallCountSetting, ConcaveCountSetting, ShiftMassCentreSetting };
// Positions of the block's inputs. They are not consecutive, so the explicit numbers must stay
// when an entry is added or removed.
enum PhysicalizeInputs {
    FixedInput = 0,
    FrictionInput,
    ElasticityInput,
    MassInput,
    AutomaticMassCentreInput = 7,
    SurfaceInput = 10,
    FirstShapeInput = 11
};
enum HingeInputs { HingeObject = 0, HingeReferential, HingeLimited, HingeLower, HingeUpper };

constexpr float Pi = 3.14159265f;
// Slabs hang below the heights they are given, so a piece's Top is the surface the ball rolls on,
// whatever this thickness is.
constexpr float SlabThickness = 0.4f;
constexpr float WallHeight = 0.6f;
constexpr float WallThickness = 0.2f;
// Metres of track one repeat of its texture covers.
constexpr float TileMetres = 2.0f;

// ---------------------------------------------------------------------------
// Pictures, drawn here. Sizes are small: each is repeated over the track.

uint32_t TrackPixel(int x, int y)
{
    // Two edges are enough: the repeated tile beside this one brings the seam for the other two.
    if (x < 2 || y < 2)
        return 0xFFD8E4F0u; // the seams between tiles
    // Squares of 31 texels alternate: (10, 10) gives 0 + 0, dark, and (40, 10) gives 1 + 0, light.
    const bool dark = ((x / 31) + (y / 31)) % 2 == 0;
    // An arrow along the track in every tile, pointing the way.
    // Its head is at the far end of the tile, where the texture's y is largest.
    const int dx = std::abs(x - 32);
    // The shaft is five texels wide from row 15 to 49. The head is two slanting strokes, each
    // seven texels wide, that close in as y grows: at row 35 they cover dx 8 to 14, at row 42 dx 1
    // to 7, and at row 49 they meet at the middle.
    const bool arrow = y > 14 && y < 50 && (dx < 3 || (y > 34 && dx <= 49 - y && dx > 42 - y));
    if (arrow)
        return 0xFFF0F4FAu;
    return dark ? 0xFF34587Eu : 0xFF44709Au;
}

uint32_t WallPixel(int x, int y)
{
    // Diagonal stripes eight texels wide, so the pattern repeats every 16. The picture's side has
    // to be a multiple of 16, as its 32 is, for the stripes to meet where it repeats.
    return ((x + y) / 8) % 2 == 0 ? 0xFFE86A1Cu : 0xFFF4F0E8u;
}

uint32_t BridgePixel(int x, int y)
{
    if (y % 16 < 2)
        return 0xFF4A2C14u; // the gaps between planks
    // A streak is one column that runs across a whole plank. The plank's number shifts the
    // columns, so streaks do not line up between planks: column 0 has one on plank 0 (0 is below
    // 3) but none on plank 1 (13 is not).
    const int grain = (x * 7 + (y / 16) * 13) % 23 < 3 ? 24 : 0;
    // A streak lowers red by 24 and green by 12 and leaves blue alone, so it reads as a darker
    // brown.
    return 0xFF000000u | static_cast<uint32_t>(0xA0 - grain) << 16 | static_cast<uint32_t>(0x68 - grain / 2) << 8 |
           0x30u;
}

uint32_t DeckPixel(int x, int y)
{
    // The stripes are 11 texels wide and repeat every 22, which is why this picture is 44 a side
    // and not a power of two: two whole periods fit and the diagonals meet at its edges.
    return ((x + y) / 11) % 2 == 0 ? 0xFFF2C40Cu : 0xFF1C1C1Cu;
}

uint32_t BallPixel(int x, int y)
{
    // Rows 14 to 17 are the middle four of the 32 the ball's picture has. A picture of another
    // height needs another range.
    if (y >= 14 && y < 18)
        return 0xFFFFFFFFu; // the equator
    // Eight sectors of two colours around the ball make its rolling visible.
    return (x / 8) % 2 == 0 ? 0xFFD0201Cu : 0xFFF8D020u;
}

uint32_t GoalPixel(int x, int y)
{
    return ((x / 8) + (y / 8)) % 2 == 0 ? 0xFF101010u : 0xFFF8F8F8u;
}

uint32_t CheckpointPixel(int x, int)
{
    return (x / 8) % 2 == 0 ? 0xFF20C040u : 0xFFE0FFE0u;
}

// Lit, yet readable in the dark too.
OXMaterial* TrackMaterial(CompositionBuilder& composition, const char* name, OXTexture* texture, float glow = 0.45f)
{
    // A null from the composition is passed on to the caller, which stores it; Build finds out
    // later by asking the composition whether it is complete.
    OXMaterial* material = composition.Textured(name, texture);
    if (material) {
        material->SetEmissive(NuColor(glow, glow, glow, 1.0f));
        material->SetAmbient(NuColor(0.3f, 0.3f, 0.3f, 1.0f));
    }
    return material;
}

// ---------------------------------------------------------------------------
// Meshes

// A block of six four-cornered faces, given by its corners around its
// centre: bottom then top, each (-x,-z), (-x,+z), (+x,+z), (+x,-z). Texture
// coordinates follow the world, a repeat every TileMetres.
OXMesh* BlockMesh(CompositionBuilder& composition, const std::string& name, const std::array<NuVector, 8>& corner,
                  OXMaterial* material)
{
    // Corner indices of each face, wound as the builder's boxes are.
    static const int quads[6][4] = {
        {4, 5, 6, 7}, // top
        {0, 3, 2, 1}, // bottom
        {0, 1, 5, 4}, // -x
        {3, 7, 6, 2}, // +x
        {0, 4, 7, 3}, // -z
        {1, 2, 6, 5}, // +z
    };
    // Corners are repeated for each face, 24 vertices instead of eight, because a corner needs
    // different texture coordinates on the three faces that share it.
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    std::vector<std::pair<float, float>> uvs;
    // Each face adds four vertices and two triangles that share its first corner. For the second
    // face first is 4, giving (4, 5, 6) and (4, 6, 7).
    for (int face = 0; face < 6; ++face) {
        const int first = static_cast<int>(vertices.size());
        for (int index : quads[face]) {
            const NuVector& p = corner[static_cast<size_t>(index)];
            // The corners are measured from the block's centre, so the pattern is laid out from
            // there: a floor 15 long runs from -3.75 to 3.75 repeats. On a ramp the level distance
            // counts, not the length of the slope.
            vertices.push_back(p);
            // Top and bottom map x and z; the sides map their length and height.
            if (face < 2)
                uvs.emplace_back(p.x / TileMetres, p.z / TileMetres);
            else if (face < 4)
                uvs.emplace_back(p.z / TileMetres, p.y / TileMetres);
            else
                uvs.emplace_back(p.x / TileMetres, p.y / TileMetres);
        }
        faces.insert(faces.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    OXMesh* mesh = composition.Mesh(name.c_str(), vertices, faces, material);
    // Vertices and coordinates were pushed in step, so one index serves both. Without a mesh the
    // loop does not run and null is returned.
    for (int vertex = 0; mesh && vertex < static_cast<int>(uvs.size()); ++vertex)
        mesh->SetVertexTextureCoordinates(vertex, uvs[static_cast<size_t>(vertex)].first,
                                          uvs[static_cast<size_t>(vertex)].second);
    return mesh;
}

// ---------------------------------------------------------------------------
// The track

// A piece of track from z0 to z1, its top at top0 rising or falling to
// top1, half as wide as given.
struct Piece
{
    // Also the start of the names of the piece's walls, so it must be unique along the track.
    const char* Name;
    float HalfWidth;
    // Z0 must be the smaller, since Slab takes it as the -z end.
    float Z0, Z1;
    float Top0, Top1;
    enum Kind { Floor, Bridge, Deck } Look;
    // Side walls; the wall that closes an end of the track is built only for pieces that have
    // them.
    bool Walls;
};

// Ordered along the track. Neighbours meet at the same z and height, apart from the deck, which
// has a gap of 0.2 at both ends so that it can turn without touching them. When a piece is moved,
// its neighbours, the markers' positions below and the end wall test in Track have to follow.
constexpr Piece Pieces[] = {
    {"Start Floor", 3.0f, -5.0f, 10.0f, 0.0f, 0.0f, Piece::Floor, true},
    {"Ramp Up", 2.5f, 10.0f, 18.0f, 0.0f, 2.0f, Piece::Floor, true},
    {"Upper Floor", 3.0f, 18.0f, 26.0f, 2.0f, 2.0f, Piece::Floor, true},
    {"Narrow Bridge", 0.8f, 26.0f, 38.0f, 2.0f, 2.0f, Piece::Bridge, false},
    {"Landing", 3.0f, 38.0f, 44.0f, 2.0f, 2.0f, Piece::Floor, true},
    {"Tilting Deck", 2.0f, 44.2f, 53.8f, 2.0f, 2.0f, Piece::Deck, false},
    {"Ramp Down", 2.5f, 54.0f, 60.0f, 2.0f, 0.5f, Piece::Floor, true},
    {"Goal Floor", 3.0f, 60.0f, 72.0f, 0.5f, 0.5f, Piece::Floor, true},
};

// Where the markers the ball passes stand, at the ball's height.
constexpr float CheckpointZ[] = {20.0f, 40.0f};
// Pairs by index with the array before it, and must equal the surface height of the piece at that
// z: 20 lies on "Upper Floor" and 40 on "Landing", both at 2. The same holds for the extras and
// the goal.
constexpr float CheckpointTop[] = {2.0f, 2.0f};
constexpr float ExtraZ[] = {23.0f, 41.5f};
constexpr float ExtraTop[] = {2.0f, 2.0f};
constexpr float GoalZ = 68.0f;
constexpr float GoalTop = 0.5f;
// Lies on "Start Floor", whose surface is at 0; the start positions therefore add no floor height.
constexpr float StartZ = -2.0f;

// Builds the level in one pass over a composition and parts it only refers to, so both must
// outlive it. Materials and shared meshes are kept in members for the steps that follow.
class LevelBuilder
{
public:
    LevelBuilder(CompositionBuilder& composition, Parts& parts) : m_Composition(composition), m_Parts(parts) {}

    // Materials come first, because the later steps read them from the members. The helpers skip
    // what they could not make, and the composition is asked once, before the level's script is
    // built on the objects. The ball and camera are handed to the parts before that check, so they
    // can be set even when this returns false.
    bool Build(std::vector<std::string>& faults)
    {
        Materials();
        LevelTrack track;
        track.state = m_Parts.state;
        for (const Piece& piece : Pieces)
            Track(piece);
        Ball(track);
        Markers(track);
        for (size_t extra = 0; extra < std::size(ExtraZ); ++extra)
            track.extras.push_back(Extra(static_cast<int>(extra) + 1, ExtraZ[extra], ExtraTop[extra]));
        m_Parts.ball = track.ball;
        m_Parts.camera = track.camera;
        if (!m_Composition.IsComplete()) {
            faults.insert(faults.end(), m_Composition.Faults().begin(), m_Composition.Faults().end());
            return false;
        }
        m_Parts.level = BuildLevelScript(m_Composition, track, faults);
        return m_Parts.level != nullptr;
    }

private:
    // The picture sizes belong to the patterns: the pixel functions count on them for their
    // repeats, and for the ball's equator, so change both together.
    void Materials()
    {
        m_Floor = TrackMaterial(m_Composition, "Track Material",
                                m_Composition.Picture("Track Texture", 64, 64, TrackPixel));
        m_Wall = TrackMaterial(m_Composition, "Wall Material", m_Composition.Picture("Wall Texture", 32, 32, WallPixel));
        m_Bridge = TrackMaterial(m_Composition, "Bridge Material",
                                 m_Composition.Picture("Bridge Texture", 64, 64, BridgePixel));
        m_Deck = TrackMaterial(m_Composition, "Deck Material", m_Composition.Picture("Deck Texture", 44, 44, DeckPixel));
        m_BallMaterial = TrackMaterial(m_Composition, "Ball Material",
                                       m_Composition.Picture("Ball Texture", 64, 32, BallPixel), 0.35f);
        m_Goal = TrackMaterial(m_Composition, "Goal Material", m_Composition.Picture("Goal Texture", 32, 32, GoalPixel),
                               0.6f);
        m_Checkpoint = TrackMaterial(m_Composition, "Checkpoint Material",
                                     m_Composition.Picture("Checkpoint Texture", 32, 8, CheckpointPixel), 0.6f);
        m_Gold = m_Composition.Flat("Extra Material", NuColor(1.0f, 0.82f, 0.2f, 1.0f));
        m_Core = m_Composition.Flat("Extra Core Material", NuColor(0.3f, 0.9f, 1.0f, 1.0f));
        m_Glow = m_Composition.Flat("Extra Glow Material", NuColor(0.3f, 0.9f, 1.0f, 1.0f), 0.45f);
    }

    // A block between two heights at each end, around its centre.
    OX3dEntity* Slab(const std::string& name, float x0, float x1, float z0, float z1, float top0, float top1,
                     float thickness, OXMaterial* material)
    {
        // The centre lies half a thickness below the mean of the two tops. "Ramp Up" goes from 0
        // to 2 over z 10 to 18 with a thickness of 0.4, so its centre is at height 0.8 and z 14.
        const NuVector centre((x0 + x1) / 2, (top0 + top1) / 2 - thickness / 2, (z0 + z1) / 2);
        const auto at = [&](float x, float y, float z) { return NuVector(x, y, z) - centre; };
        // The order is the one BlockMesh expects, bottom four and then top four. It holds only for
        // x0 < x1 and z0 < z1; swapped ends would turn the faces inside out. For "Ramp Up" the top
        // corners come to -0.8 at the near end and 1.2 at the far end.
        const std::array<NuVector, 8> corners = {
            at(x0, top0 - thickness, z0), at(x0, top1 - thickness, z1), at(x1, top1 - thickness, z1),
            at(x1, top0 - thickness, z0), at(x0, top0, z0), at(x0, top1, z1), at(x1, top1, z1), at(x1, top0, z0)};
        OXMesh* mesh = BlockMesh(m_Composition, name + " Mesh", corners, material);
        return m_Composition.Object(name.c_str(), centre, mesh);
    }

    // The piece's body: fixed and concave, or moving and convex.
    OXBehavior* Body(OX3dEntity* piece, bool fixed, float mass = 1.0f)
    {
        // Lets callers pass the result of Slab straight in, even when it is null.
        if (!piece)
            return nullptr;
        GraphBuilder script = m_Composition.Script(piece, "Body");
        OXBehavior* body = script.Block(PhysicalizeGuid, "Physicalize");
        if (!body)
            return nullptr;
        const int none = 0;
        const int one = 1;
        // Exactly one shape is declared, of one kind or the other. The counts have to be in place
        // when the callback tells the block that its settings changed, and the inputs, the shape
        // among them, are filled after that.
        body->SetLocalParameterValue(ConvexCountSetting, fixed ? &none : &one, sizeof(int));
        body->SetLocalParameterValue(BallCountSetting, &none, sizeof(int));
        body->SetLocalParameterValue(ConcaveCountSetting, fixed ? &one : &none, sizeof(int));
        body->CallCallbackFunction(OXCB_SETTINGSEDITED);
        script.Value(body, FixedInput, fixed ? 1 : 0);
        script.Value(body, MassInput, mass);
        OXMesh* mesh = OX3dEntity::Cast(piece)->GetCurrentMesh();
        // The surface is named after the mesh, such as "Landing Mesh", and after the piece itself
        // when there is no mesh or it has no name.
        script.Text(body, SurfaceInput, mesh && mesh->GetName() ? mesh->GetName() : piece->GetName());
        script.Object(body, FirstShapeInput, mesh);
        script.Start(body);
        return body;
    }

    // Builds one row of the table: the slab, its body, then the walls if it has them, each wall an
    // object with a fixed body of its own.
    void Track(const Piece& piece)
    {
        OXMaterial* material = piece.Look == Piece::Bridge ? m_Bridge : piece.Look == Piece::Deck ? m_Deck : m_Floor;
        OX3dEntity* slab = Slab(piece.Name, TrackCentreX - piece.HalfWidth, TrackCentreX + piece.HalfWidth, piece.Z0,
                                piece.Z1, piece.Top0, piece.Top1, SlabThickness, material);
        // A floor to the floor manager, which the ball's shadow falls on.
        if (slab)
            m_Composition.Mark(slab, "Floor", 0);
        // The deck is the one piece that moves, so it gets a convex body with a hinge in place of
        // a fixed concave one.
        if (piece.Look == Piece::Deck)
            Hinged(slab);
        else
            Body(slab, true);
        if (!piece.Walls)
            return;
        for (const float side : {-1.0f, 1.0f}) {
            // Walls stand outside the piece's width and take nothing from it: with a half width of
            // 3 the right one spans 3 to 3.2 from the track's centre. On the left the outer side
            // is the smaller x, hence the min and max below.
            const float inner = TrackCentreX + side * piece.HalfWidth;
            const float outer = inner + side * WallThickness;
            const std::string name = std::string(piece.Name) + (side < 0 ? " Left Wall" : " Right Wall");
            // Raising the top by WallHeight and thickening by the same amount keeps the wall's
            // underside level with the floor's, and its two tops follow a ramp's slope.
            Body(Slab(name, std::min(inner, outer), std::max(inner, outer), piece.Z0, piece.Z1,
                      piece.Top0 + WallHeight, piece.Top1 + WallHeight, SlabThickness + WallHeight, m_Wall),
                 true);
        }
        // The track's two ends are closed.
        if (piece.Z0 < -4.0f || piece.Z1 > 70.0f) {
            // The near end is told by z below -4 and the far end by z beyond 70, which only the
            // first and last pieces meet. The depth points away from the track, so the walls span
            // -5.2 to -5 and 72 to 72.2.
            const float z = piece.Z0 < -4.0f ? piece.Z0 : piece.Z1;
            const float depth = piece.Z0 < -4.0f ? -WallThickness : WallThickness;
            const float top = piece.Z0 < -4.0f ? piece.Top0 : piece.Top1;
            // Wider than the floor by a wall's thickness on both sides, to close the corners with
            // the side walls.
            Body(Slab(std::string(piece.Name) + " End Wall", -piece.HalfWidth - WallThickness,
                      piece.HalfWidth + WallThickness, std::min(z, z + depth), std::max(z, z + depth),
                      top + WallHeight, top + WallHeight, SlabThickness + WallHeight, m_Wall),
                 true);
        }
    }

    // The deck turns about the track's axis on a fixed pivot; its mass sits
    // below the axis, so that it rights itself once the ball has passed.
    void Hinged(OX3dEntity* deck)
    {
        if (!deck)
            return;
        // A body that moves, of mass 6, in the deck's own script; the hinge below holds it in
        // place.
        OXBehavior* body = Body(deck, false, 6.0f);
        if (body) {
            const NuVector below(0.0f, -1.5f, 0.0f);
            body->SetLocalParameterValue(ShiftMassCentreSetting, &below, sizeof(below));
            // Opens the script that Body has already made, found as the block's parent, rather
            // than adding a second one to the deck.
            GraphBuilder script(m_Composition.Context(), body->GetParent());
            // The automatic mass centre is turned off so that the shift given above decides where
            // it lies.
            script.Value(body, AutomaticMassCentreInput, 0);
        }
        NuVector axisAt;
        deck->GetPosition(&axisAt);
        // The pivot and the axis have no mesh. Both stand at the deck's centre, so the deck turns
        // about its own middle.
        OX3dEntity* pivot = m_Composition.Object("Deck Pivot", axisAt, nullptr);
        // The hinge turns about its referential's Z, here the track's.
        OX3dEntity* axis = m_Composition.Object("Deck Axis", axisAt, nullptr);
        if (!pivot || !axis)
            return;
        GraphBuilder script = m_Composition.Script(pivot, "Body");
        OXBehavior* post = script.Block(PhysicalizeGuid, "Physicalize");
        if (post) {
            const int none = 0;
            // All three counts are zero: the pivot is a body without a shape, there to be fixed
            // and carry the hinge, not to be hit.
            for (int setting : {ConvexCountSetting, BallCountSetting, ConcaveCountSetting})
                post->SetLocalParameterValue(setting, &none, sizeof(int));
            post->CallCallbackFunction(OXCB_SETTINGSEDITED);
        }
        script.Value(post, FixedInput, 1);
        OXBehavior* hinge = script.Block(SetPhysicsHingeGuid, "Deck Hinge");
        // The hinge's block runs in the pivot's script, and the deck is named as the other body it
        // joins.
        script.Object(hinge, HingeObject, deck);
        script.Object(hinge, HingeReferential, axis);
        script.Value(hinge, HingeLimited, 1);
        // Equal limits to both sides keep the deck from turning over.
        script.Value(hinge, HingeLower, -14.0f);
        script.Value(hinge, HingeUpper, 14.0f);
        script.Start(post);
        // Once the deck has its body too.
        script.Link(post, 0, hinge, 0, 2);
    }

    void Ball(LevelTrack& track)
    {
        // One radius above a floor at height 0, so the ball just touches it.
        const NuVector start(TrackCentreX, BallRadius, StartZ);
        track.ball = m_Composition.Object(BallName, start, m_Composition.Ball("Ball Mesh", BallRadius, m_BallMaterial, BallRings, BallSides));
        // The camera hangs on this anchor and not on the ball, whose rolling would swing it
        // around.
        track.anchor = m_Composition.Object("Ball Anchor", start, nullptr);
        // Behind the ball and above it, since the track runs along +Z.
        track.camera = m_Composition.Camera(CameraName, start + NuVector(0.0f, 3.2f, -7.0f), start, 0.9f);
        if (track.anchor && track.camera)
            track.anchor->AddChild(track.camera);
    }

    OX3dEntity* Stripe(const std::string& name, float z, float top, float halfWidth, OXMaterial* material)
    {
        // A strip 0.6 long and 0.02 thick whose underside lies on the floor. Its raised top keeps
        // it from flickering against the surface, and it gets no body, so the ball is not stopped
        // by it.
        return Slab(name, TrackCentreX - halfWidth, TrackCentreX + halfWidth, z - 0.3f, z + 0.3f, top + 0.02f,
                    top + 0.02f, 0.02f, material);
    }

    void Markers(LevelTrack& track)
    {
        // A little above the resting height, so that a ball put here does not begin inside the
        // floor. "Start" and "Respawn" are separate objects that begin at the same place.
        const NuVector start(TrackCentreX, BallRadius + 0.1f, StartZ);
        track.start = m_Composition.Object("Start", start, nullptr);
        track.respawn = m_Composition.Object("Respawn", start, nullptr);
        // The stripe is what the player sees; the empty object over it is what the level's script
        // receives, in order along the track. Names count from 1.
        for (size_t index = 0; index < std::size(CheckpointZ); ++index) {
            const std::string name = "Checkpoint " + std::to_string(index + 1);
            Stripe(name + " Line", CheckpointZ[index], CheckpointTop[index], 2.9f, m_Checkpoint);
            track.checkpoints.push_back(m_Composition.Object(
                name.c_str(), NuVector(TrackCentreX, CheckpointTop[index] + BallRadius + 0.1f, CheckpointZ[index]),
                nullptr));
        }
        Stripe("Goal Pad", GoalZ, GoalTop, 2.9f, m_Goal);
        // A post 0.3 square and 3 high around its centre, one mesh for both posts.
        OXMesh* post = BlockMesh(m_Composition, "Goal Post Mesh",
                                 {NuVector(-0.15f, -1.5f, -0.15f), NuVector(-0.15f, -1.5f, 0.15f),
                                  NuVector(0.15f, -1.5f, 0.15f), NuVector(0.15f, -1.5f, -0.15f),
                                  NuVector(-0.15f, 1.5f, -0.15f), NuVector(-0.15f, 1.5f, 0.15f),
                                  NuVector(0.15f, 1.5f, 0.15f), NuVector(0.15f, 1.5f, -0.15f)},
                                 m_Goal);
        // Half the post's height above the floor puts its foot on it, and 2.6 keeps both posts on
        // the pad, whose half width is 2.9. They have no bodies.
        for (const float side : {-2.6f, 2.6f})
            m_Composition.Object(side < 0 ? "Goal Left Post" : "Goal Right Post",
                                 NuVector(TrackCentreX + side, GoalTop + 1.5f, GoalZ), post);
        track.goal = m_Composition.Object("Goal", NuVector(TrackCentreX, GoalTop + BallRadius, GoalZ), nullptr);
    }

    // An extra of the gravity library: a core among small balls that circle
    // it, over a glow on the floor. Their names tell the extra's block which
    // is which; each small ball and the core carry a frame with a script.
    OX3dEntity* Extra(int number, float z, float top)
    {
        // Fourteen characters, then what the part is.
        const std::string prefix = "Extra " + std::to_string(number) + " Spirit";
        const NuVector centre(TrackCentreX, top + BallRadius + 0.2f, z);
        OX3dEntity* extra = m_Composition.Object(("Extra " + std::to_string(number)).c_str(), centre, nullptr);
        if (!extra)
            return nullptr;
        // The first extra makes the meshes and later ones share them. The small ball's mesh stands
        // for all three in this test.
        if (!m_SmallBall) {
            m_SmallBall = m_Composition.Ball("Extra Small Mesh", 0.16f, m_Gold, BallRings, BallSides);
            m_CoreBall = m_Composition.Ball("Extra Core Mesh", 0.35f, m_Core, BallRings, BallSides);
            m_GlowMesh = BlockMesh(m_Composition, "Extra Glow Mesh",
                                   {NuVector(-1.0f, 0.0f, -1.0f), NuVector(-1.0f, 0.0f, 1.0f), NuVector(1.0f, 0.0f, 1.0f),
                                    NuVector(1.0f, 0.0f, -1.0f), NuVector(-1.0f, 0.01f, -1.0f),
                                    NuVector(-1.0f, 0.01f, 1.0f), NuVector(1.0f, 0.01f, 1.0f),
                                    NuVector(1.0f, 0.01f, -1.0f)},
                                   m_Glow);
        }
        // Makes one part at an offset from the extra's centre and hangs it on the extra. The names
        // continue the prefix, as in "Extra 1 SpiritBall0 Frame"; its fourteen characters hold
        // only while the extra's number has one digit.
        const auto part = [&](const std::string& suffix, OXMesh* mesh, const NuVector& offset, bool framed) {
            OX3dEntity* child = m_Composition.Object((prefix + suffix).c_str(), centre + offset, mesh);
            if (!child)
                return;
            extra->AddChild(child);
            if (!framed)
                return;
            OX3dEntity* frame =
                m_Composition.Object((prefix + suffix + " Frame").c_str(), centre + offset, nullptr);
            if (!frame)
                return;
            child->AddChild(frame);
            // The script is wanted even though nothing is put in it here, so the returned builder
            // is dropped.
            m_Composition.Script(frame, "Frame");
        };
        // The radius cancels out: the centre is at top + BallRadius + 0.2, so the glow lies 0.02
        // above the floor whatever the ball's size.
        part("Floor", m_GlowMesh, NuVector(0.0f, -BallRadius - 0.18f, 0.0f), false);
        part("Ball0", m_CoreBall, NuVector(), true);
        // Counts from 1 because "Ball0" is the core. With four balls the first is at (0, 0.3, 2)
        // from the centre and the second at (-2, 0, 0); odd ones sit 0.3 higher.
        for (int ball = 1; ball <= SmallBalls; ++ball) {
            const float around = 2.0f * Pi * static_cast<float>(ball) / SmallBalls;
            part("Ball" + std::to_string(ball), m_SmallBall,
                 NuVector(2.0f * std::cos(around), 0.3f * static_cast<float>(ball % 2), 2.0f * std::sin(around)), true);
        }
        return extra;
    }

public:
    // The spacing around the circle is worked out from this number, so the balls stay evenly
    // spread when it changes.
    static constexpr int SmallBalls = 4;

private:
    CompositionBuilder& m_Composition;
    Parts& m_Parts;
    // Null until Materials has run, and still null afterwards if a material could not be made.
    OXMaterial* m_Floor = nullptr;
    OXMaterial* m_Wall = nullptr;
    OXMaterial* m_Bridge = nullptr;
    OXMaterial* m_Deck = nullptr;
    OXMaterial* m_BallMaterial = nullptr;
    OXMaterial* m_Goal = nullptr;
    OXMaterial* m_Checkpoint = nullptr;
    OXMaterial* m_Gold = nullptr;
    OXMaterial* m_Core = nullptr;
    OXMaterial* m_Glow = nullptr;
    // Made by the first call of Extra, not by Materials.
    OXMesh* m_SmallBall = nullptr;
    OXMesh* m_CoreBall = nullptr;
    OXMesh* m_GlowMesh = nullptr;
};

} // namespace

// Needs parts.state to be set beforehand; on success parts holds the ball, the camera and the
// level's script.
bool BuildLevel(CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults)
{
    // Checked before anything is made, so this failure adds nothing to the composition.
    if (!parts.state) {
        faults.push_back("the level needs the game state");
        return false;
    }
    return LevelBuilder(composition, parts).Build(faults);
}

} // namespace game

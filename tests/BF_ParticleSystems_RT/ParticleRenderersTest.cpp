// The nine renderers through a render context that records: texture cells,
// colours, the batches of quads and the states, which every renderer
// leaves as it found them.
#include "OXGroup.h"
#include "OXRenderManager.h"
#include "OXRasterizerEnums.h"
#include "ParticleFixture.h"
#include "ParticleRenderers.h"
#include "StateRecordingRenderContext.h"

namespace {

using namespace particletest;

constexpr uint32_t SharedTextured = 0x10000215;

class ParticleRenderersTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        camera = Entity("Camera", NuVector(0, 0, -10));
        recording.Viewpoint = camera;
        // What the scene's last material left.
        recording.SetState(NU_RS_ZWRITEENABLE, 1);
        recording.SetState(NU_RS_CULLMODE, 3);
        recording.SetState(NU_RS_SRCBLEND, 2);
        recording.SetState(NU_RS_DESTBLEND, 1);
        recording.SetState(NU_RS_SHADEMODE, 2);
        recording.SetTextureHandle(7, 0);
        for (int state : { NU_TSS_TEXTUREBLENDMODE, NU_TSS_MAGFILTER, NU_TSS_MINFILTER, NU_TSS_TEXTURETRANSFORMFLAGS,
                           NU_TSS_TEXCOORDINDEX })
            recording.SetTextureStageState(state, 1, 0);
        recording.SetTextureStageState(NU_TSS_COMBINEPRESET, 2, 1);
        // Drops what the set-up itself recorded. The test without particles expects an empty list
        // of changes, and the states set above would otherwise be in it.
        recording.Forget();
    }
    // Fills a pool of count records completely, in rows of a hundred: particle 250 stands at (50,
    // 2, 0). The default velocity is not zero, which matters for comets, as one at rest is left
    // out of the drawing.
    std::unique_ptr<BareEmitter<>> Emitter(int count, int rendering, const NuVector& velocity = NuVector(0, 0.01f, 0))
    {
        auto emitter = std::make_unique<BareEmitter<>>(context, owner->GetID(), count);
        emitter->Rendering = rendering;
        emitter->SourceBlend = BlendSourceAlpha;
        emitter->DestinationBlend = BlendOne;
        for (int index = 0; index < count; ++index)
            emitter->Add(NuVector(static_cast<float>(index % 100), static_cast<float>(index / 100), 0), velocity);
        return emitter;
    }
    // The renderer is chosen by the argument, not by the emitter's own Rendering, so one emitter
    // can be passed through all of them.
    void Draw(int rendering, ParticleEmitter& emitter)
    {
        RendererOf(rendering)(&recording, owner, &emitter);
    }

    StateRecordingRenderContext recording;
    OX3dEntity* camera = nullptr;
};

} // namespace

TEST_F(ParticleRenderersTest, TextureCellsAreASquareGridReadRowByRow)
{
    // The grid has as many cells a side as the root of the count, rounded up. For frame 4 of 5
    // that is 3, and 4 % 3 = 1 and 4 / 3 = 1 give (1/3, 1/3). Frame -1 of 4 keeps its sign in the
    // remainder and lands at U -0.5; a count of 0 gives one whole cell.
    struct Case {
        int Frame, Count;
        float U, V, Side;
    } const cases[] = {
        { 0, 1, 0, 0, 1 }, { 3, 4, 0.5f, 0.5f, 0.5f }, { 1, 4, 0.5f, 0, 0.5f }, { 4, 5, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f },
        { 7, 9, 1 / 3.0f, 2 / 3.0f, 1 / 3.0f }, { -1, 4, -0.5f, 0, 0.5f }, { 3, 0, 0, 0, 1 },
    };
    for (const Case& row : cases) {
        const TextureCell cell = CellOfFrame(row.Frame, row.Count);
        EXPECT_FLOAT_EQ(cell.U, row.U) << row.Frame << " of " << row.Count;
        EXPECT_FLOAT_EQ(cell.V, row.V) << row.Frame << " of " << row.Count;
        EXPECT_FLOAT_EQ(cell.Side, row.Side) << row.Frame << " of " << row.Count;
    }
}

TEST_F(ParticleRenderersTest, ColoursArePackedHeldToTheirByte)
{
    auto emitter = Emitter(1, RenderPoint);
    // Red 1.5 is held to FF and green -0.2 to 00; blue 0.5 * 255 = 127.5 is cut to 127, or 7F.
    // With full alpha in front this packs to FFFF007F.
    emitter->Particles->Color = NuColor(1.5f, -0.2f, 0.5f, 1);
    Draw(RenderPoint, *emitter);
    ASSERT_EQ(recording.Draws.size(), 1u);
    EXPECT_EQ(recording.Draws[0].Type, NU_POINTLIST);
    EXPECT_EQ(recording.Draws[0].Colors[0], 0xFFFF007Fu);
}

TEST_F(ParticleRenderersTest, SpritesGoInBatchesOfAThousand)
{
    auto emitter = Emitter(2500, RenderSprite);
    emitter->TextureFrameCount = 4;
    // Frame 3 of 4 is the cell at (0.5, 0.5) with side 0.5, so the first corner of a quad reads
    // (0.5, 0.5) and the third, opposite one (1, 1).
    for (Particle* particle : LiveParticles(*emitter))
        particle->TextureFrame = 3;
    Draw(RenderSprite, *emitter);
    ASSERT_EQ(recording.Draws.size(), 3u);
    const int quads[] = { 1000, 1000, 500 };
    for (int batch = 0; batch < 3; ++batch) {
        const RecordedPrimitive& draw = recording.Draws[static_cast<size_t>(batch)];
        EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
        EXPECT_EQ(draw.Flags, SharedTextured);
        EXPECT_EQ(draw.VertexCount, 4 * quads[batch]);
        ASSERT_EQ(draw.IndexCount, 6 * quads[batch]);
        // Indices start at 0 again in each batch: the last batch of 500 quads ends at 4 * 500 - 1
        // = 1999, not at 9999.
        EXPECT_EQ(draw.Indices[6 * quads[batch] - 1], 4 * quads[batch] - 1);
        EXPECT_EQ(draw.TextureCoordinates[0], std::make_pair(0.5f, 0.5f));
        EXPECT_EQ(draw.TextureCoordinates[2], std::make_pair(1.0f, 1.0f));
    }
    EXPECT_EQ((std::vector<uint16_t>(recording.Draws[0].Indices.begin(), recording.Draws[0].Indices.begin() + 12)),
              (std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }));
    // A camera-facing square of side 1 about the newest particle.
    const NuVector centre = emitter->Particles->Position;
    // The newest particle heads the live list and is drawn first, so its corners open the first
    // batch. Corners 0 and 2 are opposite ends of the diagonal.
    EXPECT_EQ(recording.Draws[0].Positions[0], centre + NuVector(-0.5f, 0.5f, 0));
    EXPECT_EQ(recording.Draws[0].Positions[2], centre + NuVector(0.5f, -0.5f, 0));
}

// One call for all with 16-bit indices was corrupt past 16,384 quads.
TEST_F(ParticleRenderersTest, OrientableSpritesAndCometsBatchTwentyThousand)
{
    for (int rendering : { RenderOrientableSprite, RenderComet, RenderRadialSprite, RenderGroundQuad }) {
        SCOPED_TRACE(rendering);
        recording.Forget();
        auto emitter = Emitter(20000, rendering);
        Draw(rendering, *emitter);
        int quads = 0;
        for (const RecordedPrimitive& draw : recording.Draws) {
            EXPECT_LE(draw.VertexCount, VerticesPerRecord);
            EXPECT_LE(draw.IndexCount, 6 * ParticlesPerBatch);
            // Each index must point into the vertices of its own draw. Twenty thousand quads in
            // one draw would need 80,000 vertices, more than the 65,536 a 16-bit index can reach.
            for (uint16_t index : draw.Indices)
                ASSERT_LT(index, draw.VertexCount);
            quads += draw.IndexCount / 6;
        }
        EXPECT_EQ(quads, 20000);
        EXPECT_EQ(recording.Draws.size(), 20u);
    }
}

// Objects are drawn by the render engine, which draws only into its own
// render contexts: their renderer is seen on one of those below.
TEST_F(ParticleRenderersTest, EveryRendererLeavesTheStatesItFound)
{
    for (int rendering = RenderPoint; rendering <= RenderGroundQuad; ++rendering) {
        if (rendering == RenderObject)
            continue;
        SCOPED_TRACE(rendering);
        auto emitter = Emitter(30, rendering);
        const RenderStateSnapshot before = recording.Snapshot();
        Draw(rendering, *emitter);
        // Belongs with the comparison that follows: a renderer that did nothing at all would also
        // leave the states equal.
        EXPECT_FALSE(recording.Draws.empty());
        EXPECT_TRUE(recording.Snapshot() == before);
        recording.Forget();
    }
}

TEST_F(ParticleRenderersTest, ObjectParticlesPlaceTurnAndScaleTheirGroupsMembers)
{
    OXRECT area{ 0, 0, 64, 64 };
    OXRenderContext* real = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &area);
    ASSERT_NE(real, nullptr);
    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Members"));
    OX3dEntity* member = Entity("Member");
    group->AddObject(member);
    auto emitter = Emitter(2, RenderObject, NuVector(0, 0.01f, 0));
    emitter->ObjectsGroupId = group->GetID();
    for (Particle* particle : LiveParticles(*emitter)) {
        // For object particles this frame picks the group's member. With one member, 5 is out of
        // range for both particles, so they share the same entity, and what can be read after the
        // draw is the placing by the last particle in the list.
        particle->TextureFrame = 5;
        particle->Size = 2;
    }
    const NuVector last = LiveParticles(*emitter).back()->Position;
    // Called directly, because Draw would hand over the recording context.
    DrawObjectParticles(real, owner, emitter.get());
    NuVector position, direction, scale;
    member->GetPosition(&position);
    member->GetOrientation(&direction, nullptr);
    member->GetScale(&scale);
    EXPECT_EQ(position, last) << "the member beyond the group's count is member 0, placed by the last particle";
    EXPECT_NEAR((direction - NuVector(0, 1, 0)).Magnitude(), 0.0f, 1e-5f) << "its z axis along the motion";
    EXPECT_NEAR((scale - NuVector(2, 2, 2)).Magnitude(), 0.0f, 1e-5f);
}

TEST_F(ParticleRenderersTest, ASystemWithoutParticlesDrawsNothingAndChangesNothing)
{
    auto emitter = Emitter(0, RenderSprite);
    for (int rendering = RenderPoint; rendering <= RenderGroundQuad; ++rendering)
        Draw(rendering, *emitter);
    EXPECT_TRUE(recording.Draws.empty());
    // Stricter than comparing snapshots: a state changed and put back would still be in this list,
    // so a renderer has to notice the empty system before it touches a state.
    EXPECT_TRUE(recording.Changes.empty());
}

TEST_F(ParticleRenderersTest, BlendsDecideBetweenAlphaBlendingAndDepthWrites)
{
    struct Case {
        int Source, Destination;
        uint32_t Blending, DepthWrites;
    } const cases[] = { { BlendSourceAlpha, BlendOne, 1, 0 }, { BlendOne, BlendZero, 0, 1 } };
    for (const Case& row : cases) {
        auto emitter = Emitter(3, RenderSprite);
        emitter->SourceBlend = row.Source;
        emitter->DestinationBlend = row.Destination;
        Draw(RenderSprite, *emitter);
        ASSERT_FALSE(recording.Draws.empty());
        // The states are read from the recorded draw, since the renderer puts them back
        // afterwards. The last draw is the one of the current case, as the recording is not
        // emptied between the two.
        EXPECT_EQ(recording.Draws.back().States[NU_RS_ALPHABLENDENABLE], row.Blending);
        EXPECT_EQ(recording.Draws.back().States[NU_RS_ZWRITEENABLE], row.DepthWrites);
        EXPECT_EQ(recording.Draws.back().States[NU_RS_SRCBLEND], static_cast<uint32_t>(row.Source));
    }
}

TEST_F(ParticleRenderersTest, CometsAtRestAreLeftOutAndLinesWithoutSpreadEndAtTheParticle)
{
    auto comets = Emitter(3, RenderComet);
    // The particle brought to rest is the newest of three; the other two give 2 * 6 = 12 indices.
    comets->Particles->Velocity = NuVector();
    Draw(RenderComet, *comets);
    ASSERT_EQ(recording.Draws.size(), 1u);
    EXPECT_EQ(recording.Draws[0].IndexCount, 12);

    recording.Forget();
    auto lines = Emitter(1, RenderLine, NuVector(0.1f, 0, 0));
    lines->Particles->Angle = 0;
    Draw(RenderLine, *lines);
    ASSERT_EQ(recording.Draws.size(), 1u);
    ASSERT_EQ(recording.Draws[0].Positions.size(), 2u);
    // The line starts behind the particle, against its motion: 20 times the velocity of 0.1 puts
    // the start at x = -2, and an Angle of 0 leaves the end on the particle itself.
    EXPECT_EQ(recording.Draws[0].Positions[0], NuVector(-2, 0, 0));
    EXPECT_EQ(recording.Draws[0].Positions[1], NuVector(0, 0, 0));
}

// Values, references, lists, rectangles, texts and vectors asked of the
// scene's objects, evaluated through operation objects.
#include "OperationSceneFixture.h"

#include "NuWindow.h"
#include "OXObjectAnimation.h"
#include "OXRenderManager.h"
#include "ROXObjectAnimation.h"
#include "ROXPlace.h"
#include "ROXSprite.h"
#include "ROXSprite3D.h"
#include "ROXSpriteText.h"
#include "ROXTexture.h"

#include <cmath>

namespace opstest {
namespace {

// An entity that a pick through it hits, with the screen extents of a frame.
class PickTarget : public ROX3dEntity
{
public:
    // OXRenderObject is a virtual base, so the most derived class has to construct it; that is why
    // it is initialised here beside the direct base.
    explicit PickTarget(OXContext* context) : OXRenderObject(context), ROX3dEntity(context)
    {
        // Sets the pickable state, since the entity is meant to be found by a pick.
        ModifyStateFlags(OX_3DENTITY_STATE_PICKABLE, 0);
    }
    // Reports a hit at distance 1 whatever the ray is. The entity has no mesh to intersect, so the
    // outcome of a pick depends on whether the render context considers this entity at the point
    // at all.
    int RayIntersection(const NuVector*, const NuVector*, OXRayIntersectionDesc* description, OX3dEntity*, int) override
    {
        description->Distance = 1.0f;
        return 1;
    }
    // Returns the rectangle that the test stored, in place of extents that a rendered frame would
    // supply.
    void GetRenderExtents(NuRect& extents) const override { extents = Extents; }
    // Set by the test before the extents are asked for.
    NuRect Extents;
};

// Extends the scene fixture with short forms for evaluations that start from a known result, and
// with a sound manager and a window that tests create when they need them. The known starting
// value is what lets a test tell "wrote a default" from "wrote nothing".
class SceneValueOperationsTest : public SceneOperationsTest
{
protected:
    // The window is released here and not at the end of the test because a failed assertion leaves
    // the test body early. It goes before the base class takes the scene down.
    void TearDown() override
    {
        if (m_Window)
            NuDestroyWindow(m_Window);
        SceneOperationsTest::TearDown();
    }

    // Evaluates with the given previous value in the result. The type of that argument decides how
    // the result is read, so integer callers pass an int32_t and float callers a float.
    template <class T>
    T Over(const T& previous, OXGUID operation, OXGUID result, const Operand& first, const Operand& second = Nothing())
    {
        return ComputeOver(previous, operation, result, first, second);
    }
    // Starts from Kept, so a test that expects Kept states that the operation didn't touch the
    // vector.
    NuVector VectorOf(OXGUID operation, const Operand& first, const Operand& second = Nothing())
    {
        return Over(Kept, operation, OpType::Vector, first, second);
    }
    // Evaluates an operation whose result is a list, after putting the ids of previous into that
    // list. An expected empty list thus shows that the operation cleared it, and an expected
    // previous list that it was left alone.
    std::vector<OX_ID> ListOf(OXGUID operation, const Operand& first, const Operand& second = Nothing(),
                              std::vector<OX_ID> previous = {})
    {
        // The result's data holds a pointer to the list, so the callback fills the list itself. It
        // captures previous by value and so doesn't depend on the lifetime of the caller's vector.
        OXParameterOut* result = Run(operation, OpType::Collection, first, second, [previous](OXParameter* output) {
            XObjectArray* list = *static_cast<XObjectArray**>(output->GetWriteDataPtr());
            for (OX_ID id : previous)
                list->PushBack(id);
        });
        // The ids are copied into a vector, which can be compared and printed by the test
        // framework and doesn't refer to the operation's list any more.
        const XObjectArray* list = *static_cast<XObjectArray* const*>(result->GetReadDataPtr(0));
        return std::vector<OX_ID>(list->Begin(), list->End());
    }
    // Returns the text and the stored size joined by a slash, so one comparison covers both. The
    // result starts as "kept" with 5 bytes, the terminating zero included; an untouched result
    // therefore reads "kept/5".
    std::string TextOf(OXGUID operation, const Operand& first)
    {
        OXParameterOut* result =
            Run(operation, OpType::String, first, Nothing(), [](OXParameter* output) { output->SetValue("kept", 5); });
        const char* text = static_cast<const char*>(result->GetReadDataPtr(0));
        // A null text is shown as an empty one, because a std::string can't be built from a null
        // pointer.
        return std::string(text ? text : "") + "/" + std::to_string(result->GetDataSize());
    }
    // Makes a mono 16-bit sound of the given length. The size in bytes is the length times 44100
    // bytes per second, so 1.5 seconds give 66150 bytes.
    OXWaveSound* MakeSound(float seconds)
    {
        // The manager is made on first use and reused, so a test may make several sounds and tests
        // without sound never create one.
        if (!m_Sounds)
            m_Sounds = new TestSoundManager(m_Context);
        OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, "Hum"));
        OXWaveFormat format;
        format.FormatTag = 1;
        format.Channels = 1;
        format.SamplesPerSecond = 22050;
        format.AverageBytesPerSecond = 44100;
        format.BlockAlign = 2;
        format.BitsPerSample = 16;
        EXPECT_EQ(sound->Create(OX_WAVESOUND_POINT, &format, static_cast<int>(seconds * 44100.0f)), OX_OK);
        return sound;
    }

    // Has the same negative value in each component, which none of the vectors expected in these
    // tests has.
    const NuVector Kept = NuVector(-7, -7, -7);
    // Null until MakeSound is called for the first time.
    TestSoundManager* m_Sounds = nullptr;
    // Null unless the test opens a window; TearDown uses this to decide whether there is one to
    // destroy.
    void* m_Window = nullptr;
};

// ---------------------------------------------------------------------------
// Float values of objects

TEST_F(SceneValueOperationsTest, FloatValuesOfEntitiesCamerasLightsAndCurves)
{
    ROXCamera* camera = Make<ROXCamera>(OXCID_CAMERA, "Camera");
    // Values are set on the objects before the table is built, since several rows read their
    // expected value from the objects at that moment.
    camera->SetNearClip(0.5f);
    camera->SetFov(1.2f);
    ROXLight* light = Make<ROXLight>(OXCID_LIGHT, "Light");
    light->SetRange(40.0f);
    m_Animations[0]->SetLength(30.0f);
    ROXCurve* curve = Make<ROXCurve>(OXCID_CURVE, "Path");
    ROXCurvePoint* start = Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P0");
    ROXCurvePoint* end = Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P1");
    // The start point keeps its default position; moving the end point away from it gives the
    // curve a length that can be checked.
    end->SetPosition(0.0f, 0.0f, 4.0f);
    curve->AddControlPoint(start);
    curve->AddControlPoint(end);
    m_Child->SetPosition(10.0f, 3.0f, -4.0f);
    ROX2dEntity* left = Make<ROX2dEntity>(OX2dEntity::ClassID, "Left");
    ROX2dEntity* right = Make<ROX2dEntity>(OX2dEntity::ClassID, "Right");
    // The positions are 3 apart in x and 4 in y, so the 2D distance is exactly 5.
    left->SetPosition(Nu2DVector(1, 1));
    right->SetPosition(Nu2DVector(4, 5));
    // Lengths, distances and radii are not negative, so -1 marks a result that was not written.
    const float kept = -1.0f;

    struct Case
    {
        const char* Label;
        OXGUID Operation;
        Operand First;
        Operand Second;
        float Expected;
    };
    // Missing input and an empty answer are kept apart. A mesh without vertex weights gives 0 for
    // a valid vertex, while the indices 4 and -1 leave the result. A material behind an entity
    // operand and a light behind a camera operand count as missing. For the curve, a second
    // operand switches from the whole length to that of one point, and without the curve a valid
    // point is not enough.
    const Case cases[] = {
        { "world x", OXOP_GET_X, Object(OpType::Entity3D, m_Child), Nothing(), 10 },
        { "world z", OXOP_GET_Z, Object(OpType::Entity3D, m_Child), Nothing(), -4 },
        { "x of no entity", OXOP_GET_X, Object(OpType::Entity3D, m_Material), Nothing(), kept },
        { "distance of entities", OXOP_GET_DISTANCE, Object(OpType::Entity3D, m_Root),
          Object(OpType::Entity3D, m_Child), 5 },
        { "distance to nothing", OXOP_GET_DISTANCE, Object(OpType::Entity3D, m_Root), Unconnected(OpType::Entity3D),
          kept },
        { "distance of 2D entities", OXOP_GET_DISTANCE, Object(OpType::Entity2D, left), Object(OpType::Entity2D, right),
          5 },
        { "radius", OXOP_GET_RADIUS, Object(OpType::Entity3D, m_Shape), Nothing(), m_Shape->GetRadius() },
        { "near clip", OXOP_GET_NEAR_CLIP, Object(OpType::Camera, camera), Nothing(), 0.5f },
        { "far clip", OXOP_GET_FAR_CLIP, Object(OpType::Camera, camera), Nothing(), camera->GetFarClip() },
        { "field of view", OXOP_GET_FIELD_OF_VIEW, Object(OpType::Camera, camera), Nothing(), 1.2f },
        { "zoom", OXOP_GET_ORTHOGRAPHIC_ZOOM, Object(OpType::Camera, camera), Nothing(),
          camera->GetOrthographicZoom() },
        { "zoom of a light", OXOP_GET_ORTHOGRAPHIC_ZOOM, Object(OpType::Camera, light), Nothing(), kept },
        { "range", OXOP_GET_RANGE, Object(OpType::Light, light), Nothing(), 40 },
        { "animation length", OXOP_GET_LENGTH, Object(OpType::Animation, m_Animations[0]), Nothing(), 30 },
        { "curve length", OXOP_GET_LENGTH, Object(OpType::Curve, curve), Nothing(), curve->GetLength() },
        { "point length", OXOP_GET_LENGTH, Object(OpType::Curve, curve), Object(OpType::CurvePoint, end),
          end->GetLength() },
        { "point length without curve", OXOP_GET_LENGTH, Unconnected(OpType::Curve), Object(OpType::CurvePoint, end),
          kept },
        { "weight of a mesh without weights", OXOP_GET_VERTEX_WEIGHT, Object(OpType::Mesh, m_Mesh), I(1), 0 },
        { "weight past the vertices", OXOP_GET_VERTEX_WEIGHT, Object(OpType::Mesh, m_Mesh), I(4), kept },
        { "weight before them", OXOP_GET_VERTEX_WEIGHT, Object(OpType::Mesh, m_Mesh), I(-1), kept },
    };
    // Both sides of the "curve length" row come from the curve, so a length of 0 would make that
    // row pass without showing anything.
    EXPECT_GT(curve->GetLength(), 0.0f);
    for (const Case& c : cases)
        ExpectFloat(Over(kept, c.Operation, OpType::Float, c.First, c.Second), c.Expected, 1e-5f, c.Label);
}

TEST_F(SceneValueOperationsTest, SoundValues)
{
    // The length of 1.5 seconds reappears below as 1500, since the operation answers in
    // milliseconds.
    OXWaveSound* sound = MakeSound(1.5f);
    sound->SetGain(0.75f);
    sound->SetPan(-0.5f);
    sound->SetPitch(2.0f);
    sound->SetVelocity(NuVector(1, 2, 3));
    sound->SetCone(90.0f, 180.0f, 0.25f);
    const Operand hum = Object(OpType::WaveSound, sound);
    EXPECT_EQ(Compute<float>(OXOP_GET_LENGTH, OpType::Float, hum, Nothing()), 1500.0f);
    // Gain, pan and pitch are compared with what the sound returns and not with the numbers set
    // above, so the test checks the operation and not how the sound stores its values.
    EXPECT_EQ(Compute<float>(OXOP_GET_GAIN, OpType::Float, hum, Nothing()), sound->GetGain());
    EXPECT_EQ(Compute<float>(OXOP_GET_PAN, OpType::Float, hum, Nothing()), sound->GetPan());
    EXPECT_EQ(Compute<float>(OXOP_GET_PITCH, OpType::Float, hum, Nothing()), sound->GetPitch());
    // The played time is an integer number of milliseconds in the sound but a float in a Time
    // result, hence the conversion.
    EXPECT_EQ(Compute<float>(OXOP_GET_PLAYED_TIME, OpType::Time, hum, Nothing()),
              static_cast<float>(sound->GetPlayedMs()));
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_SAMPLING_RATE, OpType::Integer, hum, Nothing()), 22050);
    NuVector velocity;
    sound->GetVelocity(velocity);
    EXPECT_EQ(VectorOf(OXOP_GET_VELOCITY, hum), velocity);
    // The sound gives its cone angles in degrees and the operation in radians; 0.017453292 is pi /
    // 180, so 90 degrees become about 1.5708. The outer gain travels as the third component and is
    // not an angle, so it isn't scaled.
    float inner = 0, outer = 0, gain = 0;
    sound->GetCone(&inner, &outer, &gain);
    const NuVector cone = VectorOf(OXOP_GET_CONE, hum);
    EXPECT_FLOAT_EQ(cone.x, inner * 0.017453292f);
    EXPECT_FLOAT_EQ(cone.y, outer * 0.017453292f);
    EXPECT_EQ(cone.z, gain);
    // One call of the sound yields position, direction and distance, while three separate
    // operations return them. The two vectors and the float are each compared with their part of
    // that call.
    NuVector position, direction;
    float distance = 0;
    sound->GetSound3DInformation(position, direction, distance);
    EXPECT_EQ(VectorOf(OXOP_GET_RELATIVE_POSITION, hum), position);
    EXPECT_EQ(VectorOf(OXOP_GET_RELATIVE_DIRECTION, hum), direction);
    EXPECT_EQ(Compute<float>(OXOP_GET_DISTANCE, OpType::Float, hum, Nothing()), distance);
    // The scalar and the vector operations both leave their result alone when no sound is
    // connected.
    EXPECT_EQ(ComputeOver(-1.0f, OXOP_GET_LENGTH, OpType::Float, Unconnected(OpType::WaveSound), Nothing()), -1.0f);
    EXPECT_EQ(VectorOf(OXOP_GET_CONE, Unconnected(OpType::WaveSound)), Kept);
}

// ---------------------------------------------------------------------------
// Integer values and class ids

TEST_F(SceneValueOperationsTest, CountsSizesAndClassIds)
{
    // One group stays empty and the other holds objects of a single class. The first has to answer
    // with the general class OXCID_BEOBJECT and the second with the class its members share.
    OXGroup* empty = Make<OXGroup>(OXCID_GROUP, "Empty");
    OXGroup* cameras = Make<OXGroup>(OXCID_GROUP, "Cameras");
    cameras->AddObject(Make<ROXCamera>(OXCID_CAMERA, "First"));
    cameras->AddObject(Make<ROXCamera>(OXCID_CAMERA, "Second"));
    OXDataArray* array = Make<OXDataArray>(OXCID_DATAARRAY, "Table");
    // Two columns but one row, so a mix-up of the two counts would show, and the general count is
    // seen to mean rows.
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "a");
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "b");
    array->InsertRow(-1);
    ROXTexture* texture = Make<ROXTexture>(OXCID_TEXTURE, "Picture");
    // Width and height differ, so an operation that returned the wrong one would fail.
    texture->Create(64, 32);
    ROX2dEntity* panel = Make<ROX2dEntity>(OX2dEntity::ClassID, "Panel");
    // The fractions show that the size is cut and not rounded: 100.9 has to become 100, where
    // rounding would give 101.
    panel->SetSize(Nu2DVector(100.9f, 20.2f));
    ROXCurve* curve = Make<ROXCurve>(OXCID_CURVE, "Path");
    curve->AddControlPoint(Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P0"));
    // Adds the channel that the channel count and the lookup by material rely on.
    m_Mesh->AddChannel(m_Material);
    // Neither a count nor an index or class id expected here is -5, so it marks a result that was
    // not written.
    const int32_t kept = -5;

    struct Case
    {
        const char* Label;
        OXGUID Operation;
        OXGUID Result;
        Operand First;
        Operand Second;
        int32_t Expected;
    };
    // Missing operands are not treated alike. The class of a missing BasicObject keeps the result,
    // whereas that of a missing BehavioralObject is 0; the animation count of nothing is also 0,
    // but the row count of nothing is kept. A mesh that isn't progressive keeps the result too,
    // although the mesh itself is present.
    const Case cases[] = {
        { "class of an object", OXOP_GET_TYPE, OpType::RegisteredClass, Object(OpType::BasicObject, m_Mesh), Nothing(),
          OXCID_MESH },
        { "class of nothing keeps", OXOP_GET_TYPE, OpType::RegisteredClass, Unconnected(OpType::BasicObject), Nothing(),
          kept },
        { "class of no behavioural object is 0", OXOP_GET_TYPE, OpType::RegisteredClass,
          Unconnected(OpType::BehavioralObject), Nothing(), 0 },
        { "empty group", OXOP_GET_GROUP_TYPE, OpType::RegisteredClass, Object(OpType::Group, empty), Nothing(),
          OXCID_BEOBJECT },
        { "group of cameras", OXOP_GET_GROUP_TYPE, OpType::RegisteredClass, Object(OpType::Group, cameras), Nothing(),
          OXCID_CAMERA },
        { "object animations", OXOP_GET_ANIMATION_COUNT, OpType::Integer, Object(OpType::Entity3D, m_Root), Nothing(),
          0 },
        { "animations of nothing", OXOP_GET_ANIMATION_COUNT, OpType::Integer, Unconnected(OpType::Entity3D), Nothing(),
          0 },
        { "channel by material", OXOP_GET_CHANNEL_BY_MATERIAL, OpType::Integer, Object(OpType::Mesh, m_Mesh),
          Object(OpType::Material, m_Material), m_Mesh->FindChannel(m_Material) },
        { "channel of no material", OXOP_GET_CHANNEL_BY_MATERIAL, OpType::Integer, Object(OpType::Mesh, m_Mesh),
          Unconnected(OpType::Material), kept },
        { "channels", OXOP_GET_CHANNEL_COUNT, OpType::Integer, Object(OpType::Mesh, m_Mesh), Nothing(), 1 },
        { "vertices", OXOP_GET_VERTEX_COUNT, OpType::Integer, Object(OpType::Mesh, m_Mesh), Nothing(), 4 },
        { "faces", OXOP_GET_FACE_COUNT, OpType::Integer, Object(OpType::Mesh, m_Mesh), Nothing(), 0 },
        { "materials", OXOP_GET_MATERIAL_COUNT, OpType::Integer, Object(OpType::Mesh, m_Mesh), Nothing(),
          m_Mesh->GetMaterialCount() },
        { "not progressive keeps", OXOP_GET_PM_RENDERED_VERTICES_COUNT, OpType::Integer, Object(OpType::Mesh, m_Mesh),
          Nothing(), kept },
        { "control points", OXOP_GET_COUNT, OpType::Integer, Object(OpType::Curve, curve), Nothing(), 1 },
        { "group members", OXOP_GET_COUNT, OpType::Integer, Object(OpType::Group, cameras), Nothing(), 2 },
        { "array rows", OXOP_GET_COUNT, OpType::Integer, Object(OpType::Array, array), Nothing(), 1 },
        { "row count", OXOP_GET_ROW_COUNT, OpType::Integer, Object(OpType::Array, array), Nothing(), 1 },
        { "column count", OXOP_GET_COLUMN_COUNT, OpType::Integer, Object(OpType::Array, array), Nothing(), 2 },
        { "rows of nothing keep", OXOP_GET_ROW_COUNT, OpType::Integer, Unconnected(OpType::Array), Nothing(), kept },
        { "scripts", OXOP_GET_SCRIPT_COUNT, OpType::Integer, Object(OpType::BehavioralObject, m_Root), Nothing(), 0 },
        { "texture width", OXOP_GET_WIDTH, OpType::Integer, Object(OpType::Texture, texture), Nothing(), 64 },
        { "texture height", OXOP_GET_HEIGHT, OpType::Integer, Object(OpType::Texture, texture), Nothing(), 32 },
        { "texture slots", OXOP_GET_SLOT_COUNT, OpType::Integer, Object(OpType::Texture, texture), Nothing(),
          texture->GetSlotCount() },
        { "texture slot", OXOP_GET_CURRENT, OpType::Integer, Object(OpType::Texture, texture), Nothing(),
          texture->GetCurrentSlot() },
        { "2D width truncated", OXOP_GET_WIDTH, OpType::Integer, Object(OpType::Entity2D, panel), Nothing(), 100 },
        { "2D height truncated", OXOP_GET_HEIGHT, OpType::Integer, Object(OpType::Entity2D, panel), Nothing(), 20 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Over(kept, c.Operation, c.Result, c.First, c.Second), c.Expected) << c.Label;
}

TEST_F(SceneValueOperationsTest, RenderedVerticesOfAProgressiveMesh)
{
    // Builds a flat grid of 3 by 3 vertices and 2 by 2 cells. With two triangles per cell that
    // makes 8 faces, enough geometry for the mesh to be made progressive.
    ROXMesh* grid = Make<ROXMesh>(OXCID_MESH, "Grid");
    grid->SetVertexCount(9);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const NuVector position(static_cast<float>(x), static_cast<float>(y), 0.0f);
            // Vertices are numbered row by row: x = 2, y = 1 is vertex 5.
            grid->SetVertexPosition(y * 3 + x, &position);
        }
    grid->SetFaceCount(8);
    int face = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // The lower corner of a cell; v + 1 is its neighbour in the row, v + 3 the vertex in
            // the next row and v + 4 the opposite corner. For the last cell v is 4, and the
            // triangles are (4, 5, 8) and (4, 8, 7).
            const int v = y * 3 + x;
            grid->SetFaceVertexIndex(face++, v, v + 1, v + 4);
            grid->SetFaceVertexIndex(face++, v, v + 4, v + 3);
        }
    // The mesh has to be progressive before a rendered count is set, and an assertion is used
    // because the rest of the test would mean nothing without it.
    ASSERT_EQ(grid->BuildProgressiveMesh(), OX_OK);
    // Six is fewer than the nine vertices of the grid, so the rendered count is asked for while it
    // has been reduced.
    grid->SetRenderedVertexCount(6);
    EXPECT_EQ(Over(int32_t(-5), OXOP_GET_PM_RENDERED_VERTICES_COUNT, OpType::Integer, Object(OpType::Mesh, grid)),
              grid->GetRenderedVertexCount());
    EXPECT_TRUE(grid->IsProgressive());
}

TEST_F(SceneValueOperationsTest, SpriteSlots)
{
    ROXSprite* sprite = Make<ROXSprite>(OXSprite::ClassID, "Sprite");
    // Three slots with slot 2 current: the two numbers differ, so the count and the current slot
    // can't stand in for each other.
    sprite->SetSlotCount(3);
    sprite->SetCurrentSlot(2);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_SLOT_COUNT, OpType::Integer, Object(OpType::Sprite, sprite), Nothing()),
              sprite->GetSlotCount());
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_CURRENT, OpType::Integer, Object(OpType::Sprite, sprite), Nothing()),
              sprite->GetCurrentSlot());
}

// ---------------------------------------------------------------------------
// Object references

TEST_F(SceneValueOperationsTest, ReferencesOfPartsByIndex)
{
    // A second material is needed to tell the lookups apart: face 0 and the panel use m_Material,
    // face 1 and the billboard use this one.
    ROXMaterial* other = Make<ROXMaterial>(OXCID_MATERIAL, "Other");
    ROXTexture* texture = Make<ROXTexture>(OXCID_TEXTURE, "Picture");
    m_Material->SetTexture0(texture);
    // The faces must exist before they get corners and materials. Two faces make 1 the last valid
    // face index, and 2 is used below as the first invalid one.
    m_Mesh->SetFaceCount(2);
    m_Mesh->SetFaceVertexIndex(0, 0, 1, 2);
    m_Mesh->SetFaceVertexIndex(1, 0, 2, 3);
    m_Mesh->SetFaceMaterial(0, m_Material);
    m_Mesh->SetFaceMaterial(1, other);
    ROX2dEntity* panel = Make<ROX2dEntity>(OX2dEntity::ClassID, "Panel");
    panel->SetMaterial(m_Material);
    ROXSprite3D* billboard = Make<ROXSprite3D>(OXCID_SPRITE3D, "Billboard");
    billboard->SetMaterial(other);
    OXGroup* group = Make<OXGroup>(OXCID_GROUP, "Group");
    // The order of insertion gives m_Root the index 0 and m_Child the index 1 within the group.
    group->AddObject(m_Root);
    group->AddObject(m_Child);

    struct Case
    {
        const char* Label;
        OXGUID Operation;
        OXGUID Result;
        Operand First;
        Operand Second;
        OX_ID Expected;
    };
    // In this table a bad index or a missing owner gives 0 and never the earlier result. The
    // tested indices lie on both sides of the range: -1, the count itself, and for mesh materials
    // 9. An id in a list need not belong to a live object; such an element also yields 0.
    const Case cases[] = {
        { "current mesh", OXOP_GET_CURRENT, OpType::Mesh, Object(OpType::Entity3D, m_Shape), Nothing(),
          m_Mesh->GetID() },
        { "mesh of nothing", OXOP_GET_CURRENT, OpType::Mesh, Unconnected(OpType::Entity3D), Nothing(), 0 },
        { "2D material", OXOP_GET_MATERIAL, OpType::Material, Object(OpType::Entity2D, panel), Nothing(),
          m_Material->GetID() },
        { "3D sprite material", OXOP_GET_MATERIAL, OpType::Material, Object(OpType::Sprite3D, billboard), Nothing(),
          other->GetID() },
        { "mesh material 0", OXOP_GET_MATERIAL, OpType::Material, Object(OpType::Mesh, m_Mesh), I(0),
          m_Mesh->GetMaterial(0) ? m_Mesh->GetMaterial(0)->GetID() : 0 },
        { "mesh material -1", OXOP_GET_MATERIAL, OpType::Material, Object(OpType::Mesh, m_Mesh), I(-1), 0 },
        { "mesh material past the end", OXOP_GET_MATERIAL, OpType::Material, Object(OpType::Mesh, m_Mesh), I(9), 0 },
        { "face material", OXOP_GET_FACE_MATERIAL, OpType::Material, Object(OpType::Mesh, m_Mesh), I(1),
          other->GetID() },
        { "face material -1", OXOP_GET_FACE_MATERIAL, OpType::Material, Object(OpType::Mesh, m_Mesh), I(-1), 0 },
        { "face material past the end", OXOP_GET_FACE_MATERIAL, OpType::Material, Object(OpType::Mesh, m_Mesh), I(2),
          0 },
        { "texture", OXOP_GET_TEXTURE, OpType::Texture, Object(OpType::Material, m_Material), Nothing(),
          texture->GetID() },
        { "texture of nothing", OXOP_GET_TEXTURE, OpType::Texture, Unconnected(OpType::Material), Nothing(), 0 },
        { "object animation -1", OXOP_GET_ANIMATION, OpType::ObjectAnimation, Object(OpType::Entity3D, m_Root), I(-1),
          0 },
        { "group element", OXOP_GET_ELEMENT, OpType::BasicObject, Object(OpType::Group, group), I(1),
          m_Child->GetID() },
        { "group element past the end", OXOP_GET_ELEMENT, OpType::BasicObject, Object(OpType::Group, group), I(2), 0 },
        { "list element", OXOP_GET_ELEMENT, OpType::BasicObject, List({ m_Root->GetID(), m_Child->GetID() }), I(0),
          m_Root->GetID() },
        { "list element -1", OXOP_GET_ELEMENT, OpType::BasicObject, List({ m_Root->GetID() }), I(-1), 0 },
        { "list element at the count", OXOP_GET_ELEMENT, OpType::BasicObject, List({ m_Root->GetID() }), I(1), 0 },
        { "list element of no live object", OXOP_GET_ELEMENT, OpType::BasicObject, List({ 0x6666 }), I(0), 0 },
        { "referential place of a loose entity", OXOP_GET_REFERENTIEL_PLACE, OpType::Place,
          Object(OpType::Entity3D, m_Root), Nothing(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(c.Operation, c.Result, c.First, c.Second), c.Expected) << c.Label;
}

TEST_F(SceneValueOperationsTest, ReferencesFoundByName)
{
    // Created in this order, "Idle" is animation 0 and "Walking_fast" animation 1, so a lookup
    // that simply returned the first animation would fail the rows for "Walk".
    for (const char* name : { "Idle", "Walking_fast" }) {
        auto* animation = dynamic_cast<ROXObjectAnimation*>(m_Context->CreateObject(OXCID_OBJECTANIMATION, name));
        // The dynamic cast gives null if the context made an object of another class, and the
        // animation is used right after.
        ASSERT_NE(animation, nullptr);
        m_Root->AddObjectAnimation(animation);
    }
    OXBehavior* script = Make<OXBehavior>(OXCID_BEHAVIOR, "Door Script");
    script->UseGraph();
    script->SetType(1);
    ASSERT_EQ(m_Root->AddScript(script), OX_OK);
    ROXCamera* camera = Make<ROXCamera>(OXCID_CAMERA, "Eye");
    // The camera and the plain entity made next share the name "Tracker". The lookup by name must
    // pick the one whose class fits the result type and can't just take any object of that name.
    ROXTargetCamera* targeted = Make<ROXTargetCamera>(OXCID_TARGETCAMERA, "Tracker");
    Make<ROX3dEntity>(OXCID_3DENTITY, "Tracker");
    // Read after both animations were added, and used by the rows that find the animation by text
    // and by index.
    const OX_ID walking = m_Root->GetObjectAnimation(1)->GetID();

    struct Case
    {
        const char* Label;
        OXGUID Operation;
        OXGUID Result;
        Operand First;
        Operand Second;
        OX_ID Expected;
    };
    const Operand root = Object(OpType::Entity3D, m_Root);
    // Animations and scripts are found by part of their name: "Walk" finds "Walking_fast" and
    // "Door" finds "Door Script". A failed text search or a missing owner keeps the result, while
    // a script index past the end writes 0. The lookup among the context's objects also writes 0
    // when it has no text, or when the name belongs to an object of another class, as with the
    // mesh "Quad" asked for as a camera.
    const Case cases[] = {
        { "walk is case-sensitive", OXOP_GET_ANIMATION, OpType::ObjectAnimation, root, Text("walk"), Previous },
        { "Walk", OXOP_GET_ANIMATION, OpType::ObjectAnimation, root, Text("Walk"), walking },
        { "animation 1", OXOP_GET_ANIMATION, OpType::ObjectAnimation, root, I(1), walking },
        { "no text matches nothing", OXOP_GET_ANIMATION, OpType::ObjectAnimation, root, Unconnected(OpType::String),
          Previous },
        { "script by name", OXOP_GET_SCRIPT, OpType::Script, Object(OpType::BehavioralObject, m_Root), Text("Door"),
          script->GetID() },
        { "script 0", OXOP_GET_SCRIPT, OpType::Script, Object(OpType::BehavioralObject, m_Root), I(0),
          script->GetID() },
        { "script past the end", OXOP_GET_SCRIPT, OpType::Script, Object(OpType::BehavioralObject, m_Root), I(1), 0 },
        { "script of nothing", OXOP_GET_SCRIPT, OpType::Script, Unconnected(OpType::BehavioralObject), I(0), Previous },
        { "a camera by name", OXOP_GET_OBJECT_BY_NAME, OpType::Camera, Text("Eye"), Nothing(), camera->GetID() },
        { "a target camera is a camera", OXOP_GET_OBJECT_BY_NAME, OpType::Camera, Text("Tracker"), Nothing(),
          targeted->GetID() },
        { "a mesh is no camera", OXOP_GET_OBJECT_BY_NAME, OpType::Camera, Text("Quad"), Nothing(), 0 },
        { "any object by name", OXOP_GET_OBJECT_BY_NAME, OpType::BasicObject, Text("Quad"), Nothing(),
          m_Mesh->GetID() },
        { "no text", OXOP_GET_OBJECT_BY_NAME, OpType::BasicObject, Unconnected(OpType::String), Nothing(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(c.Operation, c.Result, c.First, c.Second), c.Expected) << c.Label;
}

TEST_F(SceneValueOperationsTest, CurrentLevelAndScene)
{
    // No level is current yet, and the operation leaves its result alone in that case.
    EXPECT_EQ(IdOf(OXOP_GET_CURRENT, OpType::Level, Nothing()), Previous);
    OXLevel* level = Make<OXLevel>(OXCID_LEVEL, "Level");
    OXScene* scene = Make<OXScene>(OXCID_SCENE, "Scene");
    m_Context->SetCurrentLevel(level);
    level->AddScene(scene);
    EXPECT_EQ(IdOf(OXOP_GET_CURRENT, OpType::Level, Nothing()), level->GetID());
    // Launching without a scene makes the level's own scene current, as the assertion after it
    // confirms. The operation reports that scene as 0, so a caller sees an object only for a scene
    // that was launched explicitly.
    level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_DONOTHING);
    ASSERT_EQ(m_Context->GetCurrentScene(), level->GetLevelScene());
    EXPECT_EQ(IdOf(OXOP_GET_CURRENT, OpType::Scene, Nothing()), 0u) << "the level's own scene";
    // The same level now runs a scene of its list, which shows that the 0 above came from the kind
    // of scene and not from a missing level.
    level->LaunchScene(scene, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_DONOTHING);
    EXPECT_EQ(IdOf(OXOP_GET_CURRENT, OpType::Scene, Nothing()), scene->GetID());
}

TEST_F(SceneValueOperationsTest, PlacesThroughPortals)
{
    ROXPlace* hall = Make<ROXPlace>(OXCID_PLACE, "Hall");
    ROXPlace* kitchen = Make<ROXPlace>(OXCID_PLACE, "Kitchen");
    ROXPlace* garden = Make<ROXPlace>(OXCID_PLACE, "Garden");
    ROX3dEntity* door = Make<ROX3dEntity>(OXCID_3DENTITY, "Door");
    ROX3dEntity* window = Make<ROX3dEntity>(OXCID_3DENTITY, "Window");
    // The portal flag is added to the flags already present, so the entities keep their other
    // settings. It is set before the entities are handed over as portals.
    for (ROX3dEntity* portal : { door, window })
        portal->SetEntityFlags(portal->GetEntityFlags() | OX_3DENTITY_PORTAL);
    // The door connects the hall with the kitchen and the window connects it with the garden. The
    // portal list below is expected in the order of these two calls.
    hall->AddPortal(kitchen, door);
    hall->AddPortal(garden, window);
    // m_Root lies in the hall without being one of its portals, which gives the next lookups an
    // entity that leads nowhere.
    hall->AddChild(m_Root);
    const Operand place = Object(OpType::Place, hall);
    // Asks which place lies behind a portal when seen from the hall: the window leads to the
    // garden.
    EXPECT_EQ(IdOf(OXOP_GET_PLACE, OpType::Place, Object(OpType::Entity3D, window), place), garden->GetID());
    EXPECT_EQ(IdOf(OXOP_GET_PLACE, OpType::Place, Object(OpType::Entity3D, m_Root), place), 0u);
    // The expected place is taken from the entity's own answer, with 0 for none, because that is
    // the value the operation has to pass on.
    EXPECT_EQ(IdOf(OXOP_GET_REFERENTIEL_PLACE, OpType::Place, Object(OpType::Entity3D, m_Root), Nothing()),
              m_Root->GetReferencePlace() ? m_Root->GetReferencePlace()->GetID() : 0u);
    EXPECT_EQ(ListOf(OXOP_GET_PORTALS, place), (std::vector<OX_ID>{ door->GetID(), window->GetID() }));
    // With a second place the list is limited to the portals that lead there.
    EXPECT_EQ(ListOf(OXOP_GET_PORTALS, place, Object(OpType::Place, garden)), (std::vector<OX_ID>{ window->GetID() }));
    // A second operand of type Place that holds no place gives an empty list, unlike the call
    // without a second operand, which returns every portal of the hall.
    EXPECT_EQ(ListOf(OXOP_GET_PORTALS, place, Unconnected(OpType::Place)), (std::vector<OX_ID>{}));
    // The list starts with two ids and ends empty, so it is cleared even though there is no place
    // to ask.
    EXPECT_EQ(ListOf(OXOP_GET_PORTALS, Unconnected(OpType::Place), Nothing(), { 1, 2 }), (std::vector<OX_ID>{}));
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(SceneValueOperationsTest, AddingToAndRemovingFromTheOperandsOwnList)
{
    // The list lives in a parameter of the test's own, which is connected directly as the source
    // of the operand. The operations therefore change this very list, and the test can look at it
    // between evaluations.
    OXParameterLocal* owned = m_Context->CreateOXParameterLocal(nullptr, OpType::Collection);
    XObjectArray* list = *static_cast<XObjectArray**>(owned->GetWriteDataPtr());
    list->PushBack(m_Root->GetID());
    // The list operand is created unconnected and gets its source in the next statement, because
    // the usual operand helpers would not refer to the list made above.
    OXParameterOperation* add = MakeOperation(OXOP_ADDITION, OpType::Boolean, Unconnected(OpType::Collection),
                                              Object(OpType::BasicObject, m_Child));
    ASSERT_EQ(add->GetFirstOperand()->SetDirectSource(owned), OX_OK);
    // The first call is made for its effect: asking the result for its data evaluates the
    // operation again. The value is read from the result afterwards, so two calls in a row mean
    // two additions or two removals.
    auto evaluate = [](OXParameterOperation* operation) {
        operation->GetResult()->GetReadDataPtr(1);
        return ValueOf<int32_t>(operation->GetResult());
    };
    // The boolean tells whether the list changed. The first addition inserts the child; the second
    // finds it there and must not add it twice, which the comparison of the whole list confirms.
    EXPECT_EQ(evaluate(add), 1);
    EXPECT_EQ(evaluate(add), 0) << "already there";
    EXPECT_EQ(std::vector<OX_ID>(list->Begin(), list->End()),
              (std::vector<OX_ID>{ m_Root->GetID(), m_Child->GetID() }));

    // Removal mirrors the addition: 1 when the object was taken out and 0 when it is no longer
    // there. Both operations work on the same owned list, so the child added before has to remain.
    OXParameterOperation* remove = MakeOperation(OXOP_SUBTRACTION, OpType::Boolean, Unconnected(OpType::Collection),
                                                 Object(OpType::BasicObject, m_Root));
    ASSERT_EQ(remove->GetFirstOperand()->SetDirectSource(owned), OX_OK);
    EXPECT_EQ(evaluate(remove), 1);
    EXPECT_EQ(evaluate(remove), 0);
    EXPECT_EQ(std::vector<OX_ID>(list->Begin(), list->End()), (std::vector<OX_ID>{ m_Child->GetID() }));

    // An unconnected list is an empty one every time.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(BooleanOf(OXOP_ADDITION, Unconnected(OpType::Collection), Object(OpType::BasicObject, m_Root)), 1);
    // Adding a missing object reports no change, so no null id is announced as inserted.
    EXPECT_EQ(BooleanOf(OXOP_ADDITION, List({}), Unconnected(OpType::BasicObject)), 0);
    // An empty list has nothing to remove, so the answer is 0 although the object itself exists.
    EXPECT_EQ(BooleanOf(OXOP_SUBTRACTION, Unconnected(OpType::Collection), Object(OpType::BasicObject, m_Root)), 0);
}

TEST_F(SceneValueOperationsTest, ListsOfAnObjectsParts)
{
    // The entity needs a mesh in its list before the mesh list operation has something to return.
    m_Root->AddMesh(m_Mesh);
    // The expected lists are gathered in the order of the fixture's arrays, so the comparison
    // checks the order of the ids and not just their presence.
    std::vector<OX_ID> parts;
    for (ROXBodyPart* part : m_Parts)
        parts.push_back(part->GetID());
    std::vector<OX_ID> animations;
    for (ROXAnimation* animation : m_Animations)
        animations.push_back(animation->GetID());
    const Operand hero = Object(OpType::Character, m_Hero);
    EXPECT_EQ(ListOf(OXOP_GET_BODYPARTS, hero), parts);
    // The id 9 put in beforehand must not appear in the answer, which shows that the list is
    // replaced and not extended.
    EXPECT_EQ(ListOf(OXOP_GET_ANIMATION, hero, Nothing(), { 9 }), animations) << "emptied first";
    EXPECT_EQ(ListOf(OXOP_GET_ANIMATION, Unconnected(OpType::Character), Nothing(), { 9 }), (std::vector<OX_ID>{ 9 }))
        << "left as it was without a character";
    // Only the direct child is listed; m_Grandchild belongs to the child and is left out.
    EXPECT_EQ(ListOf(OXOP_GET_CHILDREN, Object(OpType::Entity3D, m_Root)), (std::vector<OX_ID>{ m_Child->GetID() }));
    // Differs from the animation list above: without an entity this operation still clears the
    // list, where the other one keeps its old content.
    EXPECT_EQ(ListOf(OXOP_GET_CHILDREN, Unconnected(OpType::Entity3D), Nothing(), { 9 }), (std::vector<OX_ID>{}))
        << "emptied without an entity";
    EXPECT_EQ(ListOf(OXOP_GET_MESH_LIST, Object(OpType::Entity3D, m_Root)), (std::vector<OX_ID>{ m_Mesh->GetID() }));
    std::vector<OX_ID> materials;
    // A missing material is expected as 0 at its own position, so the list keeps the numbering of
    // the mesh's materials.
    for (int index = 0; index < m_Mesh->GetMaterialCount(); ++index)
        materials.push_back(m_Mesh->GetMaterial(index) ? m_Mesh->GetMaterial(index)->GetID() : 0);
    EXPECT_EQ(ListOf(OXOP_GET_MATERIAL_LIST, Object(OpType::Mesh, m_Mesh)), materials);
}

// ---------------------------------------------------------------------------
// Rectangles and texts of objects

TEST_F(SceneValueOperationsTest, ScreenRectanglesOfEntities)
{
    ROX2dEntity* panel = Make<ROX2dEntity>(OX2dEntity::ClassID, "Panel");
    // The viewport setting decides how the rectangle is returned. Without it the coordinates lose
    // their fraction, so 10.7 becomes 10 and 50.9 becomes 50; with it, further down, they come
    // back exactly as the entity stores them.
    panel->SetViewportRelative(0);
    panel->SetRect(NuRect(10.7f, 5.2f, 50.9f, 30.5f));
    NuRect rounded =
        Compute<NuRect>(OXOP_GET_BOUNDING_BOX, OpType::Rectangle, Object(OpType::Entity2D, panel), Nothing());
    EXPECT_EQ(rounded.left, 10.0f);
    EXPECT_EQ(rounded.top, 5.0f);
    EXPECT_EQ(rounded.right, 50.0f);
    EXPECT_EQ(rounded.bottom, 30.0f);
    panel->SetViewportRelative(1);
    NuRect exact;
    // Read after the switch to viewport-relative, so it holds the rectangle in the same terms the
    // operation will use.
    panel->GetRect(exact);
    const NuRect relative =
        Compute<NuRect>(OXOP_GET_BOUNDING_BOX, OpType::Rectangle, Object(OpType::Entity2D, panel), Nothing());
    EXPECT_EQ(relative.left, exact.left);
    EXPECT_EQ(relative.bottom, exact.bottom);

    auto* drawn = new PickTarget(m_Context);
    // Four different numbers, so a swap of the sides would show in the two that are compared.
    drawn->Extents = NuRect(1, 2, 3, 4);
    const NuRect extents =
        Compute<NuRect>(OXOP_GET_BOUNDING_BOX, OpType::Rectangle, Object(OpType::Entity3D, drawn), Nothing());
    EXPECT_EQ(extents.left, 1.0f);
    EXPECT_EQ(extents.bottom, 4.0f);
    const NuRect kept(9, 9, 9, 9);
    // Without an entity the rectangle stays as it was, and the left side stands for the whole.
    EXPECT_EQ(
        ComputeOver(kept, OXOP_GET_BOUNDING_BOX, OpType::Rectangle, Unconnected(OpType::Entity3D), Nothing()).left,
        9.0f);
}

TEST_F(SceneValueOperationsTest, NamesAndTextsOfObjects)
{
    ROXSpriteText* score = Make<ROXSpriteText>(OXSpriteText::ClassID, "Score Text");
    score->SetText("Score");
    ROXSpriteText* blank = Make<ROXSpriteText>(OXSpriteText::ClassID, "Blank");
    OXWaveSound* sound = MakeSound(0.1f);
    // "Root" has 4 characters and is stored with its terminating zero, which makes 5 bytes.
    EXPECT_EQ(TextOf(OXOP_GET_NAME, Object(OpType::BasicObject, m_Root)), "Root/5");
    // A missing object gives an empty name of 1 byte, the terminating zero. The earlier text is
    // overwritten here, unlike in the text and file name operations below.
    EXPECT_EQ(TextOf(OXOP_GET_NAME, Unconnected(OpType::BasicObject)), "/1");
    EXPECT_EQ(TextOf(OXOP_GET_TEXT, Object(OpType::SpriteText, score)), "Score/6");
    // The sprite text exists but has never been given a text, and that is treated like a missing
    // one.
    EXPECT_EQ(TextOf(OXOP_GET_TEXT, Object(OpType::SpriteText, blank)), "kept/5") << "no text leaves the result";
    EXPECT_EQ(TextOf(OXOP_GET_SOUND_FILE_NAME, Object(OpType::WaveSound, sound)), "kept/5") << "made without a file";
    EXPECT_EQ(TextOf(OXOP_GET_SOUND_FILE_NAME, Unconnected(OpType::WaveSound)), "kept/5");
    // A text converts to the object of that name whose class the result's type holds.
    EXPECT_EQ(IdOf(OXOP_CONVERT, OpType::Entity3D, Text("Child")), m_Child->GetID());
}

// ---------------------------------------------------------------------------
// Vectors of objects

TEST_F(SceneValueOperationsTest, VectorsOfEntities)
{
    // The parent is moved, turned and scaled before the child is placed, so the child ends at the
    // given position. A rotation and three different scale factors keep the transforms below from
    // agreeing by accident.
    m_Root->SetPosition(1.0f, 2.0f, 3.0f);
    m_Root->Rotate(0.0f, 1.0f, 0.0f, 0.7f);
    m_Root->SetScale(2.0f, 3.0f, 4.0f);
    m_Child->SetPosition(4.0f, 6.0f, 3.0f);
    const Operand root = Object(OpType::Entity3D, m_Root);
    const Operand child = Object(OpType::Entity3D, m_Child);
    NuVector expected;

    // The same entity is asked twice, first relative to m_Root and then in the world, where a null
    // reference, no second operand and an unconnected referential all have to mean the world.
    m_Child->GetPosition(&expected, m_Root);
    EXPECT_EQ(VectorOf(OXOP_GET_POSITION, child, root), expected);
    m_Child->GetPosition(&expected, nullptr);
    EXPECT_EQ(VectorOf(OXOP_GET_POSITION, child), expected);
    EXPECT_EQ(VectorOf(OXOP_GET_POSITION, child, Unconnected(OpType::Entity3D)), expected);
    // The result points from the first entity to the second: (4, 6, 3) minus (1, 2, 3) is (3, 4,
    // 0). With a vector result type the operation returns this difference and not a length.
    EXPECT_EQ(VectorOf(OXOP_GET_DISTANCE, root, child), NuVector(3, 4, 0));
    EXPECT_EQ(VectorOf(OXOP_GET_DISTANCE, root, Unconnected(OpType::Entity3D)), Kept);

    NuVector direction, up, right;
    // One call gives the three axes that the direction, right and up operations are compared with.
    m_Root->GetOrientation(&direction, &up, &right);
    EXPECT_EQ(VectorOf(OXOP_GET_DIR, root), direction);
    EXPECT_EQ(VectorOf(OXOP_GET_RIGHT, root), right);
    EXPECT_EQ(VectorOf(OXOP_GET_UP, root), right) << "\"Get Up\" gives the X axis as \"Get Right\" does";
    // If the two axes were equal, the check before it couldn't tell which of them the operation
    // returned.
    EXPECT_NE(right, up);
    m_Root->GetScale(&expected, 1);
    EXPECT_EQ(VectorOf(OXOP_GET_SCALE, root), expected);
    // The centre is the midpoint of the box corners, calculated here with the same formula for
    // each axis so that the exact comparison holds.
    const NuBbox& box = m_Shape->GetBoundingBox(0);
    EXPECT_EQ(VectorOf(OXOP_GET_GEOMETRIC_CENTER, Object(OpType::Entity3D, m_Shape)),
              NuVector((box.Max.x + box.Min.x) * 0.5f, (box.Max.y + box.Min.y) * 0.5f, (box.Max.z + box.Min.z) * 0.5f));

    const NuVector point(1.0f, -2.0f, 0.5f);
    // Points and vectors are checked separately because a point takes part in the translation and
    // a vector doesn't. Both directions use the same input numbers, and the operand literals must
    // stay equal to the point above.
    m_Root->Transform(&expected, &point);
    EXPECT_EQ(VectorOf(OXOP_TRANSFORM, V3(1, -2, 0.5f), root), expected);
    m_Root->TransformVector(&expected, &point);
    EXPECT_EQ(VectorOf(OXOP_TRANSFORM_VECTOR, V3(1, -2, 0.5f), root), expected);
    m_Root->InverseTransform(&expected, &point);
    EXPECT_EQ(VectorOf(OXOP_INVERSE_TRANSFORM, V3(1, -2, 0.5f), root), expected);
    m_Root->InverseTransformVector(&expected, &point);
    EXPECT_EQ(VectorOf(OXOP_INVERSE_TRANSFORM_VECTOR, V3(1, -2, 0.5f), root), expected);
    // Without a referential the point is not passed through unchanged; the result keeps its former
    // value.
    EXPECT_EQ(VectorOf(OXOP_TRANSFORM, V3(1, 2, 3), Unconnected(OpType::Entity3D)), Kept);
    EXPECT_EQ(VectorOf(OXOP_GET_DIR, Unconnected(OpType::Entity3D)), Kept);
}

TEST_F(SceneValueOperationsTest, VectorsOfCurves)
{
    ROXCurve* curve = Make<ROXCurve>(OXCID_CURVE, "Path");
    ROXCurvePoint* start = Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P0");
    ROXCurvePoint* end = Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P1");
    // The start stays at its default position, and the distance to the end gives the curve a
    // direction for the tangents.
    end->SetPosition(0.0f, 0.0f, 10.0f);
    curve->AddControlPoint(start);
    curve->AddControlPoint(end);
    const Operand path = Object(OpType::Curve, curve);
    NuVector expected;
    curve->GetPos(0.5f, &expected);
    EXPECT_EQ(VectorOf(OXOP_GET_CURVE_POSITION, F(0.5f), path), expected);
    NuVector from, to;
    // The tangent is the plain difference between the positions at the step and 0.001 further on.
    // It is neither normalised nor divided by the interval, so its length depends on that
    // distance.
    curve->GetPos(0.25f, &from);
    curve->GetPos(0.251f, &to);
    EXPECT_EQ(VectorOf(OXOP_GET_CURVE_TANGENT, F(0.25f), path), NuVector(to.x - from.x, to.y - from.y, to.z - from.z));
    curve->GetPos(0.999f, &from);
    // The end of the pair is written as a sum because rounding in float arithmetic could make it
    // differ from the literal 1.0, and the comparison is exact.
    curve->GetPos(0.999f + 0.001f, &to);
    EXPECT_EQ(VectorOf(OXOP_GET_CURVE_TANGENT, F(1.0f), path), NuVector(to.x - from.x, to.y - from.y, to.z - from.z))
        << "at the step 1 the pair starts at 0.999";
    EXPECT_EQ(VectorOf(OXOP_GET_CURVE_TANGENT, F(0.5f), Unconnected(OpType::Curve)), Kept);
    NuVector in, out;
    // The point's in and out tangents come from one call and are matched with one operation each.
    start->GetTangents(&in, &out);
    EXPECT_EQ(VectorOf(OXOP_GET_IN_TANGENT, Object(OpType::CurvePoint, start)), in);
    EXPECT_EQ(VectorOf(OXOP_GET_OUT_TANGENT, Object(OpType::CurvePoint, start)), out);
}

TEST_F(SceneValueOperationsTest, VectorsOfMeshesStayInsideTheMesh)
{
    // Three faces give 9 corners, numbered 0 to 8, on the four vertices. The normals are built
    // after the corners are set because they depend on them.
    m_Mesh->SetFaceCount(3);
    m_Mesh->SetFaceVertexIndex(0, 0, 1, 2);
    m_Mesh->SetFaceVertexIndex(1, 0, 2, 3);
    m_Mesh->SetFaceVertexIndex(2, 3, 2, 1);
    m_Mesh->BuildNormals();
    const Operand quad = Object(OpType::Mesh, m_Mesh);
    NuVector expected;
    m_Mesh->GetVertexPosition(2, &expected);
    EXPECT_EQ(VectorOf(OXOP_GET_VERTEX_POSITION, quad, I(2)), expected);
    m_Mesh->GetVertexNormal(1, &expected);
    EXPECT_EQ(VectorOf(OXOP_GET_VERTEX_NORMAL, quad, I(1)), expected);
    EXPECT_EQ(VectorOf(OXOP_GET_FACE_NORMAL, quad, I(1)), *m_Mesh->GetFaceNormal(1));
    // Corners are numbered through all faces with three per face, so 7 = 2 * 3 + 1. Face 2 has the
    // vertices 3, 2 and 1, so its corner 1 is vertex 2; the result is that vertex's position and
    // not its number.
    EXPECT_EQ(VectorOf(OXOP_GET_FACE_VERTEX_INDICES, quad, I(7)), *m_Mesh->GetFaceVertex(2, 1))
        << "index 7 is corner 1 of face 2";

    struct Case
    {
        const char* Label;
        OXGUID Operation;
        int32_t Index;
        NuVector Expected;
    };
    // The first invalid indices are 4 for vertices, 3 for faces and 9 for corners, each equal to
    // its count. Vertex and corner lookups keep the result, but a face normal outside the range is
    // written as a default vector; a caller can't treat the two alike.
    const Case outside[] = {
        { "vertex position past the end", OXOP_GET_VERTEX_POSITION, 4, Kept },
        { "vertex position before the start", OXOP_GET_VERTEX_POSITION, -1, Kept },
        { "vertex normal past the end", OXOP_GET_VERTEX_NORMAL, 4, Kept },
        { "vertex normal before the start", OXOP_GET_VERTEX_NORMAL, -2, Kept },
        { "face normal at the count", OXOP_GET_FACE_NORMAL, 3, NuVector() },
        { "face normal before the start", OXOP_GET_FACE_NORMAL, -1, NuVector() },
        { "face corner past the faces", OXOP_GET_FACE_VERTEX_INDICES, 9, Kept },
        { "face corner before the start", OXOP_GET_FACE_VERTEX_INDICES, -1, Kept },
    };
    for (const Case& c : outside)
        EXPECT_EQ(VectorOf(c.Operation, quad, I(c.Index)), c.Expected) << c.Label;
    // With no mesh at all the face normal operation does keep its result, unlike with a bad index
    // on an existing mesh.
    EXPECT_EQ(VectorOf(OXOP_GET_FACE_NORMAL, Unconnected(OpType::Mesh), I(0)), Kept);
}

TEST_F(SceneValueOperationsTest, ScreenPointsComeIntoTheWorldThroughTheCamera)
{
    OXRECT rect = { 0, 0, 200, 100 };
    OXRenderContext* renderContext = m_Manager->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    // The float operand is the depth at which the screen point is placed. A render context alone
    // isn't enough, since the result is calculated in the frame of its attached camera.
    EXPECT_EQ(VectorOf(OXOP_TRANSFORM, V2(10, 10), F(5)), Kept) << "no camera attached";

    ROXCamera* camera = Make<ROXCamera>(OXCID_CAMERA, "Eye");
    camera->SetPosition(1.0f, 2.0f, 3.0f);
    camera->SetFov(1.0f);
    renderContext->AttachViewpointToCamera(camera);
    ASSERT_EQ(renderContext->GetAttachedCamera(), camera);
    NuRect view;
    // The expected values are derived from the view rectangle that the render context reports, so
    // they also hold if it doesn't start at 0.
    renderContext->GetViewRect(&view);
    const float width = view.right - view.left;
    // Three quarters across and one quarter down: away from the centre on both axes, so a swapped
    // axis or a wrong sign would show. In a view of 200 by 100 starting at 0 this is the point
    // (150, 25).
    const Nu2DVector point(view.left + width * 0.75f, view.top + (view.bottom - view.top) * 0.25f);
    // Both coordinates are divided by the width.
    const float x = 2.0f * (point.x - (view.left + width * 0.5f)) / width;
    // The sign is turned round because screen y grows downwards and camera y upwards. For the
    // point (150, 25) in a 200 by 100 view, x is 0.5 and y is 2 * (50 - 25) / 200 = 0.25.
    const float y = 2.0f * ((view.top + (view.bottom - view.top) * 0.5f) - point.y) / width;
    // The tangent of half the field of view of 1.0 set above. At depth 1 it is the distance from
    // the view's centre to its left or right edge.
    const float spread = std::tan(0.5f);
    // In perspective the offset grows with the depth: x = 0.5 at depth 5 gives about 0.5 * 0.5463
    // * 5 = 1.366. The camera then carries this local point into the world.
    NuVector local(x * spread * 5.0f, y * spread * 5.0f, 5.0f), expected;
    camera->Transform(&expected, &local);
    const NuVector world = VectorOf(OXOP_TRANSFORM, V2(point.x, point.y), F(5));
    EXPECT_NEAR(world.x, expected.x, 1e-5f);
    EXPECT_NEAR(world.y, expected.y, 1e-5f);
    EXPECT_NEAR(world.z, expected.z, 1e-5f);

    // From here on the projection is orthographic, so neither the field of view nor the depth
    // affects x and y.
    camera->SetProjectionType(2);
    camera->SetOrthographicZoom(4.0f);
    // The offset is divided by the zoom: x = 0.5 with a zoom of 4 gives 0.125. The depth remains
    // as the z coordinate alone.
    local = NuVector(x / 4.0f, y / 4.0f, 5.0f);
    camera->Transform(&expected, &local);
    const NuVector flat = VectorOf(OXOP_TRANSFORM, V2(point.x, point.y), F(5));
    EXPECT_NEAR(flat.x, expected.x, 1e-5f);
    EXPECT_NEAR(flat.y, expected.y, 1e-5f);
}

// ---------------------------------------------------------------------------
// Picking through a render context on a window

TEST_F(SceneValueOperationsTest, PickObjectFindsTheRenderContextUnderThePoint)
{
    // The window is stored in the member, so TearDown destroys it even if one of the assertions
    // below ends the test.
    m_Window = NuCreateWindow("pick", 40, 30, 200, 100);
    ASSERT_NE(m_Window, nullptr);
    OXRECT rect = { 0, 0, 200, 100 };
    auto* renderContext = static_cast<ROXRenderContext*>(m_Manager->CreateRenderContext(m_Window, 0, &rect));
    ASSERT_NE(renderContext, nullptr);
    OXRECT screen;
    // The window's real place is asked for because the operation takes screen coordinates, and the
    // window need not lie exactly at the position requested above.
    ASSERT_TRUE(NuGetWindowRect(m_Window, &screen));
    auto* target = new PickTarget(m_Context);
    // The extents are relative to the render context and cover x from 10 to 60 and y from 10 to
    // 40. They are entered by hand, since no frame is rendered here that would record them.
    NuRect area(10.0f, 10.0f, 60.0f, 40.0f);
    renderContext->AddExtents2D(&area, target);

    // Adding the window's corner turns a point of the render context into a screen point; about
    // (20, 20) lies inside the extents.
    const float inside[2] = { static_cast<float>(screen.left) + 20.5f, static_cast<float>(screen.top) + 20.0f };
    EXPECT_EQ(IdOf(OXOP_PICK_OBJECT, OpType::RenderObject, V2(inside[0], inside[1])), target->GetID());
    // The operation also accepts the coordinates as two integers, which must lead to the same
    // object as the 2D vector.
    EXPECT_EQ(IdOf(OXOP_PICK_OBJECT, OpType::RenderObject, I(screen.left + 20), I(screen.top + 20)), target->GetID());
    // 150 is still within the render context's width of 200 but beyond the target's right limit of
    // 60, so the context is found and the pick in it is empty.
    EXPECT_EQ(IdOf(OXOP_PICK_OBJECT, OpType::RenderObject, I(screen.left + 150), I(screen.top + 20)), 0u)
        << "an empty part of the render context";
    EXPECT_EQ(IdOf(OXOP_PICK_OBJECT, OpType::RenderObject, I(screen.right + 50), I(screen.top + 20)), 0u)
        << "a point in no render context's window";
    EXPECT_EQ(IdOf(OXOP_PICK_OBJECT, OpType::Entity3D, I(screen.left + 20), I(screen.top + 20)), target->GetID())
        << "a derived result type takes the picked object too";
    // The render context draws on the window, so it is destroyed first; the window itself follows
    // in TearDown.
    m_Manager->DestroyRenderContext(renderContext);
}

} // namespace
} // namespace opstest

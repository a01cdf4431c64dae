// Operations that ask objects, on a small scene of the render engine's own
// classes, evaluated through operation objects.
#include "OperationSceneFixture.h"

namespace opstest {
namespace {

// ---------------------------------------------------------------------------
// Object results

TEST_F(SceneOperationsTest, ParentsRootsTargetsAndCharacters)
{
    // The camera is given a target further down while the lamp never gets one, so the table can
    // ask the same operation for a present and for a missing target.
    ROXTargetCamera* camera = Make<ROXTargetCamera>(OXCID_TARGETCAMERA, "Camera");
    ROXTargetLight* light = Make<ROXTargetLight>(OXCID_TARGETLIGHT, "Lamp");
    camera->SetTarget(m_Child);
    ROX2dEntity* panel = Make<ROX2dEntity>(OX2dEntity::ClassID, "Panel");
    ROX2dEntity* button = Make<ROX2dEntity>(OX2dEntity::ClassID, "Button");
    // With the button under the panel, one 2D entity has a parent and the other is a root, which
    // gives the 2D rows both outcomes.
    button->SetParent(panel);

    // One row describes one evaluation. Operation and Result go together: OXOP_GET_PARENT appears
    // with an Entity3D and with an Entity2D result, and the two forms are separate checks.
    // Expected is an object id, where 0 means that the operation yields no object.
    struct Case
    {
        const char* Label;
        OXGUID Operation;
        OXGUID Result;
        Operand First;
        OX_ID Expected;
    };
    // The expected ids are read while this array is built, so the hierarchy and the targets must
    // be set up before it. The conditional in the "root body part" row keeps the construction from
    // dereferencing a null part; a hero without one is reported by the assertion after the table.
    const Case cases[] = {
        { "parent", OXOP_GET_PARENT, OpType::Entity3D, Object(OpType::Entity3D, m_Grandchild), m_Child->GetID() },
        { "parent of a root", OXOP_GET_PARENT, OpType::Entity3D, Object(OpType::Entity3D, m_Root), 0 },
        { "parent of nothing", OXOP_GET_PARENT, OpType::Entity3D, Unconnected(OpType::Entity3D), 0 },
        { "2D parent", OXOP_GET_PARENT, OpType::Entity2D, Object(OpType::Entity2D, button), panel->GetID() },
        { "2D root's parent", OXOP_GET_PARENT, OpType::Entity2D, Object(OpType::Entity2D, panel), 0 },
        { "root body part", OXOP_GET_ROOT, OpType::Entity3D, Object(OpType::Character, m_Hero),
          m_Hero->GetRootBodyPart() ? m_Hero->GetRootBodyPart()->GetID() : 0 },
        { "camera target", OXOP_GET_TARGET, OpType::Entity3D, Object(OpType::TargetCamera, camera), m_Child->GetID() },
        { "light without target", OXOP_GET_TARGET, OpType::Entity3D, Object(OpType::TargetLight, light), 0 },
        { "character of a part", OXOP_GET_CHARACTER, OpType::Character, Object(OpType::Entity3D, m_Parts[1]),
          m_Hero->GetID() },
        { "character of itself", OXOP_GET_CHARACTER, OpType::Character, Object(OpType::Entity3D, m_Hero),
          m_Hero->GetID() },
        { "character of a loose part", OXOP_GET_CHARACTER, OpType::Character, Object(OpType::Entity3D, m_Loose), 0 },
        { "character of an entity", OXOP_GET_CHARACTER, OpType::Character, Object(OpType::Entity3D, m_Root), 0 },
    };
    // Without this check a hero that has no root body part would make its row expect 0, and the
    // row could pass without having found any part.
    ASSERT_NE(m_Hero->GetRootBodyPart(), nullptr);
    // The label is streamed into the message because a failure inside the loop would otherwise not
    // tell which row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(c.Operation, c.Result, c.First), c.Expected) << c.Label;
}

// Reads control points by zero-based index. With two points the valid indices are 0 and 1; an
// index outside them, or a missing curve, has to give 0 and not the object the result held before.
TEST_F(SceneOperationsTest, CurvePointsByIndex)
{
    ROXCurve* curve = Make<ROXCurve>(OXCID_CURVE, "Path");
    ROXCurvePoint* first = Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P0");
    ROXCurvePoint* second = Make<ROXCurvePoint>(OXCID_CURVEPOINT, "P1");
    // The order of these two calls fixes the indices: P0 becomes index 0 and P1 index 1.
    curve->AddControlPoint(first);
    curve->AddControlPoint(second);
    EXPECT_EQ(IdOf(OXOP_GET_CURVE_POINT, OpType::CurvePoint, Object(OpType::Curve, curve), I(1)), second->GetID());
    // Index 2 equals the number of points, so it is the first one past the end and catches a bound
    // tested with "greater than" alone.
    EXPECT_EQ(IdOf(OXOP_GET_CURVE_POINT, OpType::CurvePoint, Object(OpType::Curve, curve), I(2)), 0u);
    EXPECT_EQ(IdOf(OXOP_GET_CURVE_POINT, OpType::CurvePoint, Object(OpType::Curve, curve), I(-1)), 0u);
    // Index 0 would be valid on the curve above, so the missing curve is the sole reason for the 0
    // here.
    EXPECT_EQ(IdOf(OXOP_GET_CURVE_POINT, OpType::CurvePoint, Unconnected(OpType::Curve), I(0)), 0u);
}

TEST_F(SceneOperationsTest, AnimationsAndBodyPartsByPartOfTheirName)
{
    // A row pairs an owner with the text to look for. Rows that expect Previous stand for a result
    // the operation leaves as it was, which differs from the 0 that index lookups write when they
    // find nothing.
    struct Case
    {
        const char* Label;
        OXGUID Operation;
        OXGUID Result;
        Operand Owner;
        Operand Name;
        OX_ID Expected;
    };
    // The operand is copied into each row that names it, so one definition serves the whole table.
    const Operand hero = Object(OpType::Character, m_Hero);
    // The search takes a part of the name, respects case and stops at the first match in the
    // owner's order. An empty text is contained in every name, which is why it selects body part
    // 0. In the "no character" row an ordinary entity sits behind a Character operand, so the
    // class of the object has to be checked as well as its presence.
    const Case cases[] = {
        { "walk: the first that holds it", OXOP_GET_ANIMATION, OpType::Animation, hero, Text("walk"),
          m_Animations[1]->GetID() },
        { "case-sensitive", OXOP_GET_ANIMATION, OpType::Animation, hero, Text("Walk"), Previous },
        { "no text", OXOP_GET_ANIMATION, OpType::Animation, hero, Unconnected(OpType::String), Previous },
        { "no character", OXOP_GET_ANIMATION, OpType::Animation, Object(OpType::Character, m_Root), Text("run"),
          Previous },
        { "empty text: the first named part", OXOP_GET_BODYPART, OpType::BodyPart, hero, Text(""),
          m_Hero->GetBodyPart(0)->GetID() },
        { "arm_r", OXOP_GET_BODYPART, OpType::BodyPart, hero, Text("arm_r"), m_Parts[2]->GetID() },
        { "nothing matches", OXOP_GET_BODYPART, OpType::BodyPart, hero, Text("leg"), Previous },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(c.Operation, c.Result, c.Owner, c.Name), c.Expected) << c.Label;
}

// The class comes from the result's own type.
TEST_F(SceneOperationsTest, DynamicCastChecksTheClassOfTheResultType)
{
    // The light is a 3D entity and the flat one a 2D entity, so a cast to Entity3D has to accept
    // the first and refuse the second although both arrive as BasicObject.
    ROXLight* light = Make<ROXLight>(OXCID_LIGHT, "Light");
    ROX2dEntity* sprite = Make<ROX2dEntity>(OX2dEntity::ClassID, "Flat");
    EXPECT_EQ(IdOf(OXOP_DYNAMIC_CAST, OpType::Entity3D, Object(OpType::BasicObject, light)), light->GetID());
    // A refused cast writes 0; it doesn't keep the earlier result as the searches by name do.
    EXPECT_EQ(IdOf(OXOP_DYNAMIC_CAST, OpType::Entity3D, Object(OpType::BasicObject, sprite)), 0u);
    EXPECT_EQ(IdOf(OXOP_DYNAMIC_CAST, OpType::BasicObject, Object(OpType::BasicObject, sprite)), sprite->GetID());
    // A light and a camera are both 3D entities, so a check that stopped at their common base
    // class would let this cast through.
    EXPECT_EQ(IdOf(OXOP_DYNAMIC_CAST, OpType::Camera, Object(OpType::BasicObject, light)), 0u);
}

TEST_F(SceneOperationsTest, ScreenSizeAndOriginComeFromThePlayerRenderContext)
{
    // Before a render context exists both sizes are 0, so the operations must cope with a missing
    // player render context.
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_WIDTH, OpType::Integer, Nothing(), Nothing()), 0);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_HEIGHT, OpType::Integer, Nothing(), Nothing()), 0);
    OXRECT rect = { 0, 0, 640, 480 };
    OXRenderContext* renderContext = m_Manager->CreateRenderContext(nullptr, 0, &rect);
    // The sizes below are taken from the player render context. This makes sure that the context
    // just created has become that one; otherwise the 640 and 480 would be checked against
    // something else.
    ASSERT_EQ(m_Context->GetPlayerRenderContext(), renderContext);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_WIDTH, OpType::Integer, Nothing(), Nothing()), 640);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_HEIGHT, OpType::Integer, Nothing(), Nothing()), 480);
    NuRect window;
    // The expected origin is read from the render context itself, so the test doesn't rely on
    // where the context lies on the screen.
    renderContext->GetWindowRect(&window, 1);
    const Nu2DVector origin = Compute<Nu2DVector>(OXOP_GET_SCREEN_ORIGIN, OpType::Vector2D, Nothing(), Nothing());
    EXPECT_EQ(origin.x, window.left);
    EXPECT_EQ(origin.y, window.top);

    // A point in the referential's frame projects as the render context projects it.
    NuVector point(1.0f, 2.0f, 3.0f);
    // Transform fills three floats, but the operation's result is a Nu2DVector, so the third is
    // not compared below.
    float screen[3] = {};
    renderContext->Transform(screen, &point, m_Root);
    // The operand repeats the coordinates of the point above, and m_Root is the referential in
    // both calls. Both paths therefore start from identical input, which allows the exact
    // comparison.
    const Nu2DVector projected =
        Compute<Nu2DVector>(OXOP_TRANSFORM, OpType::Vector2D, V3(1, 2, 3), Object(OpType::Entity3D, m_Root));
    EXPECT_EQ(projected.x, screen[0]);
    EXPECT_EQ(projected.y, screen[1]);
}

// ---------------------------------------------------------------------------
// 2D quantities of objects

TEST_F(SceneOperationsTest, TwoDimensionalValuesOfObjects)
{
    ROX2dEntity* panel = Make<ROX2dEntity>(OX2dEntity::ClassID, "Panel");
    // The positions and sizes in this test are exactly representable as floats, so they can be
    // compared for equality without a tolerance.
    panel->SetPosition(Nu2DVector(12.0f, 34.0f));
    panel->SetSize(Nu2DVector(100.5f, 50.0f));
    ROXCamera* camera = Make<ROXCamera>(OXCID_CAMERA, "Camera");
    camera->SetAspectRatio(16, 9);
    // Negative values that none of the objects here produce. A result that still equals them was
    // not written, whereas a zeroed result would show up as a difference.
    const Nu2DVector kept(-1.0f, -2.0f);

    EXPECT_EQ(Compute<Nu2DVector>(OXOP_GET_POSITION, OpType::Vector2D, Object(OpType::Entity2D, panel), Nothing()),
              Nu2DVector(12.0f, 34.0f));
    EXPECT_EQ(Compute<Nu2DVector>(OXOP_GET_SIZE, OpType::Vector2D, Object(OpType::Entity2D, panel), Nothing()),
              Nu2DVector(100.5f, 50.0f));
    EXPECT_EQ(Compute<Nu2DVector>(OXOP_GET_ASPECT_RATIO, OpType::Vector2D, Object(OpType::Camera, camera), Nothing()),
              Nu2DVector(16.0f, 9.0f));
    // m_Root is a plain 3D entity put behind a Camera operand: the operand is connected, yet the
    // object has the wrong class, and that must be treated like a missing camera.
    EXPECT_EQ(ComputeOver(kept, OXOP_GET_ASPECT_RATIO, OpType::Vector2D, Object(OpType::Camera, m_Root), Nothing()),
              kept)
        << "an entity that is no camera leaves the result";
    EXPECT_EQ(ComputeOver(kept, OXOP_GET_SIZE, OpType::Vector2D, Unconnected(OpType::Entity2D), Nothing()), kept);

    // The fixture's mesh has four vertices, so index 2 is inside the range that the next loop
    // leaves on both sides.
    EXPECT_EQ(Compute<Nu2DVector>(OXOP_GET_VERTEX_UVS, OpType::Vector2D, Object(OpType::Mesh, m_Mesh), I(2)),
              Nu2DVector(0.5f, 0.5f));
    // The valid vertices are 0 to 3. The loop tries the index just below, the index equal to the
    // count, and 1048576, which lies far beyond it. The index is streamed so that a failure names
    // it.
    for (int32_t outside : { -1, 4, 1 << 20 })
        EXPECT_EQ(ComputeOver(kept, OXOP_GET_VERTEX_UVS, OpType::Vector2D, Object(OpType::Mesh, m_Mesh), I(outside)),
                  kept)
            << outside;
}

TEST_F(SceneOperationsTest, TwoDimensionalCurvePositions)
{
    // This operand is written out by hand because its value is a curve stored in the parameter and
    // not a scene object. The parameter's data holds a pointer to the curve, hence the double
    // indirection, and the callback edits that curve in place. Update comes after the new control
    // point so that the curve is recomputed with it.
    Operand curve = { OpType::Curve2D, true, [](OXParameter* source) {
                         OX2dCurve* value = *static_cast<OX2dCurve**>(source->GetWriteDataPtr());
                         value->AddControlPoint(Nu2DVector(0.5f, 1.0f));
                         value->Update();
                     } };
    // The added point lies at x = 0.5, so the two ends checked below, (0, 0) and (1, 1), are ones
    // the curve already had.
    const Nu2DVector start = Compute<Nu2DVector>(OXOP_GET_CURVE_POSITION, OpType::Vector2D, F(0.0f), curve);
    const Nu2DVector end = Compute<Nu2DVector>(OXOP_GET_CURVE_POSITION, OpType::Vector2D, F(2.0f), curve);
    EXPECT_EQ(start, Nu2DVector(0.0f, 0.0f));
    EXPECT_EQ(end, Nu2DVector(1.0f, 1.0f)) << "the step is clamped to 1";
    const Nu2DVector kept(-1.0f, -2.0f);
    // The step 0.5 is in range, so the missing curve alone accounts for the untouched result.
    EXPECT_EQ(ComputeOver(kept, OXOP_GET_CURVE_POSITION, OpType::Vector2D, F(0.5f), Unconnected(OpType::Curve2D)),
              kept);
}

TEST_F(SceneOperationsTest, SoundDistanceRangeAndStates)
{
    // The manager is constructed on the context before the wave sound is created; the test itself
    // keeps no pointer to it.
    new TestSoundManager(m_Context);
    OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, "Hum"));
    ASSERT_NE(sound, nullptr);
    // The fields have to agree with each other: one channel of 16 bits makes a block of 2 bytes,
    // and 22050 blocks per second make 44100 bytes per second. The 4410 bytes passed to Create are
    // thus a tenth of a second.
    OXWaveFormat format;
    format.FormatTag = 1;
    format.Channels = 1;
    format.SamplesPerSecond = 22050;
    format.AverageBytesPerSecond = 44100;
    format.BlockAlign = 2;
    format.BitsPerSample = 16;
    ASSERT_EQ(sound->Create(OX_WAVESOUND_POINT, &format, 4410), OX_OK);
    // Both distances must come back in this order, the minimum as x and the maximum as y of the 2D
    // vector.
    sound->SetMinMaxDistance(2.0f, 50.0f, 1);
    sound->SetLoopMode(1);
    const Operand hum = Object(OpType::WaveSound, sound);
    EXPECT_EQ(Compute<Nu2DVector>(OXOP_GET_MIN_MAX, OpType::Vector2D, hum, Nothing()), Nu2DVector(2.0f, 50.0f));
    EXPECT_EQ(BooleanOf(OXOP_IS_LOOPING, hum), 1);
    EXPECT_EQ(BooleanOf(OXOP_IS_PAUSED, hum), 0);
    EXPECT_EQ(BooleanOf(OXOP_IS_STREAMING, hum), 0);
    // The test never starts the sound, and it compares with the sound's own answer instead of
    // assuming a value.
    EXPECT_EQ(BooleanOf(OXOP_IS_PLAYING, hum), sound->IsPlaying());
    // Without a sound the boolean result is left alone and not set to 0. Previous is converted
    // because the boolean is read as a 32-bit integer.
    EXPECT_EQ(BooleanOf(OXOP_IS_PLAYING, Unconnected(OpType::WaveSound)), int32_t(Previous));
}

// ---------------------------------------------------------------------------
// Boolean tests of objects

TEST_F(SceneOperationsTest, ClassHierarchyAndBodyPartTests)
{
    ROXCamera* camera = Make<ROXCamera>(OXCID_CAMERA, "Camera");
    const Operand hero = Object(OpType::Character, m_Hero);
    // These operations share a boolean result, so a row needs no result type. Expected is 1, 0, or
    // Previous where the operation must not write.
    struct Case
    {
        const char* Label;
        OXGUID Operation;
        Operand First;
        Operand Second;
        int32_t Expected;
    };
    // The class test follows inheritance one way: a camera derives from the class of m_Root, but
    // not the reverse. The child test is transitive and strict, so a grandchild counts while an
    // entity is not its own child. Missing input differs from a negative answer: "derived from
    // nothing" keeps the result, whereas a plain entity behind a BodyPart operand gives 0.
    const Case cases[] = {
        { "camera from entity", OXOP_IS_DERIVED_FROM, Object(OpType::BasicObject, camera),
          Object(OpType::BasicObject, m_Root), 1 },
        { "entity from camera", OXOP_IS_DERIVED_FROM, Object(OpType::BasicObject, m_Root),
          Object(OpType::BasicObject, camera), 0 },
        { "derived from nothing", OXOP_IS_DERIVED_FROM, Object(OpType::BasicObject, m_Root),
          Unconnected(OpType::BasicObject), int32_t(Previous) },
        { "grandchild of root", OXOP_IS_CHILD_OF, Object(OpType::Entity3D, m_Grandchild),
          Object(OpType::Entity3D, m_Root), 1 },
        { "root of grandchild", OXOP_IS_CHILD_OF, Object(OpType::Entity3D, m_Root),
          Object(OpType::Entity3D, m_Grandchild), 0 },
        { "not its own child", OXOP_IS_CHILD_OF, Object(OpType::Entity3D, m_Child), Object(OpType::Entity3D, m_Child),
          0 },
        { "part of hero", OXOP_IS_BODY_PART_OF, Object(OpType::BodyPart, m_Parts[0]), hero, 1 },
        { "loose part", OXOP_IS_BODY_PART_OF, Object(OpType::BodyPart, m_Loose), hero, 0 },
        { "an entity is no part", OXOP_IS_BODY_PART_OF, Object(OpType::BodyPart, m_Root), hero, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BooleanOf(c.Operation, c.First, c.Second), c.Expected) << c.Label;
}

TEST_F(SceneOperationsTest, StateQueriesWriteTheObjectsOwnAnswer)
{
    OXLevel* level = Make<OXLevel>(OXCID_LEVEL, "Level");
    OXScene* scene = Make<OXScene>(OXCID_SCENE, "Scene");
    // The steps build on each other: the level becomes current, the scene joins the level, m_Root
    // joins the scene, and then the launch activates it. m_Child is never added to the scene,
    // which is why it is expected to be inactive below.
    m_Context->SetCurrentLevel(level);
    level->AddScene(scene);
    scene->AddObject(m_Root);
    level->LaunchScene(scene, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    // The next check compares two answers about the same object; this assertion rules out that
    // they agree merely because both are 0.
    ASSERT_NE(m_Root->IsActiveInCurrentScene(), 0);
    EXPECT_EQ(BooleanOf(OXOP_IS_ACTIVE, Object(OpType::BehavioralObject, m_Root)), m_Root->IsActiveInCurrentScene());
    EXPECT_EQ(BooleanOf(OXOP_IS_ACTIVE, Object(OpType::BehavioralObject, m_Child)), 0);

    OXBehavior* script = Make<OXBehavior>(OXCID_BEHAVIOR, "Script");
    script->UseGraph();
    script->SetType(1);
    // The script is attached to m_Root, which is active at this point, and is activated
    // afterwards; the Script form of the operation then has to answer 1.
    ASSERT_EQ(m_Root->AddScript(script), OX_OK);
    script->Activate(1);
    EXPECT_EQ(BooleanOf(OXOP_IS_ACTIVE, Object(OpType::Script, script)), 1);

    // Hiding one entity gives the visibility operation a definite 0 to return, while the visible
    // ones are compared with their own answer.
    m_Child->Show(OX_HIDE);
    EXPECT_EQ(BooleanOf(OXOP_IS_VISIBLE, Object(OpType::Entity3D, m_Root)), m_Root->IsVisible());
    EXPECT_EQ(BooleanOf(OXOP_IS_VISIBLE, Object(OpType::Entity3D, m_Child)), 0);
    ROX2dEntity* panel = Make<ROX2dEntity>(OX2dEntity::ClassID, "Panel");
    EXPECT_EQ(BooleanOf(OXOP_IS_VISIBLE, Object(OpType::Entity2D, panel)), panel->IsVisible());
}

TEST_F(SceneOperationsTest, CollisionsOfEntitiesAndBoxes)
{
    // The shape's mesh spans (0, 0, 0) to (1, 1, 0), placed at x = 5.
    const NuBbox aroundCorner(NuVector(0.5f, 0.5f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    // Lies beyond the mesh's largest corner (1, 1, 0) on every axis, so no vertex can fall into
    // it.
    const NuBbox away(NuVector(2.0f, 2.0f, 2.0f), NuVector(3.0f, 3.0f, 3.0f));
    const Operand shape = Object(OpType::Entity3D, m_Shape);
    // At (5.5, 0.5, 0) the same mesh spans (5.5, 0.5, 0) to (6.5, 1.5, 0) and overlaps the shape,
    // which covers (5, 0, 0) to (6, 1, 0). The entity at x = -5 ends at x = -4 and stays well
    // apart.
    ROX3dEntity* other = Make<ROX3dEntity>(OXCID_3DENTITY, "Other");
    other->SetCurrentMesh(m_Mesh);
    other->SetPosition(5.5f, 0.5f, 0.0f);
    ROX3dEntity* far = Make<ROX3dEntity>(OXCID_3DENTITY, "Far");
    far->SetCurrentMesh(m_Mesh);
    far->SetPosition(-5.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* Label;
        OXGUID Operation;
        Operand First;
        Operand Second;
        int32_t Expected;
    };
    // The two operations use different frames. The box test takes the vertices unplaced: the
    // vertex (1, 1, 0) touches the first box and gives 1, although the placed shape starts at x =
    // 5. The point test uses the placed mesh: (5.5, 0.5, 0) is inside, while (0.5, 0.5, 0), which
    // would be inside the unplaced mesh, is not. Limits are inclusive, since the mesh has no depth
    // in z. An entity without a mesh leaves the result as it was.
    const Case cases[] = {
        { "vertex on the box's Max corner", OXOP_IS_COLLISION, Of(OpType::Box, aroundCorner), shape, 1 },
        { "vertices in mesh coordinates", OXOP_IS_COLLISION, Of(OpType::Box, away), shape, 0 },
        { "entity without mesh", OXOP_IS_COLLISION, Of(OpType::Box, aroundCorner), Object(OpType::Entity3D, m_Root),
          int32_t(Previous) },
        { "overlapping entities", OXOP_IS_COLLISION, shape, Object(OpType::Entity3D, other), 1 },
        { "entities apart", OXOP_IS_COLLISION, shape, Object(OpType::Entity3D, far), 0 },
        { "point in the placed mesh", OXOP_IS_IN, V3(5.5f, 0.5f, 0.0f), shape, 1 },
        { "point outside it", OXOP_IS_IN, V3(0.5f, 0.5f, 0.0f), shape, 0 },
        { "entity without mesh", OXOP_IS_IN, V3(0, 0, 0), Object(OpType::Entity3D, m_Root), int32_t(Previous) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BooleanOf(c.Operation, c.First, c.Second), c.Expected) << c.Label;
}

TEST_F(SceneOperationsTest, ListMembershipAndGroupContents)
{
    OXGroup* first = Make<OXGroup>(OXCID_GROUP, "First");
    OXGroup* second = Make<OXGroup>(OXCID_GROUP, "Second");
    OXGroup* third = Make<OXGroup>(OXCID_GROUP, "Third");
    // The first two groups get identical members in the same order. The list type is spelled out
    // so that both pointers are converted to OXBeObject*.
    for (OXGroup* group : { first, second })
        for (OXBeObject* member : std::initializer_list<OXBeObject*>{ m_Root, m_Child })
            group->AddObject(member);
    // The third group also has two members and shares m_Root with the others, so a comparison of
    // the counts or of the first member would wrongly call it equal.
    third->AddObject(m_Root);
    third->AddObject(m_Grandchild);
    const OX_ID root = m_Root->GetID();
    struct Case
    {
        const char* Label;
        OXGUID Operation;
        Operand First;
        Operand Second;
        int32_t Expected;
    };
    // A missing object is not found even in a list that contains the id 0. For groups, two missing
    // ones count as equal and a missing one differs from an existing one, so the operation writes
    // an answer in these cases instead of keeping the result.
    const Case cases[] = {
        { "in the list", OXOP_IS_IN, List({ 3, root }), Object(OpType::BasicObject, m_Root), 1 },
        { "not in it", OXOP_IS_IN, List({ 3, root }), Object(OpType::BasicObject, m_Child), 0 },
        { "no object", OXOP_IS_IN, List({ 0 }), Unconnected(OpType::BasicObject), 0 },
        { "same members", OXOP_IS_CONTENT_EQUAL, Object(OpType::Group, first), Object(OpType::Group, second), 1 },
        { "other members", OXOP_IS_CONTENT_EQUAL, Object(OpType::Group, first), Object(OpType::Group, third), 0 },
        { "two missing groups", OXOP_IS_CONTENT_EQUAL, Unconnected(OpType::Group), Unconnected(OpType::Group), 1 },
        { "one missing group", OXOP_IS_CONTENT_EQUAL, Object(OpType::Group, first), Unconnected(OpType::Group), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BooleanOf(c.Operation, c.First, c.Second), c.Expected) << c.Label;
}

// Builds arrays whose content depends on the given texts alone, so two calls with the same texts
// make equal arrays and a test can then change one cell or column. The four columns cover an
// integer, a float, a string and a parameter cell.
class ArrayContentTest : public SceneOperationsTest
{
protected:
    // Rows of (integer, float, text, text parameter).
    OXDataArray* MakeArray(const char* name, std::vector<const char*> texts)
    {
        OXDataArray* array = Make<OXDataArray>(OXCID_DATAARRAY, name);
        // The index -1 appends, so the columns get the indices 0 to 3 in the order of these calls.
        // The cell writes below rely on that order.
        array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Count");
        array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Weight");
        array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Label");
        array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Note", OpType::String);
        // One row is made per text. Row 1, for example, holds the count 1, the weight 0.5, the
        // string "label" and the second text, so rows differ in their numbers as well as in their
        // notes.
        for (size_t row = 0; row < texts.size(); ++row) {
            array->InsertRow(-1);
            const int count = static_cast<int>(row);
            const float weight = 0.5f * static_cast<float>(row);
            array->SetElementValue(static_cast<int>(row), 0, &count);
            array->SetElementValue(static_cast<int>(row), 1, &weight);
            array->SetElementStringValue(static_cast<int>(row), 2, "label");
            // A parameter cell holds a parameter object, so its text is set through that parameter
            // and not through SetElementStringValue. The size includes the terminating zero: "abc"
            // is stored as 4 bytes.
            OXParameterOut* note = OXDataCells::CellParameter(*array->GetElement(static_cast<int>(row), 3));
            note->SetValue(texts[row], static_cast<int>(std::strlen(texts[row])) + 1);
        }
        return array;
    }
    int32_t ContentEqual(OXDataArray* a, OXDataArray* b)
    {
        return BooleanOf(OXOP_IS_CONTENT_EQUAL, Object(OpType::Array, a), Object(OpType::Array, b));
    }
};

TEST_F(ArrayContentTest, ArraysCompareStructureAndCells)
{
    OXDataArray* a = MakeArray("A", { "first note", "second" });
    OXDataArray* b = MakeArray("B", { "first note", "second" });
    // The arrays have different names, so equality has to depend on their structure and cells
    // alone.
    EXPECT_EQ(ContentEqual(a, b), 1);
    EXPECT_EQ(BooleanOf(OXOP_IS_CONTENT_EQUAL, Unconnected(OpType::Array), Unconnected(OpType::Array)), 1);
    EXPECT_EQ(BooleanOf(OXOP_IS_CONTENT_EQUAL, Object(OpType::Array, a), Unconnected(OpType::Array)), 0);

    // Both arrays get the same NaN in row 1 of the weight column. A floating-point comparison
    // never finds NaN equal to itself, so the arrays differ although the cells were written from
    // one value; a comparison of raw bytes would call them equal.
    const float nan = std::nanf("");
    b->SetElementValue(1, 1, &nan);
    a->SetElementValue(1, 1, &nan);
    EXPECT_EQ(ContentEqual(a, b), 0) << "a NaN cell differs from everything";

    // A fresh pair is needed because the NaN cells have made the first two arrays permanently
    // unequal.
    OXDataArray* c = MakeArray("C", { "first note", "second" });
    OXDataArray* d = MakeArray("D", { "first note", "second" });
    // The appended column gets index 4, after the four that MakeArray creates; that is the index
    // removed again below to restore equality.
    d->InsertColumn(-1, OX_ARRAYTYPE_INT, "Extra");
    EXPECT_EQ(ContentEqual(c, d), 0) << "an extra empty column";
    d->RemoveColumn(4);
    EXPECT_EQ(ContentEqual(c, d), 1);
    // Column 2 is the string column. Its text is released on one side first and then on the other,
    // so the comparison meets a cell without text against a filled one and then against another
    // cell without text.
    OXDataCells::FreeString(*c->GetElement(0, 2));
    EXPECT_EQ(ContentEqual(c, d), 0) << "a cell without text";
    OXDataCells::FreeString(*d->GetElement(0, 2));
    EXPECT_EQ(ContentEqual(c, d), 1) << "two cells without text";
}

// The second array's smaller value would be read past its end by a
// comparison over the first one's size.
TEST_F(ArrayContentTest, ParameterCellsOfDifferentSizesDiffer)
{
    // With their terminating zeros the notes take 17 and 4 bytes. The other cells of the two
    // arrays are identical, so the parameter cell decides the outcome.
    OXDataArray* longer = MakeArray("Longer", { "abcdefghijklmnop" });
    OXDataArray* shorter = MakeArray("Shorter", { "abc" });
    EXPECT_EQ(ContentEqual(longer, shorter), 0);
    // The comparison is repeated with the operands swapped because the size taken from the first
    // array is the larger one in one order and the smaller one in the other.
    EXPECT_EQ(ContentEqual(shorter, longer), 0);
    // Shows that parameter cells of equal size and text still compare equal, so the operation
    // doesn't simply reject every parameter column.
    OXDataArray* same = MakeArray("Same", { "abc" });
    EXPECT_EQ(ContentEqual(shorter, same), 1);
}

// ---------------------------------------------------------------------------
// Boxes, colours and angles of objects

TEST_F(SceneOperationsTest, BoxesOfEntitiesAndMeshes)
{
    // The entity's box is in world coordinates: the mesh box (0, 0, 0) to (1, 1, 0) moved by 5
    // along x. Asked of the mesh itself, further down, the same operation returns the unmoved box.
    const NuBbox world =
        Compute<NuBbox>(OXOP_GET_BOUNDING_BOX, OpType::Box, Object(OpType::Entity3D, m_Shape), Nothing());
    EXPECT_EQ(world.Min, NuVector(5, 0, 0));
    EXPECT_EQ(world.Max, NuVector(6, 1, 0));
    const NuBbox local = Compute<NuBbox>(OXOP_GET_BOUNDING_BOX, OpType::Box, Object(OpType::Mesh, m_Mesh), Nothing());
    EXPECT_EQ(local.Min, NuVector(0, 0, 0));
    EXPECT_EQ(local.Max, NuVector(1, 1, 0));
    // Putting the shape under m_Root gives the hierarchy a mesh to enclose; the box operation for
    // hierarchies is then checked against the entity's own result.
    m_Root->AddChild(m_Shape);
    const NuBbox whole =
        Compute<NuBbox>(OXOP_GET_HIERARCHICAL_BOUNDING_BOX, OpType::Box, Object(OpType::Entity3D, m_Root), Nothing());
    const NuBbox& expected = m_Root->GetHierarchicalBox(0);
    EXPECT_EQ(whole.Min, expected.Min);
    EXPECT_EQ(whole.Max, expected.Max);
    // A recognisable box that has to survive the evaluation without an entity.
    const NuBbox kept(NuVector(7, 7, 7), NuVector(8, 8, 8));
    const NuBbox unchanged =
        ComputeOver(kept, OXOP_GET_BOUNDING_BOX, OpType::Box, Unconnected(OpType::Entity3D), Nothing());
    EXPECT_EQ(unchanged.Min, kept.Min);
}

TEST_F(SceneOperationsTest, ColoursOfMaterialsLightsAndVertices)
{
    ROXLight* light = Make<ROXLight>(OXCID_LIGHT, "Light");
    light->SetColor(NuColor(0.9f, 0.8f, 0.7f, 1.0f));
    const Operand paint = Object(OpType::Material, m_Material);
    struct Case
    {
        const char* Label;
        OXGUID Operation;
        Operand First;
        Operand Second;
        NuColor Expected;
    };
    // Components of -1 lie outside the 0 to 1 range of the colours expected here, so an unwritten
    // result can't be mistaken for a computed one.
    const NuColor kept(-1, -1, -1, -1);
    // Vertex colours are stored as bytes and returned as floats: alpha 128 becomes 128 / 255 =
    // 0.5019608, and the blue value 3 of vertex 3 becomes 3 / 255. The mesh has vertices 0 to 3,
    // so 4 and -1 must leave the result alone. In the "no material" row a mesh is placed behind a
    // Material operand.
    const Case cases[] = {
        { "diffuse", OXOP_GET_DIFFUSE_COLOR, paint, Nothing(), { 0.1f, 0.2f, 0.3f, 0.4f } },
        { "ambient", OXOP_GET_AMBIENT_COLOR, paint, Nothing(), { 0.5f, 0.5f, 0.5f, 1 } },
        { "specular", OXOP_GET_SPECULAR_COLOR, paint, Nothing(), { 1, 1, 1, 1 } },
        { "emissive", OXOP_GET_EMISSIVE_COLOR, paint, Nothing(), { 0, 0, 1, 1 } },
        { "no material", OXOP_GET_DIFFUSE_COLOR, Object(OpType::Material, m_Mesh), Nothing(), kept },
        { "light", OXOP_GET_COLOR, Object(OpType::Light, light), Nothing(), { 0.9f, 0.8f, 0.7f, 1 } },
        { "vertex 0: alpha 128, red 255",
          OXOP_GET_VERTEX_COLOR,
          Object(OpType::Mesh, m_Mesh),
          I(0),
          { 1, 0, 0, 0.5019608f } },
        { "vertex 3",
          OXOP_GET_VERTEX_COLOR,
          Object(OpType::Mesh, m_Mesh),
          I(3),
          { 1, 0, 3 * 0.003921569f, 0.5019608f } },
        { "vertex past the end", OXOP_GET_VERTEX_COLOR, Object(OpType::Mesh, m_Mesh), I(4), kept },
        { "negative vertex", OXOP_GET_VERTEX_SPECULAR_COLOR, Object(OpType::Mesh, m_Mesh), I(-1), kept },
    };
    for (const Case& c : cases) {
        // The result starts as the kept colour in every row, so rows with a valid operand also
        // prove that all four components are written.
        const NuColor color = ComputeOver(kept, c.Operation, OpType::Color, c.First, c.Second);
        EXPECT_NEAR(color.r, c.Expected.r, 1e-6f) << c.Label;
        EXPECT_NEAR(color.g, c.Expected.g, 1e-6f) << c.Label;
        EXPECT_NEAR(color.b, c.Expected.b, 1e-6f) << c.Label;
        EXPECT_NEAR(color.a, c.Expected.a, 1e-6f) << c.Label;
    }
    // The specular power is a single float, so it doesn't fit the colour table and is checked
    // separately.
    EXPECT_EQ(Compute<float>(OXOP_GET_SPECULAR_COLOR_POWER, OpType::Float, paint, Nothing()), 12.0f);
}

TEST_F(SceneOperationsTest, EulerAnglesOfAnEntityInAReferential)
{
    // The order of the turns matters. m_Root is turned first, and the child is then turned by 0.25
    // about the x axis of m_Root, so that this last turn is what remains between the two frames.
    m_Child->SetPosition(0.0f, 0.0f, 0.0f);
    m_Root->Rotate(0.0f, 1.0f, 0.0f, 0.5f);
    m_Child->Rotate(1.0f, 0.0f, 0.0f, 0.25f, m_Root);
    const Operand child = Object(OpType::Entity3D, m_Child);
    // An unconnected referential means the world frame, so the expected angles come from the
    // child's world matrix.
    const NuVector world =
        Compute<NuVector>(OXOP_GET_EULER_ANGLES, OpType::EulerAngles, child, Unconnected(OpType::Entity3D));
    const NuVector expectedWorld = MatrixToEuler(m_Child->GetWorldMatrix());
    EXPECT_NEAR(world.x, expectedWorld.x, 1e-6f);
    EXPECT_NEAR(world.y, expectedWorld.y, 1e-6f);
    // In the frame of m_Root its own turn of 0.5 about y cancels out, which leaves 0.25 about x
    // and nothing about the other axes.
    const NuVector inRoot =
        Compute<NuVector>(OXOP_GET_EULER_ANGLES, OpType::EulerAngles, child, Object(OpType::Entity3D, m_Root));
    EXPECT_NEAR(inRoot.x, 0.25f, 1e-5f) << "only the child's own turn is left";
    EXPECT_NEAR(inRoot.y, 0.0f, 1e-5f);
    EXPECT_NEAR(inRoot.z, 0.0f, 1e-5f);
}

} // namespace
} // namespace opstest

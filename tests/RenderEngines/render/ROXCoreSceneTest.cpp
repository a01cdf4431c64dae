// The engine core's own steps that reach the scene classes through their
// interfaces: root entities, what a clear keeps, scenes attaching their
// render objects and applying their environment, and launches keeping a camera.
#include "ROXRenderManagerFixture.h"

#include "OXBehaviorManager.h"
#include "OXLevel.h"
#include "OXMessageManager.h"
#include "OXObjectManager.h"
#include "OXScene.h"
#include "OXTexture.h"
#include "OXWaveSound.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXBodyPart.h"
#include "ROXCamera.h"
#include "ROXCharacter.h"
#include "ROXMaterial.h"
#include "ROXRenderContext.h"
#include "TestSoundManager.h"
#include "XObjectPointerArray.h"

namespace {

// Shared makers for the tests below. They create through the context by class id, which also
// enters the object in the class lists; CountingCharacter, made with new, has to be registered by
// hand for that.
class ROXCoreSceneTest : public ROXRenderManagerFixture
{
protected:
    ROXRenderContext* CreateRenderContext()
    {
        OXRECT rect = { 0, 0, 32, 32 };
        return static_cast<ROXRenderContext*>(m_Manager->CreateRenderContext(nullptr, 0, &rect));
    }

    ROX3dEntity* CreateEntity(const char* name)
    {
        return ROX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, name));
    }

    // OXRenderObject is a virtual base of the entity classes, as the constructor of
    // CountingCharacter shows, and C++ allows no static_cast down through a virtual base. The
    // dynamic_cast also gives null for an object of another class.
    ROXCamera* CreateCamera(const char* name)
    {
        return dynamic_cast<ROXCamera*>(m_Context->CreateObject(ROXCamera::m_ClassID, name));
    }

    // The level becomes the context's current level before it receives the render context. The
    // launch test expects bit 0x10000 in the render context's options after this call, and expects
    // it gone after RemoveRenderContext.
    OXLevel* CreateLevel(ROXRenderContext* renderContext)
    {
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
        level->AddRenderContext(renderContext, 1);
        return level;
    }
};

TEST_F(ROXCoreSceneTest, RootEntitiesAreTheEntitiesWithoutParentOfEveryEntityClass)
{
    ROX3dEntity* root = CreateEntity("Root");
    ROX3dEntity* child = CreateEntity("Child");
    ROXCamera* camera = CreateCamera("Camera");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(child->SetParent(root), 1);

    XObjectPointerArray roots;
    auto* objects = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->GetRootEntities(roots), OX_OK);
    EXPECT_TRUE(roots.IsHere(root));
    // The camera was created under its own class id, so finding it shows that the search also
    // covers classes derived from the 3D entity.
    EXPECT_TRUE(roots.IsHere(camera));
    EXPECT_FALSE(roots.IsHere(child));
    EXPECT_FALSE(roots.IsHere(m_Context->CreateObject(OXCID_BEOBJECT, "Plain")));
}

TEST_F(ROXCoreSceneTest, ClearKeepsEachRenderContextWithItsViewpointBackgroundAndRoots)
{
    ROXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    ROXCamera* camera = CreateCamera("Camera");
    ROX3dEntity* entity = CreateEntity("Gone");
    ASSERT_NE(camera, nullptr);
    renderContext->AttachViewpointToCamera(camera);
    ROXMaterial* background = renderContext->GetBackgroundMaterial();
    ASSERT_NE(background, nullptr);
    auto* texture = static_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Texture"));
    ASSERT_NE(texture, nullptr);
    // Links a material that survives the clear to a texture that does not, so the clear has to cut
    // the reference; otherwise GetTexture at the end would return a dangling pointer.
    background->SetTexture0(texture);
    // Ids are noted before the clear because the pointers behind the second list are dead
    // afterwards, and a lookup by id tells the two cases apart without touching freed memory.
    const OX_ID kept[] = { renderContext->GetID(), renderContext->GetViewpoint()->GetID(), background->GetID(),
                           renderContext->Get2dRoot(0)->GetID(), renderContext->Get2dRoot(1)->GetID() };
    const OX_ID gone[] = { entity->GetID(), texture->GetID(), camera->GetID() };

    ASSERT_EQ(m_Context->ClearAll(), OX_OK);
    for (OX_ID id : kept) {
        SCOPED_TRACE(id);
        EXPECT_NE(m_Context->GetObjectA(id), nullptr);
    }
    for (OX_ID id : gone)
        EXPECT_EQ(m_Context->GetObjectA(id), nullptr);
    EXPECT_EQ(background->GetTexture(0), nullptr);
}

// Does nothing; the callback test only needs an address to register.
void NoCallback(OXRenderContext*, OXRenderObject*, void*) {}

TEST_F(ROXCoreSceneTest, ClearDropsTheRenderCallbacksOfTheEntitiesItKeeps)
{
    ROXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    ROX3dEntity* viewpoint = renderContext->GetViewpoint();
    ASSERT_NE(viewpoint, nullptr);
    ASSERT_EQ(viewpoint->AddPreRenderCallback(NoCallback, nullptr), 1);
    ASSERT_EQ(m_Context->ClearAll(), OX_OK);
    // No callback container is left at all, and adding a callback afterwards must work on the same
    // entity, which is one of those the clear keeps.
    EXPECT_EQ(viewpoint->GetCallbacks(), nullptr);
    EXPECT_EQ(viewpoint->AddPreRenderCallback(NoCallback, nullptr), 1);
}

TEST_F(ROXCoreSceneTest, LaunchingAScenesAttachesItsRenderObjectsAndDetachesTheOldOnes)
{
    ROXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    OXLevel* level = CreateLevel(renderContext);
    EXPECT_NE(renderContext->GetCurrentRenderOptions() & 0x10000u, 0u);
    OXScene* first = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "First"));
    OXScene* second = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "Second"));
    level->AddScene(first);
    level->AddScene(second);
    ROX3dEntity* inFirst = CreateEntity("InFirst");
    ROX3dEntity* inSecond = CreateEntity("InSecond");
    // Membership alone attaches nothing: the second entity is still detached after the first
    // scene's launch and appears only with its own.
    first->AddObjectToScene(inFirst);
    second->AddObjectToScene(inSecond);

    ASSERT_EQ(level->LaunchScene(first), OX_OK);
    EXPECT_TRUE(renderContext->IsObjectAttached(inFirst));
    EXPECT_FALSE(renderContext->IsObjectAttached(inSecond));
    ASSERT_EQ(level->LaunchScene(second), OX_OK);
    EXPECT_FALSE(renderContext->IsObjectAttached(inFirst));
    EXPECT_TRUE(renderContext->IsObjectAttached(inSecond));

    level->RemoveRenderContext(renderContext);
    EXPECT_EQ(renderContext->GetCurrentRenderOptions() & 0x10000u, 0u);
}

TEST_F(ROXCoreSceneTest, EnvironmentSettingsReachTheRenderContexts)
{
    ROXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    OXLevel* level = CreateLevel(renderContext);
    OXScene* scene = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "Scene"));
    level->AddScene(scene);
    ROXCamera* camera = CreateCamera("Start");
    scene->AddObjectToScene(camera);
    scene->SetStartingCamera(camera);
    // Colours are packed as alpha, red, green, blue: 0x80 is 128, and 128 / 255 gives the alpha of
    // about 0.502 expected below, while 0xFF gives red 1.0.
    scene->SetBackgroundColor(0x80FF0000u);
    scene->SetFogColor(0x00123456u);
    scene->SetFogStart(2.0f);
    scene->SetAmbientLight(0x00202020u);
    // Lets the launch hand the scene's values to the render context; the next test turns this off
    // to see the camera choice on its own.
    scene->UseEnvironmentSettings(1);

    ASSERT_EQ(level->LaunchScene(scene), OX_OK);
    const NuColor& diffuse = renderContext->GetBackgroundMaterial()->GetDiffuse();
    EXPECT_FLOAT_EQ(diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(diffuse.b, 0.0f);
    EXPECT_NEAR(diffuse.a, 0.502f, 0.001f);
    EXPECT_EQ(renderContext->GetFogColor(), 0x00123456u);
    EXPECT_FLOAT_EQ(renderContext->GetFogStart(), 2.0f);
    // The top byte is masked out, so the check does not depend on what alpha the render context
    // stores.
    EXPECT_EQ(renderContext->GetAmbientLight() & 0x00FFFFFFu, 0x00202020u);
    EXPECT_EQ(renderContext->GetAttachedCamera(), camera);
}

TEST_F(ROXCoreSceneTest, ALaunchGivesTheMainRenderContextTheNewScenesCameraOrKeepsItsOwn)
{
    ROXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    OXLevel* level = CreateLevel(renderContext);
    OXScene* scene = OXScene::Cast(m_Context->CreateObject(OXCID_SCENE, "Scene"));
    level->AddScene(scene);
    ROXCamera* start = CreateCamera("Start");
    ROXCamera* followed = CreateCamera("Followed");
    scene->AddObjectToScene(start);
    scene->AddObjectToScene(followed);
    scene->SetStartingCamera(start);
    // Applying the environment would attach the starting camera anyway.
    scene->UseEnvironmentSettings(0);

    ASSERT_EQ(level->LaunchScene(scene), OX_OK);
    EXPECT_EQ(renderContext->GetAttachedCamera(), start);

    // Without a starting camera the followed one, still in the scene, stays.
    scene->SetStartingCamera(nullptr);
    renderContext->AttachViewpointToCamera(followed);
    ASSERT_EQ(level->LaunchScene(scene), OX_OK);
    EXPECT_EQ(renderContext->GetAttachedCamera(), followed);
}

// Counts what the core asks of it.
class CountingCharacter : public ROXCharacter
{
public:
    // The most derived class constructs a virtual base, so the context has to be passed to
    // OXRenderObject here; the initialiser inside ROXCharacter is ignored for this object.
    explicit CountingCharacter(OXContext* context) : OXRenderObject(context), ROXCharacter(context) {}
    void ProcessAnimation(float deltaTime) override
    {
        ++Processed;
        LastDelta = deltaTime;
    }
    void FlushSecondaryAnimations() override { ++Flushed; }
    int Processed = 0;
    int Flushed = 0;
    float LastDelta = 0.0f;
};

TEST_F(ROXCoreSceneTest, CharactersAnimateBeforeTheirScriptsAndLoseSecondaryAnimationsOnReset)
{
    // Created with new because the class id would yield a plain ROXCharacter without the counters.
    auto* character = new CountingCharacter(m_Context);
    // Into the class lists, as a creation by class id would put it.
    static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID))->FinishRegisterObject(character);
    OXBehaviorManager* behaviors = m_Context->GetBehaviorManager();
    ASSERT_NE(behaviors, nullptr);
    ASSERT_EQ(behaviors->AddObject(character), OX_OK);

    // With automatic processing off, Execute must pass the character by, so the count of 2 below
    // comes from the two later calls alone.
    character->SetAutomaticProcess(false);
    ASSERT_EQ(behaviors->Execute(16.0f), OX_OK);
    EXPECT_EQ(character->Processed, 0);
    character->SetAutomaticProcess(true);
    ASSERT_EQ(behaviors->Execute(20.0f), OX_OK);
    // Without any script the character stays listed for its animation.
    ASSERT_EQ(behaviors->Execute(20.0f), OX_OK);
    EXPECT_EQ(character->Processed, 2);
    EXPECT_FLOAT_EQ(character->LastDelta, 20.0f);

    ROXRenderContext* renderContext = CreateRenderContext();
    ASSERT_NE(renderContext, nullptr);
    CreateLevel(renderContext);
    ASSERT_EQ(m_Context->Reset(), OX_OK);
    EXPECT_EQ(character->Flushed, 1);
    m_Context->DestroyObject(character);
}

TEST_F(ROXCoreSceneTest, ABodyPartsMessageAlsoReachesItsCharacter)
{
    auto* character = dynamic_cast<ROXCharacter*>(m_Context->CreateObject(ROXCharacter::m_ClassID, "Hero"));
    auto* part = dynamic_cast<ROXBodyPart*>(m_Context->CreateObject(ROXBodyPart::m_ClassID, "Arm"));
    ASSERT_NE(character, nullptr);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(character->AddBodyPart(part), OX_OK);
    ASSERT_EQ(part->GetCharacter(), static_cast<OXCharacter*>(character));
    // Only the character is set as waiting for messages; the part, to which the message is sent,
    // is not. After PostProcess the character lists one message and the part none.
    character->SetAsWaitingForMessages(1);
    OXMessageManager* messages = m_Context->GetMessageManager();
    ASSERT_NE(messages, nullptr);
    const int type = messages->AddMessageType("Hit");

    ASSERT_NE(messages->SendMessageSingle(type, part), nullptr);
    messages->PostProcess();
    EXPECT_EQ(character->GetLastFrameMessageCount(), 1);
    EXPECT_EQ(part->GetLastFrameMessageCount(), 0);
}

// Listens from an entity of the test's choosing.
class ListeningSoundManager : public TestSoundManager
{
public:
    using TestSoundManager::TestSoundManager;
    // Null until a test sets m_Listener; the wave sound must then leave the distance it was given
    // untouched.
    OX3dEntity* GetListener() override { return m_Listener; }
    OX3dEntity* m_Listener = nullptr;
};

TEST_F(ROXCoreSceneTest, AWaveSoundFollowsItsEntityAndMeasuresItsListenerDistance)
{
    auto* sounds = new ListeningSoundManager(m_Context);
    ROX3dEntity* carrier = CreateEntity("Carrier");
    ROX3dEntity* listener = CreateEntity("Listener");
    carrier->SetPosition(10.0f, 0.0f, 0.0f);
    // A quarter turn about Y swings the 2-unit offset from Z onto the X axis, so the sound should
    // stand at x = 12 or x = 8, depending on the turning sense. The expected point is taken from
    // the carrier's own Transform, which keeps the test free of that choice.
    carrier->Rotate(0.0f, 1.0f, 0.0f, 1.5707964f);
    OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, "Sound"));
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->Recreate(1), OX_OK);
    ASSERT_NE(sound->GetSource(), nullptr);

    NuVector offset(0.0f, 0.0f, 2.0f);
    // The direction has length 3 and the stored orientation is expected at length 1, so
    // PositionSound must normalise it; copied as it is, its squared length would be 9.
    NuVector direction(0.0f, 0.0f, 3.0f);
    sound->PositionSound(carrier, &offset, &direction, 1);
    const OXSource3DSettings& placed = TestSoundManager::Of(sound->GetSource())->Spatial;
    NuVector expected;
    carrier->Transform(&expected, &offset);
    EXPECT_NEAR(placed.Position.x, expected.x, 1e-4f);
    EXPECT_NEAR(placed.Position.z, expected.z, 1e-4f);
    EXPECT_NEAR(placed.OrientationDirection.SquareMagnitude(), 1.0f, 1e-4f);
    EXPECT_NE(placed.Position.x, 0.0f);

    NuVector position;
    NuVector kept;
    // A squared length cannot be negative, so -1 still standing after the first call proves that
    // nothing was written without a listener.
    float distance = -1.0f;
    sound->GetSound3DInformation(position, kept, distance);
    EXPECT_FLOAT_EQ(distance, -1.0f);
    sounds->m_Listener = listener;
    sound->GetSound3DInformation(position, kept, distance);
    NuVector relative;
    // Takes the offset from the carrier's frame into the listener's. The reported distance is the
    // squared length of that vector, with no root taken: 12 units apart would read 144.
    listener->Transform(&relative, &offset, carrier);
    EXPECT_FLOAT_EQ(distance, relative.SquareMagnitude());
    EXPECT_GT(distance, 0.0f);
}

} // namespace

/*
 * Exercises saving, loading, copying and deleting 3D entities with what hangs on them: meshes,
 * animations, parent, place and skin. Chunks come either from Save or from hand-written words that
 * imitate older or damaged data, and are then loaded into a fresh entity whose state is compared.
 * Loading applies a stored matrix only to an entity that has already moved, so tests that compare
 * positions move the target first. The last tests follow references whose objects are gone or
 * replaced, and the manager's list of moved entities.
 */
#include "ROXChunkRoundTrip.h"
#include "ROXRenderManagerFixture.h"

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXMesh.h"
#include "OXObjectAnimation.h"
#include "OXScene.h"
#include "ROX3dEntity.h"
#include "ROXCurve.h"
#include "ROXPlace.h"
#include "ROXSkin.h"
#include "ROXTargetCamera.h"

#include <cstdint>
#include <vector>

namespace {

// Section identifiers double as bits of the mask given to Save, so one constant both requests a
// section and finds it in the chunk.
constexpr uint32_t MeshesSection = 0x4000;
constexpr uint32_t AnimationsSection = 0x2000;
constexpr uint32_t MainSection = 0x100000;
constexpr uint32_t SkinSection = 0x200000;
constexpr uint32_t EverySection = 0xFFFFFFFF;

// The rows of a matrix whose X axis is mirrored, at a position.
void WriteMirroredRows(OXStateChunk& chunk, const NuVector& position)
{
    // One negated axis gives the rows a determinant of -1, which is what marks a matrix as
    // mirrored. Each row takes three floats, twelve in all with the position.
    chunk.WriteVector(NuVector(-1.0f, 0.0f, 0.0f));
    chunk.WriteVector(NuVector(0.0f, 1.0f, 0.0f));
    chunk.WriteVector(NuVector(0.0f, 0.0f, 1.0f));
    chunk.WriteVector(position);
}

class ROX3dEntityPersistenceTest : public ROXRenderManagerFixture
{
protected:
    // The class id comes from the template argument, and the dynamic cast checks that the context
    // really created that type.
    template <class Entity = ROX3dEntity>
    Entity* New(const char* name = "Entity")
    {
        auto* entity = dynamic_cast<Entity*>(m_Context->CreateObject(Entity::m_ClassID, name));
        EXPECT_NE(entity, nullptr);
        return entity;
    }

    OXMesh* NewMesh(const char* name = "Mesh")
    {
        return dynamic_cast<OXMesh*>(m_Context->CreateObject(OXCID_MESH, name));
    }

    OXObjectAnimation* NewAnimation()
    {
        return dynamic_cast<OXObjectAnimation*>(m_Context->CreateObject(OXCID_OBJECTANIMATION, "Animation"));
    }

    // A skin of two bones and three vertices with normals.
    ROXSkin* MakeSkin(ROX3dEntity* entity, ROX3dEntity* firstBone, ROX3dEntity* secondBone)
    {
        // The entity keeps the skin it creates; the pointer returned here is only borrowed and
        // lasts no longer than the entity.
        auto* skin = static_cast<ROXSkin*>(entity->CreateSkin());
        NuMatrix objectInit;
        objectInit.SetPosition(NuVector(1.0f, 2.0f, 3.0f));
        skin->SetObjectInitMatrix(objectInit);
        skin->SetBoneCount(2);
        skin->GetBoneData(0)->SetBone(firstBone);
        skin->GetBoneData(1)->SetBone(secondBone);
        NuMatrix inverse;
        inverse.SetPosition(NuVector(0.0f, -4.0f, 0.0f));
        skin->GetBoneData(1)->SetInitialInverseMatrix(inverse);
        // Counts are set before any element is touched, since they size the arrays that the
        // indexed accessors below reach into.
        skin->SetVertexCount(3);
        skin->SetNormalCount(3);
        for (int index = 0; index < 3; ++index) {
            OXSkinVertexData* vertex = skin->GetVertexData(index);
            // Vertex 0 has no influence, vertex 1 has bone 0 at 0.25, and vertex 2 has bones 0 and
            // 1 at 0.25 and 0.5. That covers empty, single and multiple lists, with weights that
            // differ so that swapped entries show up.
            vertex->SetBoneCount(index);
            for (int k = 0; k < index; ++k) {
                vertex->SetBoneIndex(k, k);
                vertex->SetWeight(k, 0.25f * static_cast<float>(k + 1));
            }
            const NuVector position(static_cast<float>(index), 0.0f, 1.0f);
            vertex->SetInitialPosition(&position);
            const NuVector normal(0.0f, static_cast<float>(index), 0.0f);
            skin->SetNormal(index, &normal);
        }
        return skin;
    }

    // Bones are compared by identity unless they were copied along.
    static void ExpectSameSkin(ROXSkin* actual, ROXSkin* expected, bool sameBones = true)
    {
        // A fatal assertion here leaves only this helper; the calling test goes on.
        ASSERT_NE(actual, nullptr);
        EXPECT_EQ(actual->GetObjectInitMatrix(), expected->GetObjectInitMatrix());
        ASSERT_EQ(actual->GetBoneCount(), expected->GetBoneCount());
        for (int b = 0; b < expected->GetBoneCount(); ++b) {
            if (sameBones)
                EXPECT_EQ(actual->GetBone(b)->GetBone(), expected->GetBone(b)->GetBone());
            else
                EXPECT_NE(actual->GetBone(b)->GetBone(), nullptr);
            EXPECT_EQ(actual->GetBone(b)->GetInitialInverseMatrix(), expected->GetBone(b)->GetInitialInverseMatrix());
        }
        ASSERT_EQ(actual->GetVertexCount(), expected->GetVertexCount());
        for (int v = 0; v < expected->GetVertexCount(); ++v) {
            OXSkinVertexData* a = actual->GetVertexData(v);
            OXSkinVertexData* e = expected->GetVertexData(v);
            ASSERT_EQ(a->GetBoneCount(), e->GetBoneCount());
            // Exact comparison is right for these floats: they are stored and read back as bits,
            // with no arithmetic in between.
            EXPECT_EQ(*a->GetInitialPosition(), *e->GetInitialPosition());
            for (int k = 0; k < e->GetBoneCount(); ++k) {
                EXPECT_EQ(a->GetBoneIndex(k), e->GetBoneIndex(k));
                EXPECT_EQ(a->GetWeight(k), e->GetWeight(k));
            }
        }
        ASSERT_EQ(actual->GetNormalCount(), expected->GetNormalCount());
        for (int n = 0; n < expected->GetNormalCount(); ++n)
            EXPECT_EQ(*actual->GetNormal(n), *expected->GetNormal(n));
    }
};

TEST_F(ROX3dEntityPersistenceTest, APlainEntityWritesOnlyItsMainSection)
{
    ROX3dEntity* entity = New();
    OXStateChunk* chunk = entity->Save(nullptr, EverySection);
    ASSERT_NE(chunk, nullptr);
    // 33 is the class id of a 3D entity, used again below for the chunks written by hand.
    EXPECT_EQ(chunk->GetChunkClassID(), 33);
    chunk->StartRead();
    for (uint32_t absent : {MeshesSection, AnimationsSection, SkinSection})
        EXPECT_EQ(chunk->SeekIdentifier(absent), 0) << absent;
    EXPECT_NE(chunk->SeekIdentifier(MainSection), 0);
    DeleteOXStateChunk(chunk);

    // This mask selects none of the entity's sections. Save still returns a chunk, which has to be
    // deleted, but it does not carry the entity's class id.
    chunk = entity->Save(nullptr, 0x1);
    ASSERT_NE(chunk, nullptr);
    EXPECT_NE(chunk->GetChunkClassID(), 33) << "nothing of the entity asked for";
    DeleteOXStateChunk(chunk);

    // A curve keeps its mesh out of its chunk.
    ROXCurve* curve = New<ROXCurve>("Curve");
    // The curve does have a mesh and every section is requested, so a missing mesh section is the
    // curve's own doing.
    curve->AddMesh(NewMesh());
    chunk = curve->Save(nullptr, EverySection);
    chunk->StartRead();
    EXPECT_EQ(chunk->SeekIdentifier(MeshesSection), 0);
    DeleteOXStateChunk(chunk);
}

TEST_F(ROX3dEntityPersistenceTest, SavedFlagsAnnounceThePlaceTheParentAndTheZOrder)
{
    ROXPlace* place = New<ROXPlace>("Place");
    ROX3dEntity* entity = New();
    // The place is also the direct parent, so its id is expected twice below, once as the place
    // and once as the parent.
    entity->SetParent(place);
    entity->SetZOrder(5);
    OXStateChunk* chunk = entity->Save(nullptr, EverySection);
    chunk->StartRead();
    ASSERT_NE(chunk->SeekIdentifier(MainSection), 0);
    const uint32_t flags = chunk->ReadDword();
    EXPECT_EQ(flags & 0x130000u, 0x130000u);
    // Save has a side effect: the bits computed for the chunk are also stored in the entity's
    // flags.
    EXPECT_EQ(entity->GetEntityFlags(), flags) << "stored back into the entity";
    chunk->ReadDword();
    // Skips the matrix, counted in 32-bit words: four rows of three floats. The place, the parent
    // and the z order follow in that fixed order, each present only if its bit was set.
    chunk->Skip(12);
    EXPECT_EQ(chunk->ReadObjectID(), place->GetID());
    EXPECT_EQ(chunk->ReadObjectID(), place->GetID());
    EXPECT_EQ(chunk->ReadInt(), 5);
    DeleteOXStateChunk(chunk);

    entity->SetParent(nullptr);
    entity->SetZOrder(0);
    // Saved only for the effect on the flags. The bits must be cleared again when the values are
    // gone, or a later chunk would announce data that it does not hold.
    DeleteOXStateChunk(entity->Save(nullptr, EverySection));
    EXPECT_EQ(entity->GetEntityFlags() & 0x130000u, 0u);
}

TEST_F(ROX3dEntityPersistenceTest, LoadingDropsRunFlagsAndDetectsMirroring)
{
    OXStateChunk* chunk = WrittenChunk(33, 7, [](OXStateChunk& c) {
        c.WriteIdentifier(MainSection);
        c.WriteDword(0x20 | 0x1000 | 0x400 | 0x80000);
        c.WriteDword(0x1 | 0x10 | 0x4000 | 0x20000 | 0x40000000);
        WriteMirroredRows(c, NuVector(3.0f, 0.0f, 0.0f));
    });
    ROX3dEntity* entity = New();
    // Has to be set before Load, because the loader looks at it when deciding on the box of a
    // portal.
    entity->ModifyObjectFlags(OX_OBJECT_INTERFACEOBJ, 0);
    ASSERT_EQ(entity->Load(chunk, nullptr), OX_OK);
    // Of the four bits written, 0x20 and 0x1000 are dropped as belonging to a running session;
    // 0x400 and 0x80000 stay.
    EXPECT_EQ(entity->GetEntityFlags(), 0x400u | 0x80000u);
    const uint32_t state = entity->GetStateFlags();
    // Derived from the mirrored rows: the negative determinant turns the triangles' winding round.
    EXPECT_TRUE(state & OX_3DENTITY_STATE_INVERSEWINDING);
    EXPECT_FALSE(state & (OX_3DENTITY_STATE_MOVEDMARK));
    EXPECT_TRUE(state & OX_3DENTITY_STATE_VISIBLE) << "follows the object's visibility";
    // A portal of the interface gets the unit box; nothing else keeps a user box.
    EXPECT_TRUE(state & OX_3DENTITY_STATE_USERBOX);
    EXPECT_EQ(entity->GetBoundingBox(1), NuBbox(NuVector(-1.0f), NuVector(1.0f)));
    DeleteOXStateChunk(chunk);
}

TEST_F(ROX3dEntityPersistenceTest, ApplyingAChunkMovesOnlyEntitiesThatMoved)
{
    struct Case {
        bool movedBefore;
        float expectedX;
    };
    // Both entities stand at the origin and load the same chunk with x = 3. The one never moved
    // stays at 0, the other goes to 3.
    for (const Case c : {Case{false, 0.0f}, Case{true, 3.0f}}) {
        OXStateChunk* chunk = WrittenChunk(33, 7, [](OXStateChunk& w) {
            w.WriteIdentifier(MainSection);
            w.WriteDword(0);
            w.WriteDword(0x4000B);
            w.WriteVector(NuVector(1.0f, 0.0f, 0.0f));
            w.WriteVector(NuVector(0.0f, 1.0f, 0.0f));
            w.WriteVector(NuVector(0.0f, 0.0f, 1.0f));
            w.WriteVector(NuVector(3.0f, 0.0f, 0.0f));
        });
        ROX3dEntity* entity = New();
        if (c.movedBefore)
            entity->SetPosition(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(entity->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(entity->GetWorldMatrix().GetPosition().x, c.expectedX) << c.movedBefore;
        // The rows are an unmirrored identity, so the winding flag must stay off, in contrast to
        // the test above.
        EXPECT_FALSE(entity->GetStateFlags() & OX_3DENTITY_STATE_INVERSEWINDING);
        DeleteOXStateChunk(chunk);
    }
}

TEST_F(ROX3dEntityPersistenceTest, EverythingSavedComesBack)
{
    ROX3dEntity* parent = New("Parent");
    ROX3dEntity* source = New("Source");
    OXMesh* first = NewMesh("First");
    OXMesh* second = NewMesh("Second");
    OXObjectAnimation* animation = NewAnimation();
    ASSERT_NE(animation, nullptr);
    source->AddMesh(first);
    // Making a mesh current also adds it to the entity's list, hence the count of two with first
    // still at index 0.
    source->SetCurrentMesh(second);
    source->AddObjectAnimation(animation);
    source->SetParent(parent);
    source->SetPosition(1.0f, 2.0f, 3.0f);
    source->Rotate(0.0f, 1.0f, 0.0f, 0.3f);
    // The second bone is null on purpose: an empty slot must come back as an empty slot and not
    // shift the others.
    ROXSkin* skin = MakeSkin(source, parent, nullptr);

    // The saved chunk is handed to RereadChunk, and only the chunk it returns is deleted
    // afterwards.
    OXStateChunk* chunk = RereadChunk(source->Save(nullptr, EverySection));
    ROX3dEntity* loaded = New("Loaded");
    // Without this the stored matrix would not be applied and the world matrices could not match.
    loaded->SetPosition(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);

    EXPECT_EQ(loaded->GetCurrentMesh(), second);
    ASSERT_EQ(loaded->GetMeshCount(), 2);
    EXPECT_EQ(loaded->GetMesh(0), first);
    EXPECT_EQ(loaded->GetObjectAnimation(0), animation);
    EXPECT_EQ(loaded->GetParent(), parent);
    EXPECT_EQ(loaded->GetWorldMatrix(), source->GetWorldMatrix());
    ExpectSameSkin(static_cast<ROXSkin*>(loaded->GetSkin()), skin);
}

TEST_F(ROX3dEntityPersistenceTest, OlderSkinLayoutSkipsItsPaddingWords)
{
    ROX3dEntity* bone = New("Bone");
    const OX_ID boneId = bone->GetID();
    // Version 5 selects the older layout. The 0xDEAD words stand where it has padding; if the
    // reader skipped one too few, every later value would shift by a word and the checks below
    // would fail.
    OXStateChunk* chunk = WrittenChunk(33, 5, [&](OXStateChunk& c) {
        c.WriteIdentifier(SkinSection);
        c.WriteDword(0xDEAD);
        NuMatrix objectInit;
        objectInit.SetPosition(NuVector(0.0f, 0.0f, 9.0f));
        c.WriteMatrix(objectInit);
        c.StartObjectIDSequence(1);
        c.WriteObjectIDSequence(boneId);
        c.WriteDword(0);
        c.WriteDword(0xDEAD);
        c.WriteMatrix(NuMatrix());
        c.WriteInt(2);
        // Per vertex come the influence count, padding, the position, padding, the bone indices,
        // padding and the weights. Indices and weights are raw 4-byte values with no size in
        // front.
        c.WriteInt(1);
        c.WriteDword(0xDEAD);
        c.WriteVector(NuVector(1.0f, 2.0f, 3.0f));
        c.WriteDword(0xDEAD);
        const int32_t index = 0;
        const float weight = 0.5f;
        c.WriteBufferNoSize_LEndian(4, &index);
        c.WriteDword(0xDEAD);
        c.WriteBufferNoSize_LEndian(4, &weight);
        // No influences, so both arrays are empty, yet the padding before each is still written.
        // That is why two padding words follow each other at the end.
        c.WriteInt(0);
        c.WriteDword(0xDEAD);
        c.WriteVector(NuVector(4.0f, 5.0f, 6.0f));
        c.WriteDword(0xDEAD);
        c.WriteDword(0xDEAD);
    });
    ROX3dEntity* entity = New();
    ASSERT_EQ(entity->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    auto* skin = static_cast<ROXSkin*>(entity->GetSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetObjectInitMatrix().GetPosition().z, 9.0f);
    ASSERT_EQ(skin->GetBoneCount(), 1);
    EXPECT_EQ(skin->GetBone(0)->GetBone(), bone);
    ASSERT_EQ(skin->GetVertexCount(), 2);
    EXPECT_EQ(*skin->GetVertexData(0)->GetInitialPosition(), NuVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(skin->GetVertexData(0)->GetWeight(0), 0.5f);
    EXPECT_EQ(*skin->GetVertexData(1)->GetInitialPosition(), NuVector(4.0f, 5.0f, 6.0f));
}

TEST_F(ROX3dEntityPersistenceTest, SkinCountsBeyondTheChunkAreRefused)
{
    // The field what names the row in failure messages.
    struct Case {
        const char* what;
        int32_t bones;
        int32_t vertices;
        int32_t influences;
        int expectedVertices;
    };
    // Each row has one count that the few words in the chunk cannot satisfy. The influence count
    // is chosen for its size: 0x40000000 indices of 4 bytes make 0x100000000 bytes, which wraps to
    // 0 in 32 bits, so a check multiplying in that width would let it through.
    const Case cases[] = {
        {"bones", 0x7FFFFFFF, 1, 0, 0},
        {"negative bones", -1, 1, 0, 0},
        {"vertices", 0, 0x10000000, 0, 0},
        {"influences", 0, 1, 0x40000000, 0},
    };
    for (const Case& c : cases) {
        OXStateChunk* chunk = WrittenChunk(33, 7, [&](OXStateChunk& w) {
            w.WriteIdentifier(SkinSection);
            w.WriteMatrix(NuMatrix());
            w.WriteInt(c.bones); // the count of the bone sequence, as a damaged file has it
            w.WriteInt(c.vertices);
            w.WriteInt(c.influences);
            w.WriteVector(NuVector());
        });
        ROX3dEntity* entity = New();
        // A bad count is not an error of the load as a whole: it still reports success and leaves
        // a skin, but one without vertices, even in the last row where the vertex count itself was
        // fine.
        ASSERT_EQ(entity->Load(chunk, nullptr), OX_OK) << c.what;
        ASSERT_NE(entity->GetSkin(), nullptr);
        EXPECT_EQ(entity->GetSkin()->GetVertexCount(), c.expectedVertices) << c.what;
        DeleteOXStateChunk(chunk);
    }
}

TEST_F(ROX3dEntityPersistenceTest, CopiesOwnTheirSkinAndFollowTheAnimationOption)
{
    ROX3dEntity* bone = New("Bone");
    ROX3dEntity* source = New("Source");
    source->AddObjectAnimation(NewAnimation());
    source->SetPosition(2.0f, 0.0f, 0.0f);
    ROXSkin* skin = MakeSkin(source, bone, bone);
    // A copy by value, because the original skin disappears with the source before the comparison
    // is made.
    ROXSkin expected = *skin;

    OXDependencies withoutAnimation;
    OXCopyDefaultClassDependencies(withoutAnimation, OX_DEPENDENCIES_COPY);
    // The array is indexed by class id, so it must reach past 33 before that entry is used.
    ASSERT_GT(withoutAnimation.Size(), 33);
    // The bit has to be on by default, or clearing it in the next step would prove nothing.
    ASSERT_TRUE(withoutAnimation.GetClassDependencies(33) & 0x4u);
    withoutAnimation[33] &= ~0x4u;
    auto* copy = dynamic_cast<ROX3dEntity*>(m_Context->CopyObject(source, &withoutAnimation, "Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetObjectAnimationCount(), 0);
    EXPECT_EQ(copy->GetWorldMatrix().GetPosition().x, 2.0f);
    ASSERT_NE(copy->GetSkin(), nullptr);
    // Two entities sharing one skin would leave the copy with a dangling pointer once the source
    // is destroyed below.
    EXPECT_NE(copy->GetSkin(), source->GetSkin());

    auto* withAnimation = dynamic_cast<ROX3dEntity*>(m_Context->CopyObject(source, nullptr, "Copy"));
    ASSERT_NE(withAnimation, nullptr);
    EXPECT_EQ(withAnimation->GetObjectAnimationCount(), 1) << "the default copy takes animations along";

    // The source takes its bones along when it goes; the copy has copies of them.
    ASSERT_EQ(m_Context->DestroyObject(source), OX_OK);
    // The bone pointers in expected belong to deleted objects by now, so the last argument limits
    // the check to bones being present.
    ExpectSameSkin(static_cast<ROXSkin*>(copy->GetSkin()), &expected, false);
}

TEST_F(ROX3dEntityPersistenceTest, SceneMembershipOfMeshesAnimationsAndChildren)
{
    auto* scene = dynamic_cast<OXScene*>(m_Context->CreateObject(OXCID_SCENE, "Scene"));
    ASSERT_NE(scene, nullptr);
    ROX3dEntity* entity = New();
    ROX3dEntity* child = New("Child");
    ROX3dEntity* grandchild = New("Grandchild");
    child->SetParent(entity);
    grandchild->SetParent(child);
    OXMesh* mesh = NewMesh();
    OXObjectAnimation* animation = NewAnimation();
    entity->AddMesh(mesh);
    entity->AddObjectAnimation(animation);

    entity->AddToScene(scene, 1);
    // The vector's element type brings the different classes to their common base, which a bare
    // braced list of mixed pointers could not deduce.
    for (OXSceneObject* member : std::vector<OXSceneObject*>{entity, child, grandchild, mesh, animation})
        EXPECT_EQ(member->IsInScene(scene), 1) << member->GetName();
    // Removal reaches less far than adding: the mesh and animation go with the entity, but the
    // child that was added along with it remains.
    entity->RemoveFromScene(scene, 1);
    EXPECT_EQ(entity->IsInScene(scene), 0);
    EXPECT_EQ(mesh->IsInScene(scene), 0);
    EXPECT_EQ(animation->IsInScene(scene), 0);
    EXPECT_EQ(child->IsInScene(scene), 1) << "children stay";
}

TEST_F(ROX3dEntityPersistenceTest, DeletedMeshesAndBonesAreForgotten)
{
    ROX3dEntity* entity = New();
    ROX3dEntity* bone = New("Bone");
    OXMesh* mesh = NewMesh();
    entity->SetCurrentMesh(mesh);
    MakeSkin(entity, bone, nullptr);
    EXPECT_EQ(entity->IsObjectUsed(mesh, OXCID_MESH), 1);
    ASSERT_EQ(m_Context->DestroyObject(mesh), OX_OK);
    ASSERT_EQ(m_Context->DestroyObject(bone), OX_OK);
    EXPECT_EQ(entity->GetCurrentMesh(), nullptr);
    EXPECT_EQ(entity->GetMeshCount(), 0);
    // The bone's slot stays in the skin with a null pointer, so indices held by the vertices keep
    // their meaning.
    EXPECT_EQ(static_cast<ROXSkin*>(entity->GetSkin())->GetBone(0)->GetBone(), nullptr);
    EXPECT_GT(entity->GetMemoryOccupation(), 0);
}

TEST_F(ROX3dEntityPersistenceTest, ApplyingAChunkToAMovedEntityKeepsItListedOnce)
{
    ROX3dEntity* entity = New();
    // Starts from a processed frame, so the move that follows is what puts the entity in the moved
    // list.
    m_Manager->PreProcess();
    entity->SetPosition(1.0f, 0.0f, 0.0f);
    OXStateChunk* chunk = entity->Save(nullptr, MainSection);
    chunk->StartRead();
    ASSERT_EQ(entity->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // If Load cleared this flag while the entity was still in the list, the Translate below would
    // take it for unlisted and add it a second time.
    EXPECT_TRUE(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVED) << "still in the moved list";
    entity->Translate(1.0f, 0.0f, 0.0f);
    // Listed once, the entity leaves the list at the first frame it stays put
    // and is not marked again by a later post-process.
    m_Manager->PostProcess();
    m_Manager->PreProcess();
    // The entity did not move between the two calls, so it leaves the list here and loses both
    // flags. A second entry would survive this step, and the next PostProcess would set the mark
    // again.
    EXPECT_EQ(entity->GetStateFlags() & (OX_3DENTITY_STATE_MOVED | OX_3DENTITY_STATE_MOVEDMARK), 0u);
    m_Manager->PostProcess();
    EXPECT_EQ(entity->GetStateFlags() & OX_3DENTITY_STATE_MOVEDMARK, 0u);
}

TEST_F(ROX3dEntityPersistenceTest, ReferencesOfAnotherClassAreIgnored)
{
    ROX3dEntity* parent = New("Parent");
    ROX3dEntity* bone = New("Bone");
    ROX3dEntity* target = New("Target");
    ROX3dEntity* entity = New();
    entity->SetParent(parent, 1);
    MakeSkin(entity, bone, nullptr);
    auto* camera = New<ROXTargetCamera>("Camera");
    camera->SetTarget(target);
    // Both chunks are written while the references are still valid; the ids change hands
    // afterwards, so the loader meets a live object of the wrong class, not a missing one.
    OXStateChunk* entityChunk = entity->Save(nullptr, EverySection);
    OXStateChunk* cameraChunk = camera->Save(nullptr, EverySection);
    // Each referenced id now names a mesh.
    for (ROX3dEntity* referenced : {parent, bone, target})
        TakeOverId(m_Context, referenced, [&] { return NewMesh(); });
    ROX3dEntity* loaded = New("Loaded");
    entityChunk->StartRead();
    ASSERT_EQ(loaded->Load(entityChunk, nullptr), OX_OK);
    EXPECT_EQ(loaded->GetParent(), nullptr);
    ASSERT_NE(loaded->GetSkin(), nullptr);
    // The slot is still there, only empty. Accepting the mesh here would leave a pointer of the
    // wrong type behind.
    EXPECT_EQ(static_cast<ROXSkin*>(loaded->GetSkin())->GetBone(0)->GetBone(), nullptr);
    auto* loadedCamera = New<ROXTargetCamera>("Loaded camera");
    cameraChunk->StartRead();
    ASSERT_EQ(loadedCamera->Load(cameraChunk, nullptr), OX_OK);
    EXPECT_EQ(loadedCamera->GetTarget(), nullptr);
    DeleteOXStateChunk(entityChunk);
    DeleteOXStateChunk(cameraChunk);
}

} // namespace

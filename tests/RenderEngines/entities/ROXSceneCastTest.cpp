/*
 * Checks that the scene casts, which remember the last type seen and its pointer distance, give
 * the same answers as a class ID test followed by dynamic_cast. Objects of ten classes are created
 * once, then cast in changing orders, first on one thread and then on four that share the
 * remembered values. The second test takes the packed word behind this apart and checks its
 * limits.
 */
#include "ROXRenderManagerFixture.h"

#include <atomic>
#include <thread>
#include <vector>

#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXCurve.h"
#include "OXLight.h"
#include "OXRenderObject.h"
#include "OXSprite3D.h"
#include "OXSceneCast.h"

namespace {

using ROXSceneCastTest = ROXRenderManagerFixture;

// The reference answer. The class ID test decides first, and dynamic_cast then adjusts the
// pointer, so an object outside the class gives null.
template <class T>
T* Expected(OXObject* object, OX_CLASSID classId)
{
    return OXIsChildClassOf(object, classId) ? dynamic_cast<T*>(object) : nullptr;
}

// Casts of the objects in an order that changes type at every step, so
// that each cast's kept type keeps being replaced; the number of answers
// unlike the class test and dynamic_cast.
int CastsUnlikeDynamicCast(const std::vector<OXObject*>& objects, int rounds, size_t stride)
{
    int differences = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t index = 0; index < objects.size(); ++index) {
            // With ten objects and stride 3, round 0 visits 0, 3, 6, 9, 2, 5, 8, 1, 4, 7. Strides
            // that share no factor with the object count reach each object once a round; the round
            // number shifts the start.
            OXObject* object = objects[(index * stride + static_cast<size_t>(round)) % objects.size()];
            // Each comparison adds 0 or 1, so a thread can return a plain count and leave the
            // expectation to the main thread.
            differences += OX3dEntity::Cast(object) != Expected<OX3dEntity>(object, OXCID_3DENTITY);
            differences += OXCamera::Cast(object) != Expected<OXCamera>(object, OXCID_CAMERA);
            differences += OXRenderObject::Cast(object) != Expected<OXRenderObject>(object, OXCID_RENDEROBJECT);
            differences += OX3dObject::Cast(object) != Expected<OX3dObject>(object, OXCID_3DOBJECT);
            differences += OXLight::Cast(object) != Expected<OXLight>(object, OXCID_LIGHT);
        }
    }
    return differences;
}

} // namespace

TEST_F(ROXSceneCastTest, CastsAgreeWithDynamicCastOverMixedTypesAndThreads)
{
    std::vector<OXObject*> objects;
    // The order matters: the checks below use index 1 as the camera, 2 as the target camera and 8
    // as the behaviour.
    for (OX_CLASSID classId : { OXCID_3DENTITY, OXCID_CAMERA, OXCID_TARGETCAMERA, OXCID_LIGHT, OXCID_3DOBJECT,
                                OXCID_CURVE, OXCID_SPRITE3D, OXCID_PLACE, OXCID_BEHAVIOR, OXCID_MATERIAL }) {
        OXObject* object = m_Context->CreateObject(classId, "Object");
        ASSERT_NE(object, nullptr) << classId;
        objects.push_back(object);
    }
    // A distance kept for the wrong type shows only where two types differ in it.
    EXPECT_NE(OX3dEntity::Cast(objects[1]), nullptr) << "a camera is an entity";
    EXPECT_NE(OXCamera::Cast(objects[2]), nullptr) << "a target camera is a camera";
    EXPECT_EQ(OX3dEntity::Cast(objects[8]), nullptr) << "a behaviour is none";
    EXPECT_EQ(OX3dEntity::Cast(nullptr), nullptr);
    EXPECT_EQ(CastsUnlikeDynamicCast(objects, 40, 1), 0);

    // Threads share each cast's kept type: none may see one type's distance
    // with another's type.
    std::atomic<int> differences{ 0 };
    // The threads read objects and add to differences by reference, so they are joined before
    // either goes out of scope. The stride is captured by value because it belongs to the loop.
    std::vector<std::thread> threads;
    for (size_t stride : { 1, 3, 7, 9 })
        threads.emplace_back([&, stride] { differences += CastsUnlikeDynamicCast(objects, 3000, stride); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(differences.load(), 0);
}

TEST(OXSceneCastWordTest, KeepsTypeAndDistanceTogetherOrNothing)
{
    const std::type_info* type = &typeid(OXCamera);
    // The distance has to survive with its sign, up to both ends of a signed 16-bit range.
    for (std::ptrdiff_t offset : { std::ptrdiff_t(0), std::ptrdiff_t(144), std::ptrdiff_t(-144), std::ptrdiff_t(INT16_MAX),
                                   std::ptrdiff_t(INT16_MIN) }) {
        const uint64_t word = OXSceneCastDetail::Pack(type, offset);
        EXPECT_TRUE(OXSceneCastDetail::Matches(word, type)) << offset;
        EXPECT_FALSE(OXSceneCastDetail::Matches(word, &typeid(OXLight))) << offset;
        EXPECT_EQ(OXSceneCastDetail::Offset(word), offset);
    }
    // 32768 and -32769 are one step outside the range. Pack then returns 0, the word that matches
    // no type, instead of a truncated distance.
    EXPECT_EQ(OXSceneCastDetail::Pack(type, std::ptrdiff_t(INT16_MAX) + 1), 0u) << "too far to keep";
    EXPECT_EQ(OXSceneCastDetail::Pack(type, std::ptrdiff_t(INT16_MIN) - 1), 0u);
    EXPECT_FALSE(OXSceneCastDetail::Matches(0, type)) << "nothing kept yet";
}

// The floor manager's declarations and settings: the attribute "Floor" and
// its value types, the floor objects, the angle limit and the cache values.
#include <cmath>

#include "CollisionsFixture.h"
#include "OXAttributeManager.h"
#include "OXLevel.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"

namespace {

using collisionstest::CollisionsTest;

// All values start at -1, which no test declares, so a value the manager did not write cannot pass
// for a 0 or a 1.
struct FloorValues
{
    int Geometry = -1;
    int Moving = -1;
    int FloorType = -1;
    int UseHierarchy = -1;
    int FirstContact = -1;
};

class FloorManagerTest : public CollisionsTest
{
protected:
    // Reads all five values at once. The optional result receives the manager's answer, 1 for a
    // floor and 0 otherwise; tests that pass no result rely on the values alone.
    FloorValues Values(OX3dEntity* entity, int* result = nullptr)
    {
        FloorValues values;
        const int read = floors->GetFloorObjectParameters(entity, &values.Geometry, &values.Moving, &values.FloorType,
                                                          &values.UseHierarchy, &values.FirstContact);
        if (result)
            *result = read;
        return values;
    }
};

// The numbers stand in the order of AddFloorObject's parameters, which is also the order within
// the attribute's default value.
void ExpectValues(const FloorValues& values, int geometry, int moving, int floorType, int useHierarchy,
                  int firstContact)
{
    EXPECT_EQ(values.Geometry, geometry);
    EXPECT_EQ(values.Moving, moving);
    EXPECT_EQ(values.FloorType, floorType);
    EXPECT_EQ(values.UseHierarchy, useHierarchy);
    EXPECT_EQ(values.FirstContact, firstContact);
}

// The names, flags and the functions mask are fixed here because compositions and other plug-ins
// refer to them.
TEST_F(FloorManagerTest, RegistersTheFloorAttributeAndItsValueTypes)
{
    EXPECT_STREQ(floors->GetName(), "Floor Manager");
    EXPECT_EQ(floors->GetValidFunctionsMask(), 0x8151u);
    OXParameterManager* parameters = context->GetParameterManager();
    ASSERT_NE(parameters->GetParameterTypeDescription(OXTYPE_FLOORGEOMETRY), nullptr);
    EXPECT_STREQ(parameters->GetParameterTypeDescription(OXTYPE_FLOORGEOMETRY)->TypeName.CStr(), "Geometry");
    ASSERT_NE(parameters->GetParameterTypeDescription(OXTYPE_FLOOR), nullptr);
    EXPECT_STREQ(parameters->GetParameterTypeDescription(OXTYPE_FLOOR)->TypeName.CStr(), "Floor");

    OXAttributeManager* attributes = context->GetAttributeManager();
    const int floor = floors->GetFloorAttribute();
    EXPECT_EQ(attributes->GetAttributeTypeByName("Floor"), floor);
    EXPECT_EQ(attributes->GetAttributeParameterGUID(floor), OXTYPE_FLOOR);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(floor), OXCID_3DENTITY);
    // Only this one bit is checked; other flags may be set without failing the test.
    EXPECT_EQ(attributes->GetAttributeFlags(floor) & 0x20u, 0x20u);
    EXPECT_STREQ(attributes->GetAttributeCategory(floor), "Floor Manager");
    EXPECT_STREQ(attributes->GetAttributeDefaultValue(floor), "0;TRUE;0;FALSE;TRUE");

    // The attribute set by hand carries the default value.
    OX3dEntity* entity = Entity("by hand");
    // This path bypasses AddFloorObject. The default text "0;TRUE;0;FALSE;TRUE" must then read
    // back as 0, 1, 0, 0, 1.
    ASSERT_EQ(entity->SetAttribute(floor, 0), 1);
    ExpectValues(Values(entity), 0, 1, 0, 0, 1);
}

TEST_F(FloorManagerTest, DeclaresFloorsAndOverwritesTheirValues)
{
    OX3dEntity* entity = Entity("floor");
    floors->AddFloorObject(entity, OX_FLOOR_BOUNDINGBOX, 0, 7, 1, 0);
    ExpectValues(Values(entity), 1, 0, 7, 1, 0);
    // Every value differs from the first declaration, so one that was not overwritten would show.
    // The count of 1 afterwards proves that the entity was not listed twice.
    floors->AddFloorObject(entity, OX_FLOOR_FACES, 1, 3, 0, 1);
    ExpectValues(Values(entity), 0, 1, 3, 0, 1);
    EXPECT_EQ(floors->GetFloorObjectCount(), 1);
    EXPECT_EQ(floors->GetFloorObject(0), entity);

    // Only the values asked for are read.
    int floorType = -1;
    // A null pointer for an output means that the value is not wanted; the call still answers 1.
    EXPECT_EQ(floors->GetFloorObjectParameters(entity, nullptr, nullptr, &floorType, nullptr, nullptr), 1);
    EXPECT_EQ(floorType, 3);

    // The start value -1 tells a real answer of 0 from no answer. A null entity and an entity that
    // is no floor both answer 0.
    int read = -1;
    Values(nullptr, &read);
    EXPECT_EQ(read, 0);
    Values(Entity("not a floor"), &read);
    EXPECT_EQ(read, 0);

    EXPECT_EQ(floors->RemoveFloorObject(nullptr), 0);
    EXPECT_EQ(floors->RemoveFloorObject(entity), 1);
    // The first removal took the declaration away, so a second one finds nothing to remove and
    // answers 0.
    EXPECT_EQ(floors->RemoveFloorObject(entity), 0);
    EXPECT_EQ(floors->GetFloorObjectCount(), 0);
}

TEST_F(FloorManagerTest, FloorObjectsOutOfRangeAreNull)
{
    floors->AddFloorObject(Entity("a"), 0, 1, 0, 0, 1);
    floors->AddFloorObject(Entity("b"), 0, 1, 0, 0, 1);
    ASSERT_EQ(floors->GetFloorObjectCount(), 2);
    // Floors are numbered in the order in which they were declared.
    EXPECT_STREQ(floors->GetFloorObject(1)->GetName(), "b");
    // Index 2 is the first past the end of two floors; together with -1 it covers both sides of
    // the valid range 0 to 1.
    EXPECT_EQ(floors->GetFloorObject(2), nullptr);
    EXPECT_EQ(floors->GetFloorObject(-1), nullptr);
}

TEST_F(FloorManagerTest, DeclaresTheEntitiesOfALevelByName)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "level"));
    ASSERT_NE(level, nullptr);
    // Four names against the text "Floor": two contain it, "Ceiling" does not, and the last has it
    // only in lower case. The count of 2 below therefore also shows that case matters.
    for (const char* name : { "Ground Floor", "First Floor", "Ceiling", "floor (lower case)" })
        level->AddObject(Entity(name));
    // Entities outside the level are not looked at.
    Entity("Outside Floor");
    EXPECT_EQ(floors->AddFloorObjectsByName(level, "Floor", OX_FLOOR_BOUNDINGBOX, 0, 4, 0, 0), 2);
    // A null level is accepted and declares nothing.
    EXPECT_EQ(floors->AddFloorObjectsByName(nullptr, "Floor", 0, 0, 0, 0, 0), 0);
    OX3dEntity* ground = OX3dEntity::Cast(context->GetObjectByName("Ground Floor"));
    ExpectValues(Values(ground), 1, 0, 4, 0, 0);
    int read = -1;
    Values(OX3dEntity::Cast(context->GetObjectByName("Ceiling")), &read);
    EXPECT_EQ(read, 0);
}

TEST_F(FloorManagerTest, AngleLimitIsClampedAndComesBackWithClearAll)
{
    // The default limit is 80 degrees in radians.
    EXPECT_FLOAT_EQ(floors->GetAngleLimit(), 1.3962635f);
    const struct
    {
        // Set is the value handed in and Stored the one expected back. The range is 0 to a right
        // angle, both ends included: 2.0 comes back as 1.5707964 and -1.0 as 0.
        float Set;
        float Stored;
    } cases[] = { { 2.0f, 1.5707964f }, { -1.0f, 0.0f }, { 0.5f, 0.5f }, { 1.5707964f, 1.5707964f } };
    for (const auto& limit : cases) {
        floors->SetAngleLimit(limit.Set);
        // Compared exactly, since the limit is either kept as given or set to an end of the range,
        // with no arithmetic that could round.
        EXPECT_EQ(floors->GetAngleLimit(), limit.Stored) << limit.Set;
    }
    // The last case left the limit at a right angle, so reading the default again proves that
    // ClearAll reset it.
    context->ClearAll();
    EXPECT_FLOAT_EQ(floors->GetAngleLimit(), 1.3962635f);
}

TEST_F(FloorManagerTest, CacheValuesAreKeptAsGiven)
{
    EXPECT_FLOAT_EQ(floors->GetCacheThreshold(), 0.1f);
    EXPECT_EQ(floors->GetCacheSize(), 8);
    // Unlike the angle limit these values are not clamped: even a size of -3 is returned as it was
    // set.
    floors->SetCacheThreshold(2.5f);
    floors->SetCacheSize(-3);
    EXPECT_FLOAT_EQ(floors->GetCacheThreshold(), 2.5f);
    EXPECT_EQ(floors->GetCacheSize(), -3);
}

TEST_F(FloorManagerTest, NoFloorAnswersTheEmptyRecord)
{
    const NuVector point(1.0f, 2.0f, 3.0f);
    // Each output except the distance starts with something that is not the expected answer, so
    // the checks show that the manager overwrites outputs when it finds no floor too.
    OX3dEntity* floor = Entity("sentinel");
    int face = 5;
    NuVector normal(1.0f, 1.0f, 1.0f);
    float distance = 0.0f;
    EXPECT_EQ(floors->GetNearestFloor(&point, &floor, &face, &normal, &distance, nullptr), OX_FLOOR_NONE);
    EXPECT_EQ(floor, nullptr);
    EXPECT_EQ(face, -1);
    EXPECT_EQ(normal, NuVector(0.0f, 0.0f, 0.0f));
    // The distance of the empty answer is the large positive one, the same as in an empty record
    // for the side above.
    EXPECT_EQ(distance, 100000000.0f);
}

} // namespace

/*
 * Reads back the class table that the render engine adds to the engine core's registry, looking
 * rows up by numeric class id. The fixture starts the core and registers the classes before a test
 * body runs, and shuts the core down after it. One test checks parents, names and creation
 * functions, one checks parameter GUIDs, options and dependency callbacks, and one registers a
 * second time to show that the table does not grow.
 */
#include "OXClassRegistry.h"
#include "OXGlobals.h"
#include "ROXClassRegistration.h"

#include <gtest/gtest.h>

namespace {

class ROXClassRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here returns before the registration, and gtest then skips the test
        // body.
        ASSERT_EQ(OXStartUp(), OX_OK);
        RegisterRenderEngineClasses();
    }
    void TearDown() override { OXShutdown(); }
};

TEST_F(ROXClassRegistrationTest, RegistersTheSceneClassesUnderTheirParents)
{
    const struct {
        OX_CLASSID Id;
        OX_CLASSID Parent;
        const char* Name;
    } classes[] = {
        {12, 1, "Render Context"}, {13, 1, "Kinematic Chain"}, {30, 19, "Material"},   {31, 19, "Texture"},
        {32, 19, "Mesh"},          {53, 32, "Patch Mesh"},     {16, 11, "Animation"},  {18, 16, "Keyed Animation"},
        {15, 11, "ObjectAnimation"}, {51, 1, "Layer"},         {47, 19, "Render Object"}, {27, 47, "2dEntity"},
        {33, 47, "3D Entity"},     {34, 33, "Camera"},         {38, 33, "Light"},      {36, 33, "Curve Point"},
        {43, 33, "Curve"},         {41, 33, "3D Object"},      {37, 33, "3D Sprite"},  {40, 33, "Character"},
        {22, 33, "Place"},         {50, 33, "Grid"},           {42, 41, "BodyPart"},   {35, 34, "Target Camera"},
        {39, 38, "Target Light"},  {28, 27, "Sprite"},         {29, 28, "SpriteText"},
    };
    ASSERT_EQ(std::size(classes), 27u);
    for (const auto& entry : classes) {
        SCOPED_TRACE(entry.Name);
        EXPECT_EQ(OXGetParentClassID(entry.Id), entry.Parent);
        EXPECT_STREQ(OXClassIDToString(entry.Id), entry.Name);
        // Fatal, because the next line dereferences the description.
        ASSERT_NE(OXGetClassDesc(entry.Id), nullptr);
        EXPECT_NE(OXGetClassDesc(entry.Id)->CreationFct, nullptr);
    }
    // 39 reaches 19 through 38, 33 and 47, so the check has to climb four parent links and not
    // just compare the direct parent.
    for (OX_CLASSID ancestor : {38, 33, 47, 19})
        EXPECT_TRUE(OXIsChildClassOf(39, ancestor)) << ancestor;
}

TEST_F(ROXClassRegistrationTest, RowsCarryTheirParameterOptionsAndDependencies)
{
    OXClassDesc* entity = OXGetClassDesc(33);
    EXPECT_EQ(entity->ParameterGuid, OXGUID(0x5B8A05D5, 0x31EA28D4));
    EXPECT_EQ(entity->DefaultCopyDependencies, 6u);
    EXPECT_EQ(entity->DefaultDeleteDependencies, 4u);
    EXPECT_EQ(entity->DefaultSaveDependencies, 7u);
    EXPECT_EQ(OXGetClassDesc(50)->ParameterGuid, entity->ParameterGuid);
    EXPECT_EQ(OXGetClassDesc(16)->ParameterGuid, OXGetClassDesc(18)->ParameterGuid);
    EXPECT_EQ(OXGetClassDesc(13)->DefaultOptions, 1u);
    EXPECT_EQ(OXGetClassDesc(30)->DefaultOptions, 2u);

    // Index 2 still has a name in replace mode although the count for that mode is 0 below, while
    // index 3 lies one past the three entries counted for a copy.
    EXPECT_STREQ(entity->DependsFct(2, OX_DEPENDENCIES_REPLACE), "Animation");
    EXPECT_EQ(entity->DependsFct(3, OX_DEPENDENCIES_COPY), nullptr);
    const struct {
        int Mode;
        int Entity;
        int Character;
    } counts[] = {{OX_DEPENDENCIES_COPY, 3, 1},
                  {OX_DEPENDENCIES_DELETE, 3, 0},
                  {OX_DEPENDENCIES_REPLACE, 0, 0},
                  {OX_DEPENDENCIES_SAVE, 3, 0}};
    OXClassDesc* character = OXGetClassDesc(40);
    for (const auto& count : counts) {
        EXPECT_EQ(entity->DependsCountFct(count.Mode), count.Entity) << count.Mode;
        EXPECT_EQ(character->DependsCountFct(count.Mode), count.Character) << count.Mode;
    }
    EXPECT_STREQ(character->DependsFct(0, OX_DEPENDENCIES_COPY), "Share Animations");
    EXPECT_EQ(character->DependsFct(0, OX_DEPENDENCIES_SAVE), nullptr);
}

TEST_F(ROXClassRegistrationTest, RegisteringAgainGivesTheSameTable)
{
    // SetUp has registered once already, so this count holds the full table and the call below is
    // the second registration.
    const int count = OXGetClassCount();
    RegisterRenderEngineClasses();
    EXPECT_EQ(OXGetClassCount(), count);
    EXPECT_TRUE(OXIsChildClassOf(29, 47));
    EXPECT_EQ(OXGetClassDesc(27)->DefaultSaveDependencies, 3u);
}

} // namespace

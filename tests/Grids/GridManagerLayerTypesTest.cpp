// The grid manager's registry of layer types and classifications, the
// "Layer Type" enumeration it keeps in step, and its events.
#include <functional>

#include "GridPathManager.h"
#include "GridsFixture.h"
#include "NuColor.h"
#include "NuRandom.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterManager.h"

namespace {

using gridstest::GridsTest;

// Follows the grid manager's registry through what other parts of the engine see of it. The
// fixture turns the type table and the enumeration into lists of text, so a whole state is
// compared at once and a failure prints it. RuntimeRandom predicts the colours drawn for new
// types, and the remaining tests look at the attributes behind types and classifications and at
// the manager's answers to context events. Type indices depend on the order of registration, so
// the steps within a test cannot be swapped freely.
class GridManagerLayerTypesTest : public GridsTest
{
protected:
    // The enumeration's values as "name=value" texts.
    std::vector<std::string> LayerTypeEnum()
    {
        // The description is looked up anew on each call, so the texts show the enumeration after
        // the latest change. A missing description gives an empty list.
        OXParameterManager* parameters = context->GetParameterManager();
        OXEnumStruct* values = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_LAYERTYPE));
        std::vector<std::string> texts;
        for (int index = 0; values && index < values->Count; ++index)
            texts.push_back(std::string(values->Names[index]) + "=" + std::to_string(values->Values[index]));
        return texts;
    }

    std::vector<std::string> TypeNames()
    {
        std::vector<std::string> names;
        // A null name becomes the text "(null)", because building a std::string from a null
        // pointer is undefined.
        for (int type = 0; type < grids->GetLayerTypeCount(); ++type)
            names.push_back(grids->GetTypeName(type) ? grids->GetTypeName(type) : "(null)");
        return names;
    }

    OXAttributeManager* Attributes() { return context->GetAttributeManager(); }
};

// The C runtime's generator, written again from its arithmetic.
class RuntimeRandom
{
public:
    explicit RuntimeRandom(uint32_t seed) : m_State(seed) {}
    int Next()
    {
        // The unsigned state wraps at 2^32, which the sequence relies on. From seed 1 the state
        // becomes 214013 + 2531011 = 2745024, and its bits from 16 up give 41 as the first number.
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int>((m_State >> 16) & 0x7FFF);
    }

private:
    uint32_t m_State;
};

TEST_F(GridManagerLayerTypesTest, TheRegistryAnswersAsEachStepLeavesIt)
{
    // Right after the context's start.
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{ "invalid layer type", "- default -" }));
    EXPECT_EQ(LayerTypeEnum(), (std::vector<std::string>{ "- default -=1" }));
    EXPECT_EQ(grids->GetTypeFromName("- default -"), 1);
    // 0 is both the index of the invalid type and the answer for an unknown or null name, so
    // callers can treat 0 as not found.
    EXPECT_EQ(grids->GetTypeFromName("invalid layer type"), 0);
    EXPECT_EQ(grids->GetTypeFromName(nullptr), 0);
    EXPECT_EQ(grids->GetTypeName(-1), nullptr);
    EXPECT_EQ(grids->GetTypeName(2), nullptr);

    // Call is a function so that each change happens in the loop, just before its row is checked,
    // and not while the table is built. Names is the whole registry expected afterwards.
    struct Step
    {
        const char* What;
        std::function<int()> Call;
        int Expected;
        std::vector<std::string> Names;
    };
    const std::vector<std::string> withWater = { "invalid layer type", "- default -", "Water" };
    const std::vector<std::string> withWall = { "invalid layer type", "- default -", "Water", "Wall" };
    // The rows build on each other. Expected holds a type index for registrations and a result
    // code for the rest; refused calls must leave the names as they were. Unregistering answers 0
    // and the table keeps "Water" at index 2, which the last row then renames.
    const Step steps[] = {
        { "Water", [&] { return grids->RegisterType("Water"); }, 2, withWater },
        { "Water again", [&] { return grids->RegisterType("Water"); }, 2, withWater },
        { "no name", [&] { return grids->RegisterType(nullptr); }, 0, withWater },
        { "Wall", [&] { return grids->RegisterType("Wall"); }, 3, withWall },
        { "default taken", [&] { return grids->SetTypeName(2, "- default -"); }, OXERR_ALREADYPRESENT, withWall },
        { "own name taken", [&] { return grids->SetTypeName(3, "Wall"); }, OXERR_ALREADYPRESENT, withWall },
        { "past the table", [&] { return grids->SetTypeName(5, "Lava"); }, OXERR_NOTFOUND, withWall },
        { "invalid index", [&] { return grids->SetTypeName(-1, "Lava"); }, OXERR_NOTFOUND, withWall },
        { "null name", [&] { return grids->SetTypeName(2, nullptr); }, OXERR_NOTFOUND, withWall },
        { "unregistered", [&] { return grids->UnRegisterType("Water"); }, 0, withWall },
        { "renamed", [&] { return grids->SetTypeName(2, "Lava"); }, 0,
          { "invalid layer type", "- default -", "Lava", "Wall" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        EXPECT_EQ(step.Call(), step.Expected);
        EXPECT_EQ(TypeNames(), step.Names);
    }
    // The enumeration's values are the type indices, and the invalid type at 0 is not listed.
    EXPECT_EQ(LayerTypeEnum(), (std::vector<std::string>{ "- default -=1", "Lava=2", "Wall=3" }));
    EXPECT_EQ(grids->GetTypeFromName("Water"), 0);
    EXPECT_EQ(grids->GetTypeFromName("Lava"), 2);
}

TEST_F(GridManagerLayerTypesTest, AddedTypesGetAFloatAttributeOfTheirNameThatFollowsRenames)
{
    const int water = grids->RegisterType("Water");
    const int attribute = Attributes()->GetAttributeTypeByName("Water");
    // A fatal check, since the index is passed to the lookups that follow.
    ASSERT_GE(attribute, 0);
    EXPECT_EQ(Attributes()->GetAttributeParameterGUID(attribute), OXTYPE_FLOAT);
    EXPECT_EQ(Attributes()->GetAttributeCompatibleClassId(attribute), OXCID_BEOBJECT);
    EXPECT_STREQ(Attributes()->GetAttributeDefaultValue(attribute), "1");
    EXPECT_STREQ(Attributes()->GetAttributeCategory(attribute), "Grid Path Finding");
    EXPECT_EQ(Attributes()->GetAttributeTypeByName("- default -"), -1);

    ASSERT_EQ(grids->SetTypeName(water, "Lava"), OX_OK);
    EXPECT_EQ(Attributes()->GetAttributeTypeByName("Water"), -1);
    // The rename keeps the attribute's index, so code that stored the index still reaches the same
    // attribute.
    EXPECT_EQ(Attributes()->GetAttributeTypeByName("Lava"), attribute);

    EXPECT_EQ(grids->GetAssociatedParam(water), OXTYPE_INT);
    EXPECT_EQ(grids->GetAssociatedParam(1), OXTYPE_INT);
    // Index 0 is the invalid type and 3 lies just past the table; both answer with no parameter
    // type, and setting one past the end gives -1.
    EXPECT_EQ(grids->GetAssociatedParam(0), OXTYPE_NONE);
    EXPECT_EQ(grids->GetAssociatedParam(3), OXTYPE_NONE);
    EXPECT_EQ(grids->SetAssociatedParam(3, OXTYPE_FLOAT), -1);
    EXPECT_EQ(grids->SetAssociatedParam(water, OXTYPE_FLOAT), 0);
    EXPECT_EQ(grids->GetAssociatedParam(water), OXTYPE_FLOAT);
}

TEST_F(GridManagerLayerTypesTest, ColoursComeFromTheProcessGeneratorInItsOrder)
{
    NuColor color;
    ASSERT_EQ(grids->GetAssociatedColor(1, &color), 0);
    // The default type's colour is fixed; it does not depend on the generator's seed.
    EXPECT_EQ(color.ToARGB(), 0xFFE8E831u);
    EXPECT_EQ(grids->GetAssociatedColor(2, &color), -1);

    for (const uint32_t seed : { 1u, 12345u, 0xDEADBEEFu }) {
        SCOPED_TRACE(seed);
        // The generator is shared by the process, so it is seeded directly before the
        // registration. Any other draw between the two would shift the colour away from the
        // reference.
        NuSrand(seed);
        RuntimeRandom reference(seed);
        const std::string name = "Type " + std::to_string(seed);
        const int type = grids->RegisterType(name.c_str());
        // The sum of two low bits gives 0, 1 or 2, with 1 twice as likely as either other value.
        // Both numbers must be drawn before the channels.
        const int selector = (reference.Next() & 1) + (reference.Next() & 1);
        // A braced list is evaluated from left to right, so red, green and blue are drawn in that
        // order. Seed 1 gives 41 and 18467 first, hence selector 2, then 6334, 26500 and 19169,
        // hence 190, 132 and 225. Blue loses its top bit and becomes 97, so the colour is
        // 0xFFBE8461.
        int channels[3] = { reference.Next() & 0xFF, reference.Next() & 0xFF, reference.Next() & 0xFF };
        // Selector 0 darkens green, 1 red, 2 blue.
        channels[selector == 0 ? 1 : (selector == 1 ? 0 : 2)] &= 0x7F;
        ASSERT_EQ(grids->GetAssociatedColor(type, &color), 0);
        EXPECT_EQ(color.ToARGB(), 0xFF000000u | static_cast<uint32_t>(channels[0]) << 16 |
                                      static_cast<uint32_t>(channels[1]) << 8 | static_cast<uint32_t>(channels[2]));
        EXPECT_FLOAT_EQ(color.a, 1.0f);
        EXPECT_FLOAT_EQ(color.r, static_cast<float>(channels[0]) / 255.0f);
    }

    NuColor red(1.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(grids->SetAssociatedColor(1, &red), 0);
    EXPECT_EQ(grids->SetAssociatedColor(1, nullptr), -1);
    EXPECT_EQ(grids->SetAssociatedColor(99, &red), -1);
    ASSERT_EQ(grids->GetAssociatedColor(1, &color), 0);
    // Comparing the packed colours covers the alpha of 0.5 as well.
    EXPECT_EQ(color.ToARGB(), red.ToARGB());
}

TEST_F(GridManagerLayerTypesTest, ClearingTheContextForgetsTheTypesAndTheirAttributes)
{
    grids->RegisterType("Water");
    grids->RegisterType("Wall");
    context->ClearAll();
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{ "invalid layer type", "- default -" }));
    EXPECT_EQ(LayerTypeEnum(), (std::vector<std::string>{ "- default -=1" }));
    EXPECT_EQ(Attributes()->GetAttributeTypeByName("Water"), -1);
    EXPECT_EQ(Attributes()->GetAttributeTypeByName("Wall"), -1);
    // The manager's own attributes stay.
    EXPECT_GE(Attributes()->GetAttributeTypeByName("Grid"), 0);
    // Numbering starts again after the default type, so "Wall", which was 3 before the clearing,
    // is now 2.
    EXPECT_EQ(grids->RegisterType("Wall"), 2);
}

TEST_F(GridManagerLayerTypesTest, ClassificationsAreAttributesOfTheirCategory)
{
    const int category = grids->GetGridClassificationCategory();
    EXPECT_STREQ(Attributes()->GetCategoryName(category), "Grid Classification");
    const int standard = grids->GetClassificationFromName("- Default Grid Class -");
    ASSERT_GE(standard, 0);
    EXPECT_EQ(Attributes()->GetAttributeCategoryIndex(standard), category);
    const int road = grids->RegisterClassification("Road");
    ASSERT_GE(road, 0);
    // Registering a known name again returns the existing attribute, not a second one.
    EXPECT_EQ(grids->RegisterClassification("Road"), road);
    EXPECT_EQ(grids->GetClassificationFromName("Road"), road);
    EXPECT_STREQ(grids->GetClassificationName(road), "Road");
    EXPECT_EQ(Attributes()->GetAttributeCompatibleClassId(road), OXCID_3DENTITY);
    // The attribute carries no parameter; having it is all that marks an entity as belonging to
    // the class.
    EXPECT_FALSE(Attributes()->GetAttributeParameterGUID(road).IsValid());
    EXPECT_EQ(grids->GetClassificationFromName("Sky"), -1);

    // A grid of a classification is compatible with objects of it.
    OXGrid* grid = MakeGrid("grid", 2, 2);
    OX3dEntity* walker = MakeEntity("walker");
    // The walker does not match until the grid has been given the class and the walker the
    // attribute.
    EXPECT_EQ(grid->HasCompatibleClass(walker), 0);
    ASSERT_EQ(grid->AddClassification(road), OX_OK);
    walker->SetAttribute(road);
    EXPECT_EQ(grid->HasCompatibleClass(walker), 1);

    const int gridAttribute = Attributes()->GetAttributeTypeByName("Grid");
    EXPECT_STREQ(Attributes()->GetAttributeCategory(gridAttribute), "Grid Manager");
    EXPECT_EQ(Attributes()->GetCategoryFlags("Grid Manager"), 4u);
    EXPECT_TRUE(grid->HasAttribute(gridAttribute));
    const int obstacle = Attributes()->GetAttributeTypeByName("Path Finding Obstacle");
    EXPECT_EQ(Attributes()->GetAttributeParameterGUID(obstacle), OXTYPE_COLLISIONSTRUCT);
    EXPECT_STREQ(Attributes()->GetAttributeCategory(obstacle), "Grid Path Finding");
}

TEST_F(GridManagerLayerTypesTest, EventsAndThePathManagerOfEachReset)
{
    EXPECT_EQ(grids->GetValidFunctionsMask(), 0xC865u);
    // The qualified call bypasses the override and asks the base class itself. The two masks
    // differ only in the lowest bit, which the derived manager adds.
    EXPECT_EQ(grids->OXGridManager::GetValidFunctionsMask(), 0xC864u);
    GridManager* manager = Manager();
    // The path manager is fetched only after a reset, and once more after the second one instead
    // of reusing the first pointer.
    context->Reset();
    GridPathManager* first = manager->GetGridPathManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGridManager(), manager);
    EXPECT_EQ(first->GetMessageManager(), context->GetMessageManager());
    EXPECT_EQ(first->GetAttributeManager(), context->GetAttributeManager());
    EXPECT_EQ(manager->PreProcess(), OX_OK);
    OX_ID none = 0;
    EXPECT_EQ(manager->SequenceToBeDeleted(&none, 1), OX_OK);
    context->Reset();
    EXPECT_NE(manager->GetGridPathManager(), nullptr);
}

} // namespace

// Layer types across saving and loading: the layers of a composition find
// their types by name, and every "Layer Type" value it stores comes back as
// the type of the loading context.
#include <cstring>
#include <map>

#include "GridsFixture.h"
#include "NuColor.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXFile.h"
#include "OXParameterLocal.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

using gridstest::GridsTest;

class GridManagerPersistenceTest : public GridsTest
{
protected:
    OXParameterLocal* LayerTypeValue(const char* name, int value)
    {
        OXParameterLocal* local = context->CreateOXParameterLocal(name, OXTYPE_LAYERTYPE);
        EXPECT_NE(local, nullptr);
        local->SetValue(&value, sizeof(value));
        return local;
    }

    static int ValueOf(OXParameter* parameter)
    {
        int value = -1;
        EXPECT_EQ(parameter->GetValue(&value), OX_OK);
        return value;
    }

    // A file object list as the file holds it while it saves or loads.
    struct FileList
    {
        explicit FileList(OXContext* context) : File(context) {}

        void Layer(const char* name)
        {
            OXFileObject entry;
            entry.ObjectCid = OXCID_LAYER;
            entry.Name = name ? OXStrdup(name) : nullptr;
            File.m_FileObjects.PushBack(entry);
        }
        // The parameter's chunk, saved as a file would hold it.
        void Parameter(OXParameterLocal* local)
        {
            OXFileObject entry;
            entry.ObjectCid = OXCID_PARAMETERLOCAL;
            entry.Object = entry.CreatedObject = local->GetID();
            entry.Data = local->Save(nullptr, 0xFFFFFFFF);
            File.m_FileObjects.PushBack(entry);
            Parameters.push_back(local);
        }
        // The values the chunks now hold, read back into their parameters.
        std::vector<int> Values()
        {
            std::vector<int> values;
            int parameter = 0;
            for (OXFileObject& entry : File.m_FileObjects)
                if (entry.ObjectCid == OXCID_PARAMETERLOCAL) {
                    OXParameterLocal* local = Parameters[static_cast<size_t>(parameter++)];
                    entry.Data->StartRead();
                    EXPECT_EQ(local->Load(entry.Data, nullptr), OX_OK);
                    values.push_back(ValueOf(local));
                }
            return values;
        }

        OXFile File;
        std::vector<OXParameterLocal*> Parameters;
    };

    std::vector<std::string> TypeNames()
    {
        std::vector<std::string> names;
        for (int type = 0; type < grids->GetLayerTypeCount(); ++type)
            names.push_back(grids->GetTypeName(type));
        return names;
    }
};

TEST_F(GridManagerPersistenceTest, SavingNumbersTheTypesByTheFilesLayerNames)
{
    ASSERT_EQ(grids->RegisterType("Wall"), 2);
    ASSERT_EQ(grids->RegisterType("Water"), 3);
    ASSERT_EQ(grids->RegisterType("Lava"), 4);
    FileList list(context);
    list.Layer("Water");
    list.Layer("- default -");
    list.Layer(nullptr);
    list.Layer("Wall");
    list.Layer("Water");
    const int saved[] = { 0, 1, 2, 3, 4, 9, -1 };
    for (int value : saved)
        list.Parameter(LayerTypeValue("value", value));

    // Without PreSave there is no table: nothing is converted.
    EXPECT_EQ(grids->SaveData(&list.File), nullptr);
    EXPECT_EQ(list.Values(), (std::vector<int>{ 0, 1, 2, 3, 4, 9, -1 }));

    ASSERT_EQ(grids->PreSave(), OX_OK);
    OXStateChunk* presence = grids->SaveData(&list.File);
    ASSERT_NE(presence, nullptr);
    EXPECT_EQ(presence->GetDataSize(), 0);
    DeleteOXStateChunk(presence);
    // Water is the file's type 2 and Wall its type 3; Lava has no layer.
    EXPECT_EQ(list.Values(), (std::vector<int>{ 0, 1, 3, 2, 0, 0, 0 }));
    // The table is used up.
    EXPECT_EQ(grids->SaveData(&list.File), nullptr);

    // Only default layers: the loader needs no grid data.
    FileList defaults(context);
    defaults.Layer("- default -");
    defaults.Parameter(LayerTypeValue("value", 3));
    grids->PreSave();
    EXPECT_EQ(grids->SaveData(&defaults.File), nullptr);
    EXPECT_EQ(defaults.Values(), (std::vector<int>{ 0 }));
}

TEST_F(GridManagerPersistenceTest, LoadingConvertsTheFilesValuesOnceForBothCallsOfTheLoader)
{
    // The file names A, B, A and the default type; B is known here as 2.
    ASSERT_EQ(grids->RegisterType("B"), 2);
    FileList list(context);
    for (const char* name : { "A", "B", "A", "- default -" })
        list.Layer(name);
    for (int value : { 1, 2, 3, 7 })
        list.Parameter(LayerTypeValue("value", value));
    OXStateChunk* presence = CreateOXStateChunk(0, nullptr);

    // The loader calls with the manager's chunk, then once more without.
    EXPECT_EQ(grids->LoadData(presence, &list.File), OX_OK);
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{ "invalid layer type", "- default -", "B", "A" }));
    EXPECT_EQ(list.Values(), (std::vector<int>{ 1, 3, 2, 0 }));
    EXPECT_EQ(grids->LoadData(nullptr, &list.File), OX_OK);
    EXPECT_EQ(list.Values(), (std::vector<int>{ 1, 3, 2, 0 }));
    // A call without chunk on its own converts.
    EXPECT_EQ(grids->LoadData(nullptr, &list.File), OX_OK);
    EXPECT_EQ(list.Values(), (std::vector<int>{ 1, 2, 3, 0 }));
    DeleteOXStateChunk(presence);

    // No layer but default ones: values stay.
    FileList defaults(context);
    defaults.Layer("- default -");
    defaults.Parameter(LayerTypeValue("value", 2));
    EXPECT_EQ(grids->LoadData(nullptr, &defaults.File), OX_OK);
    EXPECT_EQ(defaults.Values(), (std::vector<int>{ 2 }));
}

TEST_F(GridManagerPersistenceTest, ACompositionsLayersAndValuesComeBackUnderAnotherContextsTypes)
{
    // Here Wall is 2, Water 3 and Lava 4; the file meets Water first.
    ASSERT_EQ(grids->RegisterType("Wall"), 2);
    ASSERT_EQ(grids->RegisterType("Water"), 3);
    ASSERT_EQ(grids->RegisterType("Lava"), 4);
    NuColor waterColor(0.2f, 0.4f, 1.0f, 1.0f);
    grids->SetAssociatedColor(3, &waterColor);
    OXGrid* north = MakeGrid("North", 3, 2);
    MakeLayer(north, 3, { 0, 5, 0, 6, 0, 7 });
    MakeLayer(north, 2, { 1, 1, 1, 0, 0, 0 });
    OXGrid* south = MakeGrid("South", 2, 2, NuVector(0.0f, 0.0f, 5.0f));
    MakeLayer(south, 3, { 9, 0, 0, 9 });

    OXBeObject* walker = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Walker"));
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Walker Script"));
    script->UseGraph();
    script->SetType(1);
    ASSERT_EQ(walker->AddScript(script), OX_OK);
    const std::map<std::string, int> values = { { "water", 3 }, { "wall", 2 }, { "default", 1 },
                                                { "lava", 4 }, { "invalid", 0 } };
    for (const auto& [name, value] : values) {
        OXParameterLocal* local = script->CreateLocalParameter(name.c_str(), OXTYPE_LAYERTYPE);
        local->SetValue(&value, sizeof(value));
    }
    level->AddObject(walker);

    const std::string path = TemporaryPath("Layers.olc");
    ASSERT_EQ(Save(path, { level, north, south, walker }), OX_OK);
    // The objects saved keep their values.
    EXPECT_EQ(ValueOf(script->GetLocalParameter(0)), values.begin()->second);

    context->ClearAll();
    ASSERT_EQ(grids->RegisterType("Lava"), 2);
    ASSERT_EQ(grids->RegisterType("Wall"), 3);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{ "invalid layer type", "- default -", "Lava", "Wall", "Water" }));

    OXGrid* loadedNorth = OXGrid::Cast(context->GetObjectByNameAndClass("North", OXCID_GRID));
    OXGrid* loadedSouth = OXGrid::Cast(context->GetObjectByNameAndClass("South", OXCID_GRID));
    ASSERT_NE(loadedNorth, nullptr);
    ASSERT_NE(loadedSouth, nullptr);
    OXLayer* water = loadedNorth->GetLayer(4);
    OXLayer* wall = loadedNorth->GetLayer(3);
    ASSERT_NE(water, nullptr);
    ASSERT_NE(wall, nullptr);
    EXPECT_STREQ(water->GetName(), "Water");
    EXPECT_EQ(Value(water, 1, 0), 5);
    EXPECT_EQ(Value(water, 2, 1), 7);
    EXPECT_EQ(Value(wall, 2, 0), 1);
    ASSERT_NE(loadedSouth->GetLayer(4), nullptr);
    EXPECT_EQ(Value(loadedSouth->GetLayer(4), 1, 1), 9);
    NuColor color;
    ASSERT_EQ(grids->GetAssociatedColor(4, &color), 0);
    EXPECT_EQ(color.ToARGB(), waterColor.ToARGB());

    OXBehavior* loadedScript = OXBehavior::Cast(context->GetObjectByNameAndClass("Walker Script", OXCID_BEHAVIOR));
    ASSERT_NE(loadedScript, nullptr);
    std::map<std::string, int> loadedValues;
    for (int index = 0; index < loadedScript->GetLocalParameterCount(); ++index)
        loadedValues[loadedScript->GetLocalParameter(index)->GetName()] =
            ValueOf(loadedScript->GetLocalParameter(index));
    // Lava is carried by no layer of the file: the file has no name for it.
    EXPECT_EQ(loadedValues, (std::map<std::string, int>{ { "water", 4 }, { "wall", 3 }, { "default", 1 },
                                                         { "lava", 0 }, { "invalid", 0 } }));
}

} // namespace

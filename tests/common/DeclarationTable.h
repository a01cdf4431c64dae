#pragma once
// A block library's declarations held against a golden table, row by row in
// the library's order: the declaration's fields and the prototype it builds,
// pins, parameters with their types and default texts, flags and callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXPluginManager.h"

namespace declarationtable {

struct Parameter
{
    const char* Name;
    OXGUID Type;
    const char* Default = nullptr;
};

struct Block
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    const char* Description;
    OX_CLASSID CompatibleClass;
    uint32_t Version;
    uint32_t PrototypeFlags;
    uint32_t BehaviorFlags;
    // 0: no callback.
    uint32_t CallbackMask;
    // None when invalid.
    OXGUID NeededManager;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
    std::vector<Parameter> InParameters = {};
    std::vector<Parameter> OutParameters = {};
    std::vector<Parameter> Locals = {};
};

inline std::string Text(const char* text) { return text ? text : ""; }

inline void ExpectParameters(const char* kind, int count, OXPARAMETER_DESC** list,
                             const std::vector<Parameter>& parameters)
{
    ASSERT_EQ(count, static_cast<int>(parameters.size())) << kind;
    for (size_t index = 0; index < parameters.size(); ++index) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(index));
        EXPECT_EQ(Text(list[index]->Name), parameters[index].Name);
        EXPECT_EQ(list[index]->Guid, parameters[index].Type);
        EXPECT_EQ(Text(list[index]->DefaultValueString), Text(parameters[index].Default));
    }
}

inline void ExpectPins(const char* kind, int count, const char* (OXBehaviorPrototype::*name)(int) const,
                       const OXBehaviorPrototype& prototype, const std::vector<const char*>& pins)
{
    ASSERT_EQ(count, static_cast<int>(pins.size())) << kind;
    for (size_t pin = 0; pin < pins.size(); ++pin)
        EXPECT_EQ(Text((prototype.*name)(static_cast<int>(pin))), pins[pin]) << kind << " " << pin;
}

inline void ExpectDeclarations(const OXPluginEntry& entry, const std::vector<Block>& expected, OXGUID author)
{
    ASSERT_NE(entry.DeclarationGuids, nullptr);
    ASSERT_EQ(entry.DeclarationGuids->Size(), static_cast<int>(expected.size()));
    for (size_t index = 0; index < expected.size(); ++index) {
        const Block& block = expected[index];
        SCOPED_TRACE(block.Name);
        EXPECT_EQ((*entry.DeclarationGuids)[static_cast<int>(index)], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_EQ(Text(declaration->GetCategory()), block.Category);
        EXPECT_EQ(Text(declaration->GetDescription()), block.Description);
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.CompatibleClass);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(), author);
        EXPECT_STREQ(declaration->GetAuthorName(), "Lumivore");
        ASSERT_EQ(declaration->GetManagerNeededCount(), block.NeededManager.IsValid() ? 1 : 0);
        if (block.NeededManager.IsValid()) {
            EXPECT_EQ(declaration->GetManagerNeeded(0), block.NeededManager);
        }
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetFlags(), block.PrototypeFlags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, block.CallbackMask != 0);
        if (block.CallbackMask) {
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), block.CallbackMask);
        }
        ExpectPins("input", prototype->GetInputCount(), &OXBehaviorPrototype::GetInIOName, *prototype, block.Inputs);
        ExpectPins("output", prototype->GetOutputCount(), &OXBehaviorPrototype::GetOutIOName, *prototype,
                   block.Outputs);
        ExpectParameters("input parameter", prototype->GetInParameterCount(), prototype->GetInParameterList(),
                         block.InParameters);
        ExpectParameters("output parameter", prototype->GetOutParameterCount(), prototype->GetOutParameterList(),
                         block.OutParameters);
        ExpectParameters("local", prototype->GetLocalParameterCount(), prototype->GetLocalParameterList(),
                         block.Locals);
    }
}

} // namespace declarationtable

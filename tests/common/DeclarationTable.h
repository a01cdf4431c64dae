#pragma once
// A block library's declarations against a golden table: the library's
// order, and per block its declaration fields and the prototype it builds
// (flags, function and callback, pins, parameters with their default
// texts). Compositions refer to blocks by GUID and to pins and parameters
// by position, so every field here is part of the file format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXPluginManager.h"

namespace declarationtable {

struct ExpectedParameter
{
    const char* Name;
    OXGUID Type;
    const char* Default = "";
    // Of the locals: a setting rather than a local parameter.
    bool Setting = false;
};

struct ExpectedBlock
{
    const char* Name;
    OXGUID Guid;
    const char* Category;
    uint32_t Version;
    OX_CLASSID CompatibleClass;
    // None when invalid.
    OXGUID NeededManager;
    uint32_t PrototypeFlags;
    uint32_t BehaviorFlags;
    // 0 for a block without callback.
    uint32_t CallbackMask;
    std::vector<const char*> Inputs;
    std::vector<const char*> Outputs;
    std::vector<ExpectedParameter> InParameters;
    std::vector<ExpectedParameter> OutParameters;
    std::vector<ExpectedParameter> Locals;
    const char* Description = nullptr;
    // False for a declaration that only records a dependency, or a block that acts only in its callback.
    bool HasFunction = true;
    // A block declared with the null author GUID (0, 0) instead of the table's.
    bool NullAuthor = false;
    // The prototype's name where it is not the block's.
    const char* PrototypeName = nullptr;
    // The author of a block by another than the table's, when valid.
    OXGUID Author = OXGUID();
};

inline std::string Text(const char* text) { return text ? text : ""; }

inline void ExpectParameters(const char* kind, int count, OXPARAMETER_DESC** list,
                             const std::vector<ExpectedParameter>& parameters)
{
    ASSERT_EQ(count, static_cast<int>(parameters.size())) << kind;
    for (size_t index = 0; index < parameters.size(); ++index) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(index));
        EXPECT_EQ(Text(list[index]->Name), parameters[index].Name);
        EXPECT_EQ(list[index]->Guid, parameters[index].Type);
        EXPECT_EQ(Text(list[index]->DefaultValueString), Text(parameters[index].Default));
        if (list[index]->Type == OX_PARAMETERTYPE_SETTING || list[index]->Type == OX_PARAMETERTYPE_LOCAL) {
            EXPECT_EQ(list[index]->Type == OX_PARAMETERTYPE_SETTING, parameters[index].Setting);
        }
    }
}

inline void ExpectPins(const char* kind, int count, const char* (OXBehaviorPrototype::*name)(int) const,
                       const OXBehaviorPrototype& prototype, const std::vector<const char*>& pins)
{
    ASSERT_EQ(count, static_cast<int>(pins.size())) << kind;
    for (size_t pin = 0; pin < pins.size(); ++pin)
        EXPECT_STREQ((prototype.*name)(static_cast<int>(pin)), pins[pin]) << kind << " " << pin;
}

// The entry's declarations, in order, are the table's, by the author of
// the given GUID and name.
inline void ExpectDeclarations(OXPluginEntry* entry, const std::vector<ExpectedBlock>& expected, OXGUID author,
                               const char* authorName)
{
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    ASSERT_EQ(entry->DeclarationGuids->Size(), static_cast<int>(expected.size()));
    for (size_t index = 0; index < expected.size(); ++index) {
        const ExpectedBlock& block = expected[index];
        SCOPED_TRACE(block.Name);
        EXPECT_EQ((*entry->DeclarationGuids)[static_cast<int>(index)], block.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(block.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), block.Name);
        EXPECT_STREQ(declaration->GetCategory(), block.Category);
        if (block.Description) {
            EXPECT_STREQ(declaration->GetDescription(), block.Description);
        }
        EXPECT_EQ(declaration->GetType(), OX_PLUGIN_BUILDINGBLOCKS);
        EXPECT_EQ(declaration->GetCompatibleClassId(), block.CompatibleClass);
        EXPECT_EQ(declaration->GetVersion(), block.Version);
        EXPECT_EQ(declaration->GetAuthorGuid(),
                  block.NullAuthor ? OXGUID(0, 0) : (block.Author.IsValid() ? block.Author : author));
        EXPECT_STREQ(declaration->GetAuthorName(), authorName);
        if (block.NeededManager.IsValid()) {
            ASSERT_EQ(declaration->GetManagerNeededCount(), 1);
            EXPECT_EQ(declaration->GetManagerNeeded(0), block.NeededManager);
        } else {
            EXPECT_EQ(declaration->GetManagerNeededCount(), 0);
        }
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(block.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), block.PrototypeName ? block.PrototypeName : block.Name);
        EXPECT_EQ(prototype->GetFlags(), block.PrototypeFlags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), block.BehaviorFlags);
        EXPECT_EQ(prototype->GetFunction() != nullptr, block.HasFunction);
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

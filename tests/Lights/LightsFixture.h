/*
 * Supplies what the light tests share: the block GUIDs, a light to act on and a way to put blocks
 * on it. A test makes a light with Light, passes it to On to get a block in that light's script,
 * then feeds and runs the block through the base harness. The light has to exist first, because On
 * builds the script on it.
 */
#pragma once
// The block harness over the light library, with lights of the render
// engine whose scripts hold the blocks.
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "NuColor.h"
#include "OXLight.h"
#include "OXTargetLight.h"

namespace lightstest {

constexpr OXGUID SetLightAttenuationGuid(0xD63D004D, 0xD54D8100);
constexpr OXGUID SpotLightPropertiesGuid(0x01ED010B, 0x01FD010B);
constexpr OXGUID SetLightColorGuid(0x32115590, 0x78951230);
constexpr OXGUID SetLightRangeGuid(0x22252552, 0x00200020);
constexpr OXGUID SetLightTargetGuid(0x02580258, 0x02580258);
constexpr OXGUID SetLightTypeGuid(0x32165A2F, 0x70000000);
constexpr OXGUID SetLinearAttenuationGuid(0x45895551, 0x59486677);
constexpr OXGUID SetQuadraticAttenuationGuid(0x0A0E0F18, 0x7A01EF09);
constexpr OXGUID SetSpecularFlagGuid(0x1AE11F1A, 0x1A1E1F11);
constexpr OXGUID LightSpriteGuid(0x4DEF3319, 0x075B5CC8);
constexpr OXGUID LightColorProgressionGuid(0x20171E01, 0x234A1B62);

class LightsTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { LIGHTS_PATH }; }

    OXLight* Light(const char* name, const NuVector& position = NuVector(), OX_CLASSID classId = OXCID_LIGHT)
    {
        // The class id must name a light or a class derived from it, since the created entity is
        // cast to OXLight.
        return OXLight::Cast(Entity(name, position, classId));
    }

    // A block of a script of the light.
    OXBehavior* On(OXLight* light, OXGUID guid, bool defaults = true)
    {
        // With defaults set to false the inputs stay unfed, which is how tests reach a block's
        // fallback values. A null block skips the feeding and is returned as null.
        OXBehavior* block = Block(guid, Script(light));
        if (block && defaults)
            FeedDefaults(block);
        return block;
    }

    static void ExpectColor(const NuColor& actual, const NuColor& expected)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-5f);
        EXPECT_NEAR(actual.g, expected.g, 1e-5f);
        EXPECT_NEAR(actual.b, expected.b, 1e-5f);
        EXPECT_NEAR(actual.a, expected.a, 1e-5f);
    }
};

} // namespace lightstest

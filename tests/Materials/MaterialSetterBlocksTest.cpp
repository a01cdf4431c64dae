// The sixteen material setters as one table: each from a material in a
// known state, with its parameters readable or not and with a target or
// without, against the state it leaves and the pins it switches; then the
// members whose rules the table cannot show: "Set Diffuse" by version, a
// texture input linked to nothing, and settings read one by one.
#include <functional>

#include "MaterialsFixture.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

namespace {

using namespace materialstest;

// Everything the setters write, read back from the material.
struct MaterialState
{
    // StateOf and the start state in SetUp fill this struct by position, so the order of the
    // members is part of their contract. Most neighbours are plain ints, and two swapped values
    // would still compile. A new member also has to be added to StateOf, Restore, PrintTo and the
    // start state.
    NuColor Ambient, Diffuse, Specular, Emissive;
    float Power = 0;
    int SourceBlend = 0, DestBlend = 0, AlphaBlend = 0, TextureBlend = 0, Fill = 0, Shade = 0, Mag = 0, Min = 0;
    int TwoSided = 0, ZWrite = 0, ZFunc = 0, AlphaTest = 0, AlphaFunc = 0, AlphaRef = 0, Perspective = 0;
    int Address = 0;
    // Compared as a pointer: two states agree only if they hold the very same texture object, not
    // one that looks alike.
    OXTexture* Texture = nullptr;

    // The defaulted comparison takes in every member, so a setter that touches a setting outside
    // its row makes the states differ. Power is compared exactly, which works because the expected
    // value is the one that was fed, not the result of a calculation.
    bool operator==(const MaterialState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an assertion on two states fails.
// Without it the message would show the raw bytes of the struct instead of named settings.
void PrintTo(const MaterialState& s, std::ostream* out)
{
    const auto color = [&](const char* name, const NuColor& c) {
        *out << name << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ") ";
    };
    color("ambient", s.Ambient);
    color("diffuse", s.Diffuse);
    color("specular", s.Specular);
    color("emissive", s.Emissive);
    *out << "power " << s.Power << " blend " << s.SourceBlend << "/" << s.DestBlend << " on " << s.AlphaBlend
         << " texture blend " << s.TextureBlend << " fill " << s.Fill << " shade " << s.Shade << " mag " << s.Mag
         << " min " << s.Min << " two-sided " << s.TwoSided << " z " << s.ZWrite << "/" << s.ZFunc << " alpha test "
         << s.AlphaTest << "/" << s.AlphaFunc << "/" << s.AlphaRef << " perspective " << s.Perspective
         << " address " << s.Address << " texture " << s.Texture;
}

// The getters are listed in the order of the members of MaterialState. GetTexture(0) reads the
// slot that Restore writes with SetTexture0.
MaterialState StateOf(OXMaterial& m)
{
    return { m.GetAmbient(),         m.GetDiffuse(),       m.GetSpecular(),
             m.GetEmissive(),        m.GetPower(),         m.GetSourceBlend(),
             m.GetDestBlend(),       m.AlphaBlendEnabled(), m.GetTextureBlendMode(),
             m.GetFillMode(),        m.GetShadeMode(),     m.GetTextureMagMode(),
             m.GetTextureMinMode(),  m.IsTwoSided(),       m.ZWriteEnabled(),
             m.GetZFunc(),           m.AlphaTestEnabled(), m.GetAlphaFunc(),
             m.GetAlphaRef(),        m.PerspectiveCorrectionEnabled(), m.GetTextureAddressMode(),
             m.GetTexture(0) };
}

// The inverse of StateOf. It writes every member, including those the next setter does not touch,
// so that nothing a previous block left behind survives into the next run.
void Restore(OXMaterial& m, const MaterialState& s)
{
    m.SetAmbient(s.Ambient);
    m.SetDiffuse(s.Diffuse);
    m.SetSpecular(s.Specular);
    m.SetEmissive(s.Emissive);
    m.SetPower(s.Power);
    m.SetSourceBlend(s.SourceBlend);
    m.SetDestBlend(s.DestBlend);
    m.EnableAlphaBlend(s.AlphaBlend);
    m.SetTextureBlendMode(s.TextureBlend);
    m.SetFillMode(s.Fill);
    m.SetShadeMode(s.Shade);
    m.SetTextureMagMode(s.Mag);
    m.SetTextureMinMode(s.Min);
    m.SetTwoSided(s.TwoSided);
    m.EnableZWrite(s.ZWrite);
    m.SetZFunc(s.ZFunc);
    m.EnableAlphaTest(s.AlphaTest);
    m.SetAlphaFunc(s.AlphaFunc);
    m.SetAlphaRef(s.AlphaRef);
    m.EnablePerspectiveCorrection(s.Perspective);
    m.SetTextureAddressMode(s.Address);
    m.SetTexture0(s.Texture);
}

// Declared ahead because Feeder takes the fixture by reference, while the fixture itself is
// defined further down.
class MaterialSetterTest;
using Feeder = std::function<void(MaterialSetterTest&, OXBehavior*, OXTexture*)>;
using Change = std::function<void(MaterialState&, OXTexture*)>;

// One row of the table. Fed and Unfed do not touch the material: they edit a copy of the start
// state into the state the block should leave, so whatever they don't mention is expected to stay
// as it was.
struct SetterCase
{
    const char* Name;
    OXGUID Guid;
    // The pins switch before the target is taken.
    bool PinsFirst;
    // Every parameter given a value unlike the fallbacks and the start.
    Feeder Feed;
    Change Fed;
    // No parameter readable: the members that always call take the fallback.
    Change Unfed;
};

// Each test gets a fresh fixture with one material in the start state. The feeding members are
// public because the table's lambdas are not members of the class and reach the harness through
// them.
class MaterialSetterTest : public MaterialsTest
{
public:
    // The harness's feeding, for the table's rows.
    template <class T>
    void Give(OXBehavior* block, int input, const T& value)
    {
        Feed(block, input, value);
    }
    void GiveObject(OXBehavior* block, int input, OXObject* object) { FeedObject(block, input, object); }

protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        material = Material("Painted");
        texture = Texture("Given");
        other = Texture("Before");
        // Listed in the order of MaterialState: after the four colours come power 7, blend factors
        // 9 and 10, blending off, and so on down to the texture. Later tests lean on some of
        // these: the diffuse alpha 0.4 shows that an alpha was kept, and the factors 9 and 10 show
        // that blending was not rewritten.
        start = { NuColor(0.1f, 0.2f, 0.3f, 0.4f), NuColor(0.5f, 0.6f, 0.7f, 0.4f), NuColor(0.2f, 0.2f, 0.2f, 0.2f),
                  NuColor(0.3f, 0.3f, 0.3f, 0.3f), 7.0f, 9, 10, 0, 5, 3, 2, 1, 1, 0, 0, 8, 0, 3, 9, 0, 4, other };
        Restore(*material, start);
        // Proves that all these values survive being set and read back. Otherwise a value the
        // material alters on the way in would later look like the fault of a block.
        ASSERT_EQ(StateOf(*material), start);
    }

    OXMaterial* material = nullptr;
    OXTexture* texture = nullptr;
    // Held by the material at the start, so that a texture left alone, replaced by the given one
    // or cleared to null gives three different pointers.
    OXTexture* other = nullptr;
    MaterialState start;
};

// All four components are exact binary fractions, so they compare equal after being passed through
// a parameter. The alpha 0.125 differs from the start's 0.4 and from the fallbacks' 1, which shows
// whether the alpha was written too.
const NuColor Given(0.25f, 0.5f, 0.75f, 0.125f);

// Builds the rows in the order name, guid, PinsFirst, Feed, Fed, Unfed. The rows know nothing of a
// particular fixture: the harness, the block and the texture are handed to them when they are
// called.
std::vector<SetterCase> SetterCases()
{
    // The position in the list is the input's number: { 1, 5, 300 } feeds 1 to input 0, 5 to input
    // 1 and 300 to input 2.
    const auto feedInts = [](std::vector<int> values) {
        // The values are captured by copy because the returned function outlives this call; a
        // reference to the parameter would dangle.
        return [values](MaterialSetterTest& harness, OXBehavior* block, OXTexture*) {
            for (size_t index = 0; index < values.size(); ++index)
                harness.Give(block, static_cast<int>(index), values[index]);
        };
    };
    const auto feedColor = [](MaterialSetterTest& harness, OXBehavior* block, OXTexture*) {
        harness.Give(block, 0, Given);
    };
    return {
        { "Set Alpha Test", SetAlphaTestGuid, true, feedInts({ 1, 5, 300 }),
          [](MaterialState& s, OXTexture*) {
              s.AlphaTest = 1;
              s.AlphaFunc = 5;
              // 300 does not fit in eight bits and is expected to wrap, not to be clamped to 255:
              // 300 - 256 = 44.
              s.AlphaRef = 44;
          },
          [](MaterialState&, OXTexture*) {} },
        { "Set Ambient", SetAmbientGuid, false, feedColor, [](MaterialState& s, OXTexture*) { s.Ambient = Given; },
          [](MaterialState& s, OXTexture*) { s.Ambient = NuColor(0, 0, 0, 1); } },
        { "Set Blend Modes", SetBlendModesGuid, false, feedInts({ 1, 3, 4, 7 }),
          [](MaterialState& s, OXTexture*) {
              s.AlphaBlend = 1;
              s.SourceBlend = 3;
              s.DestBlend = 4;
              s.TextureBlend = 7;
          },
          [](MaterialState&, OXTexture*) {} },
        { "Set Dest Blend", SetDestBlendGuid, false, feedInts({ 3 }),
          [](MaterialState& s, OXTexture*) { s.DestBlend = 3; }, [](MaterialState& s, OXTexture*) { s.DestBlend = 1; } },
        // Version 2 and alpha not kept: the colour as given, blending untouched;
        // unreadable, it keeps the alpha as its default does.
        { "Set Diffuse", SetDiffuseGuid, false,
          [](MaterialSetterTest& harness, OXBehavior* block, OXTexture*) {
              harness.Give(block, 0, Given);
              // With 0 here the alpha of Given replaces the start's 0.4. In the unfed case the
              // colour becomes white but the alpha stays 0.4.
              harness.Give(block, 1, 0);
          },
          [](MaterialState& s, OXTexture*) { s.Diffuse = Given; },
          [](MaterialState& s, OXTexture*) { s.Diffuse = NuColor(1, 1, 1, s.Diffuse.a); } },
        { "Set Emissive", SetEmissiveGuid, true, feedColor, [](MaterialState& s, OXTexture*) { s.Emissive = Given; },
          [](MaterialState& s, OXTexture*) { s.Emissive = NuColor(0, 0, 0, 1); } },
        { "Set Fill Mode", SetFillModeGuid, false, feedInts({ 1 }), [](MaterialState& s, OXTexture*) { s.Fill = 1; },
          [](MaterialState& s, OXTexture*) { s.Fill = 2; } },
        { "Set Specular Power", SetSpecularPowerGuid, false,
          [](MaterialSetterTest& harness, OXBehavior* block, OXTexture*) {
              // Fed as a float, which feedInts cannot do, since Give passes the value on with its
              // own type.
              harness.Give(block, 0, 12.5f);
          },
          [](MaterialState& s, OXTexture*) { s.Power = 12.5f; }, [](MaterialState& s, OXTexture*) { s.Power = 0.0f; } },
        { "Set Shade Mode", SetShadeModeGuid, false, feedInts({ 2 }), [](MaterialState& s, OXTexture*) { s.Shade = 2; },
          [](MaterialState& s, OXTexture*) { s.Shade = 1; } },
        { "Set Specular", SetSpecularGuid, true,
          [](MaterialSetterTest& harness, OXBehavior* block, OXTexture*) {
              harness.Give(block, 0, Given);
              harness.Give(block, 1, 3.5f);
          },
          [](MaterialState& s, OXTexture*) {
              // The two inputs follow different rules when unreadable: the colour falls back to
              // opaque black, while the power keeps the start's 7. In "Set Specular Power" the
              // same setting falls back to 0.
              s.Specular = Given;
              s.Power = 3.5f;
          },
          [](MaterialState& s, OXTexture*) { s.Specular = NuColor(0, 0, 0, 1); } },
        { "Set Src Blend", SetSrcBlendGuid, false, feedInts({ 6 }),
          [](MaterialState& s, OXTexture*) { s.SourceBlend = 6; },
          [](MaterialState& s, OXTexture*) { s.SourceBlend = 2; } },
        { "Set Texture", SetTextureGuid, true,
          [](MaterialSetterTest& harness, OXBehavior* block, OXTexture* given) {
              harness.GiveObject(block, 0, given);
              harness.Give(block, 1, 1);
              harness.Give(block, 2, 3);
          },
          [](MaterialState& s, OXTexture* given) {
              // The expected texture is the one that was fed, handed in by the test because the
              // table cannot reach the fixture's members.
              s.Texture = given;
              s.Perspective = 1;
              s.Address = 3;
          },
          [](MaterialState&, OXTexture*) {} },
        { "Set Texture Mag", SetTextureMagGuid, false, feedInts({ 6 }), [](MaterialState& s, OXTexture*) { s.Mag = 6; },
          [](MaterialState& s, OXTexture*) { s.Mag = 2; } },
        { "Set Texture Min", SetTextureMinGuid, false, feedInts({ 5 }), [](MaterialState& s, OXTexture*) { s.Min = 5; },
          [](MaterialState& s, OXTexture*) { s.Min = 2; } },
        { "Set Both Sided", SetBothSidedGuid, true, feedInts({ 0 }),
          [](MaterialState& s, OXTexture*) { s.TwoSided = 0; }, [](MaterialState& s, OXTexture*) { s.TwoSided = 1; } },
        { "Set Material Z Buffer", SetMaterialZBufferGuid, true, feedInts({ 1, 6 }),
          [](MaterialState& s, OXTexture*) {
              s.ZWrite = 1;
              s.ZFunc = 6;
          },
          [](MaterialState& s, OXTexture*) {
              // Writing ends up on in both cases, against off at the start, so it is the
              // comparison function that tells them apart: 6 when fed, 4 as the fallback.
              s.ZWrite = 1;
              s.ZFunc = 4;
          } },
    };
}

TEST_F(MaterialSetterTest, EachSetterWritesItsSettingsByItsRulesAndSwitchesItsPins)
{
    const std::vector<SetterCase> cases = SetterCases();
    // Keeps a row from being dropped unnoticed, as the loop would pass just as well over a shorter
    // table.
    ASSERT_EQ(cases.size(), 16u);
    enum class Readable { Yes, No };
    enum class Targeted { Yes, No };
    for (const SetterCase& setter : cases)
        for (const auto& [readable, targeted] : { std::pair{ Readable::Yes, Targeted::Yes },
                                                  std::pair{ Readable::No, Targeted::Yes },
                                                  std::pair{ Readable::Yes, Targeted::No } }) {
            SCOPED_TRACE(std::string(setter.Name) + (readable == Readable::Yes ? " readable" : " unreadable") +
                         (targeted == Targeted::Yes ? " on the material" : " without target"));
            // The material is shared by all the runs of the loop, so it has to go back to the
            // start state before the next block is made.
            Restore(*material, start);
            // A new block for every run, so that no input fed in an earlier run is still readable
            // in the unreadable case.
            OXBehavior* block = On(material, setter.Guid, false);
            ASSERT_NE(block, nullptr);
            if (readable == Readable::Yes)
                setter.Feed(*this, block, texture);
            // Comes after On, which aimed the block at the material, and takes that target away
            // again. The parameters stay readable, so an unchanged material is due to the missing
            // target alone.
            if (targeted == Targeted::No)
                Aim(block, nullptr);
            const blockharness::BlockRun run = Run(block);

            // Without a target the expected state remains the start state: the block must not
            // write to the material it was first aimed at.
            MaterialState expected = start;
            if (targeted == Targeted::Yes)
                (readable == Readable::Yes ? setter.Fed : setter.Unfed)(expected, texture);
            EXPECT_EQ(StateOf(*material), expected);
            if (targeted == Targeted::Yes) {
                EXPECT_EQ(run.Result, OXBR_OK);
                EXPECT_FALSE(run.InActive);
                EXPECT_TRUE(run.OutActive);
            } else {
                EXPECT_EQ(run.Result, OXBR_TARGETERROR);
                // A setter that switches its pins first has already left In and raised Out when it
                // finds no target. The others give up before touching the pins, so In stays active
                // and Out stays off.
                EXPECT_EQ(run.InActive, !setter.PinsFirst);
                EXPECT_EQ(run.OutActive, setter.PinsFirst);
            }
        }
}

// Behaviours of the first version blend by the new alpha unless they keep
// the material's; those of the second leave the blending alone.
TEST_F(MaterialSetterTest, DiffuseBlendsByVersionUnlessTheAlphaIsKept)
{
    // Version, Keep, Alpha and BlendBefore are the inputs, the rest is what the material should
    // hold afterwards. For the first version, alpha 0.5 turns blending on with factors 5 and 6,
    // while alpha 1 turns it off and leaves 9 and 10. With Keep set, the fed 0.2 is dropped for
    // the material's 0.4.
    struct Case
    {
        uint32_t Version;
        int Keep;
        float Alpha;
        // In the first four rows this is the opposite of what blending by the alpha would give, so
        // both a missing write and an unwanted one show up.
        int BlendBefore;
        int Blend, Source, Destination;
        float AlphaAfter;
    } cases[] = {
        { 0x10000, 0, 0.5f, 0, 1, 5, 6, 0.5f },  { 0x10000, 0, 1.0f, 1, 0, 9, 10, 1.0f },
        { 0x20000, 0, 0.5f, 0, 0, 9, 10, 0.5f }, { 0x20000, 0, 1.0f, 1, 1, 9, 10, 1.0f },
        { 0x10000, 1, 0.2f, 0, 0, 9, 10, 0.4f }, { 0x20000, 1, 0.2f, 1, 1, 9, 10, 0.4f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << std::hex << c.Version << std::dec << " keep " << c.Keep
                                        << " alpha " << c.Alpha);
        Restore(*material, start);
        // Has to follow Restore, which switches blending back to the start's off.
        material->EnableAlphaBlend(c.BlendBefore);
        OXBehavior* block = On(material, SetDiffuseGuid, false);
        // Set before the run, because the version decides how the block treats blending.
        block->SetVersion(c.Version);
        Feed(block, 0, NuColor(0.9f, 0.8f, 0.7f, c.Alpha));
        Feed(block, 1, c.Keep);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        EXPECT_EQ(material->AlphaBlendEnabled(), c.Blend);
        EXPECT_EQ(material->GetSourceBlend(), c.Source);
        EXPECT_EQ(material->GetDestBlend(), c.Destination);
        // Red, green and blue come from the input in every row; the alpha alone depends on Keep.
        ExpectColor(material->GetDiffuse(), NuColor(0.9f, 0.8f, 0.7f, c.AlphaAfter));
    }
}

// A "Texture" input linked to a parameter that holds no object clears the
// texture; an input linked to nothing leaves it.
TEST_F(MaterialSetterTest, TextureIsSetOnlyFromAnInputWithASource)
{
    OXBehavior* unlinked = On(material, SetTextureGuid, false);
    Run(unlinked);
    // Checked before the second block runs, which also shows that there is still a texture for
    // that block to clear.
    EXPECT_EQ(material->GetTexture(0), other);

    OXBehavior* empty = On(material, SetTextureGuid, false);
    // Gives the input a source whose value is null, unlike the block above, whose input was never
    // fed.
    FeedObject(empty, 0, nullptr);
    Run(empty);
    EXPECT_EQ(material->GetTexture(0), nullptr);
}

// Members called on read skip only the parameter that cannot be read.
TEST_F(MaterialSetterTest, AnUnreadableParameterSkipsOnlyItsOwnSetting)
{
    // Input 1, the source blend, is deliberately left unfed between inputs that are fed, so a
    // block that stopped at the first unreadable parameter would miss the destination and texture
    // blend.
    OXBehavior* blend = On(material, SetBlendModesGuid, false);
    Feed(blend, 0, 1);
    Feed(blend, 2, 4);
    Feed(blend, 3, 7);
    Run(blend);
    EXPECT_EQ(material->GetSourceBlend(), start.SourceBlend);
    EXPECT_EQ(material->AlphaBlendEnabled(), 1);
    EXPECT_EQ(material->GetDestBlend(), 4);
    EXPECT_EQ(material->GetTextureBlendMode(), 7);

    // The material is not restored in between; that is fine here because the blend modes block
    // leaves the specular colour and the power alone.
    OXBehavior* specular = On(material, SetSpecularGuid, false);
    Feed(specular, 0, Given);
    Run(specular);
    ExpectColor(material->GetSpecular(), Given);
    // Input 1 was not fed, so the power is still the start's 7 although the colour was written.
    EXPECT_EQ(material->GetPower(), start.Power);
}

} // namespace

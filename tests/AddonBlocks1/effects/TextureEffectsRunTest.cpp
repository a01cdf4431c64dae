// The player's texture-effects run, from its log: the water row of every
// frame against a model of the ripple step run from the drop, the gauge's
// bar growing by twentieths to the whole rectangle, the bitmap text's mesh
// and the sheet font's glyph; then the composition the probe saved after
// 30 frames, loaded again: the water saved flat in its two slots, the text
// mesh whole, the bar whole again; and the last frame's bar and texts on
// the screenshot.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "TextureEffectsComposition.h"

namespace {

using namespace textureeffects;

// The lines of the log that follow the prefix, by frame.
std::map<int, std::string> Lines(const char* prefix)
{
    std::map<int, std::string> lines;
    std::ifstream log(EFFECTS_LOG);
    const std::string key = std::string(prefix) + " ";
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        std::istringstream rest(line.substr(at + key.size()));
        int frame = 0;
        rest >> frame;
        std::string tail;
        std::getline(rest, tail);
        lines[frame] = tail;
    }
    return lines;
}

std::vector<float> Numbers(const std::string& text)
{
    std::vector<float> numbers;
    std::string cleaned = text;
    for (char& c : cleaned)
        if (c == ':')
            c = ' ';
    std::istringstream in(cleaned);
    std::string word;
    while (in >> word) {
        try {
            numbers.push_back(std::stof(word));
        } catch (...) {
        }
    }
    return numbers;
}

// One channel of the surface, as the step is told: half the four
// neighbours (0 outside) rounded down to even, less the older value,
// limited, then damped.
using Surface = std::vector<int>;
Surface Step(const Surface& current, const Surface& older)
{
    Surface next(current.size());
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= WaterSide || y >= WaterSide ? 0 : current[y * WaterSide + x]; };
    for (int y = 0; y < WaterSide; ++y)
        for (int x = 0; x < WaterSide; ++x) {
            const int sum = at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y);
            int value = (sum / 2) / 2 * 2 - older[y * WaterSide + x];
            value = std::min(std::max(value, 0), 255);
            next[y * WaterSide + x] = value - (value >> Damping);
        }
    return next;
}

TEST(TextureEffectsRun, TheWaterRipplesAsTheModelDoes)
{
    const auto rows = Lines("Water");
    ASSERT_GE(rows.size(), 25u) << "no water rows in " << EFFECTS_LOG;
    Surface current(WaterSide * WaterSide, 0);
    Surface older = current;
    current[DropY * WaterSide + DropX] = 255;
    int slot = -1;
    int steps = 0;
    std::map<int, std::vector<int>> rowAfter;
    for (const auto& [frame, text] : rows) {
        const std::vector<float> numbers = Numbers(text.substr(text.find("slot") + 4));
        ASSERT_EQ(numbers.size(), static_cast<size_t>(1 + LoggedCount)) << text;
        const int loggedSlot = static_cast<int>(numbers[0]);
        if (slot >= 0 && loggedSlot != slot) {
            Surface next = Step(current, older);
            older = current;
            current = next;
            ++steps;
        }
        slot = loggedSlot;
        std::vector<int>& row = rowAfter[steps];
        row.assign(numbers.begin() + 1, numbers.end());
        for (int column = 0; column < LoggedCount; ++column)
            EXPECT_EQ(static_cast<int>(numbers[1 + column]), current[DropY * WaterSide + FirstLogged + column])
                << "frame " << frame << " column " << FirstLogged + column;
    }
    // The texture swaps its slots every frame.
    EXPECT_GE(steps, 20);
    // Golden rows about the drop: 255 gives 126 to its neighbours (255 / 2
    // rounded down to even), which give 62 to theirs while the drop's
    // place, less its older 255, stays 0.
    auto about = [&](int steps, int from, int to) {
        return std::vector<int>(rowAfter[steps].begin() + (from - FirstLogged), rowAfter[steps].begin() + (to + 1 - FirstLogged));
    };
    EXPECT_EQ(about(0, 15, 17), (std::vector<int>{ 0, 255, 0 }));
    EXPECT_EQ(about(1, 15, 17), (std::vector<int>{ 126, 0, 126 }));
    EXPECT_EQ(about(2, 14, 18), (std::vector<int>{ 62, 0, 0, 0, 62 }));
}

TEST(TextureEffectsRun, TheGaugeFillsByTwentieths)
{
    const auto bars = Lines("Gauge");
    ASSERT_GE(bars.size(), 25u);
    float previous = BarLeft;
    bool drawn = false;
    for (const auto& [frame, text] : bars) {
        const std::vector<float> rect = Numbers(text);
        ASSERT_EQ(rect.size(), 4u) << text;
        // The probe may look before the gauge's first drawing, at the bar's own rectangle.
        if (!drawn && frame < FillFrames && rect[2] == BarRight)
            continue;
        drawn = true;
        EXPECT_FLOAT_EQ(rect[0], BarLeft);
        EXPECT_FLOAT_EQ(rect[1], BarTop);
        EXPECT_FLOAT_EQ(rect[3], BarBottom);
        const float twentieths = (rect[2] - BarLeft) / (BarRight - BarLeft) * FillFrames;
        EXPECT_NEAR(twentieths, std::round(twentieths), 1e-3) << "frame " << frame;
        EXPECT_GE(rect[2], previous) << "frame " << frame;
        previous = rect[2];
    }
    EXPECT_FLOAT_EQ(previous, BarRight);
}

TEST(TextureEffectsRun, TheTextsAreMade)
{
    const auto texts = Lines("Text");
    ASSERT_FALSE(texts.empty());
    const std::vector<float> mesh = Numbers(texts.rbegin()->second);
    ASSERT_EQ(mesh.size(), 6u);
    EXPECT_EQ(mesh[0], 8.0f);
    EXPECT_EQ(mesh[1], 4.0f);
    EXPECT_FLOAT_EQ(mesh[2], -1.0f);
    EXPECT_FLOAT_EQ(mesh[3], -0.5f);
    EXPECT_FLOAT_EQ(mesh[4], 1.0f);
    EXPECT_FLOAT_EQ(mesh[5], 10.0f);
    const auto fonts = Lines("Font");
    ASSERT_FALSE(fonts.empty());
    // "A" is cell 65 of a 16 x 8 sheet: column 1, row 4.
    const std::vector<float> glyph = Numbers(fonts.rbegin()->second);
    ASSERT_EQ(glyph.size(), 4u);
    EXPECT_GE(glyph[0], 1.0f / 16);
    EXPECT_LT(glyph[0], 2.0f / 16);
    EXPECT_GE(glyph[1], 4.0f / 8);
    EXPECT_LT(glyph[1], 5.0f / 8);
    EXPECT_GT(glyph[2], 0.0f);
    EXPECT_GT(glyph[3], 0.0f);
}

// The screenshot's pixel as 0xRRGGBB, top row first; -1 outside or
// without a picture.
int64_t ShotPixel(const std::vector<unsigned char>& file, int x, int y)
{
    auto word = [&](size_t at) {
        return static_cast<int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return -1;
    const int32_t offset = word(10);
    const int32_t width = word(18);
    const int32_t height = word(22);
    const int bytes = (file[28] | file[29] << 8) / 8;
    if (bytes < 3 || x < 0 || y < 0 || x >= width || y >= std::abs(height))
        return -1;
    const size_t pitch = (static_cast<size_t>(width) * bytes + 3) & ~size_t(3);
    const size_t row = height > 0 ? static_cast<size_t>(height - 1 - y) : static_cast<size_t>(y);
    const size_t at = static_cast<size_t>(offset) + row * pitch + static_cast<size_t>(x) * bytes;
    if (at + 3 > file.size())
        return -1;
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16;
}

// The last frame: the full green bar, the two white cells of the bitmap
// text in the middle, the yellow of the sheet font below on the left.
TEST(TextureEffectsRun, TheLastFrameShowsTheBarAndTheTexts)
{
    std::ifstream shot(EFFECTS_SHOT, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(shot)), std::istreambuf_iterator<char>());
    ASSERT_GT(ShotPixel(file, 0, 0), -1) << "no screenshot " << EFFECTS_SHOT;
    auto channels = [&](int x, int y) {
        const int64_t pixel = ShotPixel(file, x, y);
        return std::array<int, 3>{ static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                                   static_cast<int>(pixel & 0xFF) };
    };
    const auto bar = channels(200, 30);
    EXPECT_GT(bar[1], 200);
    EXPECT_LT(bar[0], 60);
    const auto outside = channels(200, 60);
    EXPECT_LT(outside[1], 40);
    const auto letter = channels(138, 120);
    EXPECT_GT(letter[0] + letter[1] + letter[2], 600);
    const auto between = channels(157, 120);
    EXPECT_LT(between[0] + between[1] + between[2], 120);
    const auto font = channels(32, 215);
    EXPECT_GT(font[0], 200);
    EXPECT_GT(font[1], 200);
    EXPECT_LT(font[2], 60);
}

TEST(TextureEffectsRun, TheSavedCompositionLoadsWhole)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXPluginManager* plugins = OXGetPluginManager();
    plugins->ParsePlugins(OX_RENDER_ENGINES_DIR);
    plugins->ParsePlugins(EFFECTS_BLOCKS);
    ASSERT_EQ(plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(EFFECTS_SAVED, &loaded), OX_OK);
    auto* water = dynamic_cast<OXTexture*>(context->GetObjectByNameAndClass("Water", OXCID_TEXTURE));
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetSlotCount(), 2);
    for (int slot = 0; slot < 2; ++slot)
        for (int x = 0; x < WaterSide; ++x)
            EXPECT_EQ(water->GetPixel(x, DropY, slot) & 0xFF, 0u) << "slot " << slot << " x " << x;
    auto* text = OX3dEntity::Cast(context->GetObjectByNameAndClass("Ent", OXCID_3DENTITY));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetCurrentMesh(), nullptr);
    EXPECT_EQ(text->GetCurrentMesh()->GetVertexCount(), 8);
    EXPECT_EQ(text->GetCurrentMesh()->GetFaceCount(), 4);
    auto* bar = OX2dEntity::Cast(context->GetObjectByNameAndClass("Bar", 27));
    ASSERT_NE(bar, nullptr);
    NuRect rect;
    bar->GetRect(rect);
    EXPECT_FLOAT_EQ(rect.right, BarRight);
    OXCloseContext(context);
    OXShutdown();
}

} // namespace

// The screen-wide effects and the texture render drawn through the GL layer
// headless and read back: a "Texture Render" into a cube map of a scene
// with a box of its own colour on each axis, each face showing the box the
// face table points it at; a "Global Blur" trail left where a cube stood
// and a "Planar Filter" laid over a scene, both against a numpy model
// computed from their inputs; pictures a person can look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NuRandom.h"
#include "OXCamera.h"
#include "OXRenderStats.h"
#include "OXTexture.h"
#include "VisualsRenderFixture.h"

namespace {

using visualstest::Picture;
using visualstest::VisualsRenderTest;

constexpr OXGUID TextureRenderGuid(0x67FC7084, 0x141154F7);
constexpr OXGUID GlobalBlurGuid(0x37F1163D, 0x35AD3E6B);
constexpr OXGUID PlanarFilterGuid(0x00CD320B, 0x32ED010B);
constexpr OXGUID MotionBlurGuid(0x06D0B04B, 0x1D4EA106);
constexpr int FaceSide = 64;
constexpr int TexGenEffect = 1;
constexpr int CubeMapSkyMap = 32;

// The numbers the numpy model prints for the arguments, or none when it
// cannot run here.
std::vector<double> Numpy(const std::string& name, const std::string& script, const std::string& input)
{
    const std::string base = std::string(VISUALS_PICTURES_DIR) + "/" + name;
    std::ofstream(base + ".py") << "import sys\nimport numpy as np\n" << script;
    std::ofstream(base + ".in") << input;
    const std::string command = "/usr/bin/python3 '" + base + ".py' < '" + base + ".in' 2>/dev/null";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            answer.append(buffer, read);
        if (pclose(pipe) != 0)
            return {};
    }
    std::istringstream numbers(answer);
    std::vector<double> values;
    for (double value = 0.0; numbers >> value;)
        values.push_back(value);
    return values;
}

std::string PixelText(const Picture& picture)
{
    std::ostringstream text;
    for (unsigned char value : picture.Rgb)
        text << static_cast<int>(value) << ' ';
    return text.str();
}

class EffectsRenderTest : public VisualsRenderTest
{
protected:
    OXTexture* CubeMap()
    {
        OXTexture* cube = AsTexture(context->CreateObject(OXCID_TEXTURE, "Reflection"));
        EXPECT_TRUE(cube->SetSlotCount(6));
        for (int face = 0; face < 6; ++face)
            EXPECT_TRUE(cube->Create(FaceSide, FaceSide, 32, face));
        cube->SetCubeMap(1);
        return cube;
    }

    // The rendered cube map sampled back onto the screen: a box about the
    // eye mapped by direction, as the cube-map sky maps it, seen along each
    // face's axis; the pixel in the middle of each view.
    std::vector<NuColor> FaceCentres(OXTexture* cube, const NuVector (&axes)[6])
    {
        OXMaterial* sky = Flat("CubeSky", NuColor(1, 1, 1));
        sky->SetTexture0(cube);
        sky->SetEffect(TexGenEffect);
        if (OXParameter* generator = sky->GetEffectParameter())
            generator->SetValue(&CubeMapSkyMap, static_cast<int>(sizeof(CubeMapSkyMap)));
        OX3dEntity* eye = screen->GetViewpoint();
        Shown("CubeSky", NuVector(0, 0, 0), Box("CubeSky", NuVector(2.0f, 2.0f, 2.0f)), sky);
        eye->SetPosition(0.0f, 0.0f, 0.0f);
        std::vector<NuColor> centres;
        for (int face = 0; face < 6; ++face) {
            const NuVector up = face == 2 ? NuVector(0, 0, -1) : face == 3 ? NuVector(0, 0, 1) : NuVector(0, 1, 0);
            eye->SetOrientation(&axes[face], &up);
            const Picture view = Frame("TextureRenderCubeFace" + std::to_string(face), nullptr);
            const unsigned char* centre = view.At(view.Width / 2, view.Height / 2);
            centres.emplace_back(centre[0] / 255.0f, centre[1] / 255.0f, centre[2] / 255.0f);
        }
        return centres;
    }

    // Where the render context looks at each render.
    static void KeepView(OXRenderContext* renderContext, void* argument)
    {
        const NuMatrix& view = renderContext->GetViewpoint()->GetWorldMatrix();
        static_cast<EffectsRenderTest*>(argument)->views.emplace_back(view.Data[2][0], view.Data[2][1],
                                                                      view.Data[2][2]);
    }

    std::vector<NuVector> views;
};

// A cube map of a scene with a box on each axis, rendered through the
// render engine: each face from the probe's place along the face table's
// axis, all six at once or one an activation from slot 4 on; afterwards
// the probe, the screen's viewpoint and its camera are as before, and the
// screen's own frame shows the scene from where it looked; sampled back by
// direction, each face shows the box on its axis ("TextureRenderCubeFace<n>").
TEST_F(EffectsRenderTest, ACubeMapIsRenderedFaceAfterFaceAndTheViewComesBack)
{
    const NuVector axes[6] = { NuVector(1, 0, 0), NuVector(-1, 0, 0), NuVector(0, 1, 0),
                               NuVector(0, -1, 0), NuVector(0, 0, 1), NuVector(0, 0, -1) };
    const NuColor colors[6] = { NuColor(1, 0, 0), NuColor(0, 1, 0), NuColor(0, 0, 1),
                                NuColor(1, 1, 0), NuColor(1, 0, 1), NuColor(0, 1, 1) };
    OX3dEntity* boxes[6] = {};
    for (int face = 0; face < 6; ++face) {
        const std::string name = "Axis" + std::to_string(face);
        boxes[face] = Shown(name.c_str(), axes[face] * 4.0f, Box(name.c_str(), NuVector(1.0f, 1.0f, 1.0f)),
              Flat(name.c_str(), colors[face]));
    }
    const Picture before = Frame("TextureRenderBefore", nullptr);
    OXCamera* probe = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Probe"));
    probe->SetFov(0.8f);
    probe->SetAspectRatio(4, 3);
    const NuMatrix probeBefore = probe->GetWorldMatrix();
    const NuMatrix viewBefore = screen->GetViewpoint()->GetWorldMatrix();
    OXCamera* attachedBefore = screen->GetAttachedCamera();
    OXTexture* cube = CubeMap();

    OXBehavior* render = BlockOn(TextureRenderGuid, cube);
    FeedDefaults(render);
    FeedObject(render, 0, probe);
    ASSERT_EQ(screen->AddPreRenderCallback(KeepView, this, 0), 1);
    EXPECT_EQ(Run(render).Result, BlockAccess::Done);
    ASSERT_EQ(views.size(), 6u);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(views[static_cast<size_t>(face)], axes[face]) << face;
    EXPECT_EQ(probe->GetWorldMatrix(), probeBefore);
    EXPECT_FLOAT_EQ(probe->GetFov(), 0.8f);
    int width = 0, height = 0;
    probe->GetAspectRatio(width, height);
    EXPECT_EQ(width * 3, height * 4);
    EXPECT_EQ(screen->GetAttachedCamera(), attachedBefore);
    EXPECT_EQ(screen->GetViewpoint()->GetWorldMatrix(), viewBefore);

    views.clear();
    SetLocal(render, 4, 1);
    cube->SetCurrentSlot(4);
    for (int step = 0; step < 3; ++step)
        Run(render);
    EXPECT_EQ(views, (std::vector<NuVector>{ axes[4], axes[5], axes[0] }));
    EXPECT_EQ(cube->GetCurrentSlot(), 1);
    screen->RemovePreRenderCallback(KeepView, this);
    EXPECT_EQ(screen->GetViewpoint()->GetWorldMatrix(), viewBefore);
    EXPECT_EQ(Frame("TextureRenderAfter", nullptr).Rgb, before.Rgb);

    // Each face holds the box on its axis, in the middle of its picture.
    for (OX3dEntity* box : boxes)
        screen->RemoveObject(box);
    const std::vector<NuColor> centres = FaceCentres(cube, axes);
    for (int face = 0; face < 6; ++face) {
        EXPECT_NEAR(centres[face].r, colors[face].r, 0.05f) << "face " << face;
        EXPECT_NEAR(centres[face].g, colors[face].g, 0.05f) << "face " << face;
        EXPECT_NEAR(centres[face].b, colors[face].b, 0.05f) << "face " << face;
    }
}

// A red cube drawn at A, then moved to B while the blur is on: where it
// was, each frame blends the green blur colour over the last one with that
// frame's alpha, p = a·M + (1 − a)·p, in bytes; "Off" clears again.
TEST_F(EffectsRenderTest, TheBlurLeavesATrailThatFadesAsTheModelPredicts)
{
    OX3dEntity* cube = Shown("Cube", NuVector(-2.0f, 0.5f, 0.0f), Box("Cube", NuVector(0.8f, 0.8f, 0.8f)),
                             Flat("Cube", NuColor(0.9f, 0.1f, 0.1f)));
    const Picture first = Frame("GlobalBlurStart", nullptr);
    OXMaterial* tint = Flat("Tint", NuColor(0.1f, 0.8f, 0.2f));
    OXBehavior* blur = Block(GlobalBlurGuid);
    FeedDefaults(blur);
    FeedObject(blur, 0, tint);
    constexpr unsigned Seed = 2024;
    constexpr int Frames = 12;
    NuSrand(Seed);
    std::ostringstream alphas;
    for (int frame = 0; frame < Frames; ++frame)
        alphas << ((NuRand() & 0x3FF) * 0.0002f + 0.01f) << ' ';
    NuSrand(Seed);
    cube->SetPosition(2.0f, 0.5f, 0.0f);
    RunWith(blur, { 0 });
    Picture last;
    for (int frame = 0; frame < Frames; ++frame) {
        screen->Render();
        last = ReadBack(screen);
    }
    Write("GlobalBlurTrail", last);

    const std::vector<double> model = Numpy(
        "GlobalBlurModel",
        "values = sys.stdin.read().split()\n"
        "frames = int(values[0])\n"
        "alpha = np.floor(np.array(values[1:1 + frames], dtype=np.float32) * 255) / 255\n"
        "tint = np.floor(np.array([0.1, 0.8, 0.2], dtype=np.float32) * 255)\n"
        "p = np.array(values[1 + frames:], dtype=np.float64)\n"
        "for a in alpha:\n"
        "    p = np.round(a * np.tile(tint, p.size // 3) + (1 - a) * p)\n"
        "print(' '.join(str(int(v)) for v in p))\n",
        std::to_string(Frames) + " " + alphas.str() + PixelText(first));
    if (model.empty())
        GTEST_SKIP() << "numpy cannot run here";
    ASSERT_EQ(model.size(), first.Rgb.size());
    int trail = 0;
    int off = 0;
    for (int y = 0; y < first.Height; ++y)
        for (int x = 0; x < first.Width; ++x) {
            const unsigned char* was = first.At(x, y);
            const unsigned char* now = last.At(x, y);
            // Where the cube stood and no longer stands.
            if (!(was[0] > 150 && was[1] < 80) || (now[0] > 200 && now[1] < 40))
                continue;
            ++trail;
            const size_t at = 3 * (static_cast<size_t>(y) * first.Width + x);
            for (int channel = 0; channel < 3; ++channel)
                off += std::abs(static_cast<int>(now[channel]) - static_cast<int>(model[at + channel])) > 3 ? 1 : 0;
        }
    EXPECT_GT(trail, 100);
    EXPECT_EQ(off, 0) << "of " << trail << " trail pixels";
    EXPECT_GT(last.At(first.Width / 2, 2)[1], first.At(first.Width / 2, 2)[1]) << "the blur greens the background";

    RunWith(blur, { 1 });
    const Picture cleared = Frame("GlobalBlurOff", nullptr);
    EXPECT_EQ(cleared.Rgb, Frame("GlobalBlurOffAgain", nullptr).Rgb) << "cleared each frame again";
}

// A 2 × 2 texture of four colours point-sampled over the view: with source
// One and destination Zero each quarter is T × F + A; with the default
// blends and no texture the view is (F + A)·Fa + P·(1 − Fa) over the
// scene P. Both against numpy within rounding.
TEST_F(EffectsRenderTest, TheFilterIsTheTextureTimesTheFilterPlusTheAdditionalColour)
{
    Shown("Cube", NuVector(0.0f, 0.5f, 0.0f), Box("Cube", NuVector(1.5f, 1.5f, 1.5f)),
          Flat("Cube", NuColor(0.9f, 0.6f, 0.1f)));
    const Picture scene = Frame("PlanarFilterNone", nullptr);
    OXTexture* texture = AsTexture(context->CreateObject(OXCID_TEXTURE, "Quarters"));
    ASSERT_TRUE(texture->Create(2, 2, 32));
    const uint32_t texels[4] = { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu };
    uint8_t* pixels = texture->LockSurfacePtr(0);
    ASSERT_NE(pixels, nullptr);
    std::memcpy(pixels, texels, sizeof(texels));
    texture->ReleaseSurfacePtr(0);

    OXBehavior* filter = Block(PlanarFilterGuid);
    FeedDefaults(filter);
    const NuColor tint(0.5f, 0.75f, 0.25f, 0.5f);
    const NuColor added(0.25f, 0.0f, 0.125f, 0.0f);
    Feed(filter, 0, tint);
    Feed(filter, 1, added);
    FeedObject(filter, 2, texture);
    Feed(filter, 3, 2);
    Feed(filter, 4, 1);
    Feed(filter, 5, 1);
    Feed(filter, 6, 1);
    const Picture quarters = Frame("PlanarFilterTexture", filter);
    const std::string colours = "0.5 0.75 0.25 0.5 0.25 0 0.125 ";
    const std::vector<double> model = Numpy(
        "PlanarFilterModel",
        "v = sys.stdin.read().split()\n"
        "F = np.floor(np.array(v[0:4], dtype=np.float32) * 255) / 255\n"
        "A = np.floor(np.array(v[4:7], dtype=np.float32) * 255) / 255\n"
        "w, h = int(v[7]), int(v[8])\n"
        "P = np.array(v[9:], dtype=np.float64).reshape(h, w, 3) / 255\n"
        "T = np.zeros((h, w, 3))\n"
        "T[:h // 2, :w // 2] = [1, 0, 0]; T[:h // 2, w // 2:] = [0, 1, 0]\n"
        "T[h // 2:, :w // 2] = [0, 0, 1]; T[h // 2:, w // 2:] = [1, 1, 1]\n"
        "textured = np.clip(T * F[:3] + A, 0, 1)\n"
        "plain = np.clip(F[:3] + A, 0, 1) * F[3] + P * (1 - F[3])\n"
        "print(' '.join(str(int(x)) for x in np.round(np.concatenate([textured.ravel(), plain.ravel()]) * 255)))\n",
        colours + std::to_string(scene.Width) + " " + std::to_string(scene.Height) + " " + PixelText(scene));
    if (model.empty())
        GTEST_SKIP() << "numpy cannot run here";
    ASSERT_EQ(model.size(), 2 * scene.Rgb.size());

    RunWith(filter, { 1 });
    FeedObject(filter, 2, nullptr);
    Feed(filter, 3, 5);
    Feed(filter, 4, 6);
    const Picture plain = Frame("PlanarFilterDefaultBlend", filter);
    const auto differing = [&](const Picture& picture, size_t offset, bool skipSeams) {
        int count = 0;
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                // The texels meet along the middle lines, where sampling may
                // fall on either side.
                if (skipSeams && (std::abs(2 * x - picture.Width) <= 2 || std::abs(2 * y - picture.Height) <= 2))
                    continue;
                const size_t at = 3 * (static_cast<size_t>(y) * picture.Width + x);
                for (int channel = 0; channel < 3; ++channel)
                    count += std::abs(picture.Rgb[at + channel] - model[offset + at + channel]) > 2 ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ(differing(quarters, 0, true), 0);
    EXPECT_EQ(differing(plain, scene.Rgb.size(), false), 0);
}

// A cube still over its whole history is drawn once; moved every frame it
// is drawn once for each of its ten matrices, fading both ways, and its
// material has its own blends, blending, depth writing and alpha again
// after each frame.
TEST_F(EffectsRenderTest, TheMotionBlurDrawsACopyPerMatrixAndPutsTheMaterialBack)
{
    OXMaterial* skin = Flat("Smeared", NuColor(0.9f, 0.8f, 0.1f));
    OX3dEntity* cube = Shown("Smeared", NuVector(-3.0f, 0.5f, 0.0f), Box("Smeared", NuVector(0.5f, 0.5f, 0.5f)), skin);
    OXBehavior* blur = BlockOn(MotionBlurGuid, cube);
    FeedDefaults(blur);
    const auto triangles = [&] {
        OXRenderStats stats;
        screen->GetStats(&stats);
        return stats.NbTrianglesDrawn;
    };
    for (int frame = 0; frame < 10; ++frame) {
        RunWith(blur, frame == 0 ? std::initializer_list<int>{ 0 } : std::initializer_list<int>{});
        screen->Render();
    }
    EXPECT_EQ(triangles(), 12) << "still: drawn once";
    const int source = skin->GetSourceBlend();
    const int destination = skin->GetDestBlend();
    const int blending = skin->AlphaBlendEnabled();
    const int depthWriting = skin->ZWriteEnabled();
    Picture smeared;
    for (int frame = 0; frame < 10; ++frame) {
        cube->SetPosition(-3.0f + 0.6f * static_cast<float>(frame), 0.5f, 0.0f);
        RunWith(blur, {});
        screen->Render();
        EXPECT_EQ(skin->GetSourceBlend(), source);
        EXPECT_EQ(skin->GetDestBlend(), destination);
        EXPECT_EQ(skin->AlphaBlendEnabled(), blending);
        EXPECT_EQ(skin->ZWriteEnabled(), depthWriting);
        EXPECT_FLOAT_EQ(skin->GetDiffuse().a, 1.0f);
    }
    EXPECT_EQ(triangles(), 120) << "moving: one copy a matrix";
    smeared = ReadBack(screen);
    Write("MotionBlur", smeared);
    RunWith(blur, { 1 });
    screen->Render();
    EXPECT_EQ(triangles(), 12) << "off: drawn once again";
}

} // namespace


// Textures, cube maps, sprites, sprite text and screen dumps of the render
// engine drawn through this rasterizer headless, read back and compared
// with their images and with a CPU reference of the cube-map lookup.
#if OX_WITH_RENDER_ENGINE
#include "DX9EngineFixture.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameter.h"
#include "OXRasterizerContext.h"
#include "OXRenderDriverDesc.h"
#include "OXSprite.h"
#include "OXSpriteText.h"
#include "OXTexture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Background = 0xFF000000;
constexpr int CubeEffect = 1;      // texture coordinates generated
constexpr int CubeReflection = 31; // of the camera-space reflection vector
constexpr int DecalBlend = 1;
// Indexed by texture slot when the cube is filled and by the result of ReferenceFace when it is
// checked, so the order is that of the cube faces: +X, -X, +Y, -Y, +Z, -Z.
constexpr uint32_t FaceColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

// Blocks of 4 by 4 pixels, each one corner of the colour cube: every
// texture format holds these exactly, the block-compressed ones too.
uint32_t CornerBlocks(int x, int y)
{
    // The bits of corner switch red, green and blue. Pixel (9, 5) is in block (2, 1): 2 * 3 + 1 *
    // 5 = 11, modulo 8 is 3, so red and green are on and the pixel is 0xFFFFFF00. As 3 and 5 are
    // odd, eight blocks in a row or column pass through all eight corners.
    const int corner = ((x / 4) * 3 + (y / 4) * 5) % 8;
    return 0xFF000000u | (corner & 1 ? 0xFF0000u : 0u) | (corner & 2 ? 0xFF00u : 0u) | (corner & 4 ? 0xFFu : 0u);
}

// Gives each pixel a colour that depends on its place, so a shifted, flipped or scaled sprite does
// not compare equal. Pixel (60, 20) has red 300 & 0xFF = 0x2C, green 180 = 0xB4 and blue (60 ^ 20)
// * 3 = 120 = 0x78, thus 0xFF2CB478.
uint32_t Pattern(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(x * 5 & 0xFF) << 16 | static_cast<uint32_t>(y * 9 & 0xFF) << 8 |
           static_cast<uint32_t>((x ^ y) * 3 & 0xFF);
}

uint32_t Checker(int x, int y)
{
    return ((x / 8) + (y / 8)) % 2 ? 0xFFE8C040u : 0xFF20408Cu;
}

// Fills a 32-bit sprite image from a function of the pixel's place. PictureOf takes the same
// functions, so image and expectation come from one source. The assertion returns from Paint and
// not from the test that called it, and it needs the void return type.
void Paint(OXSprite* sprite, int width, int height, uint32_t (*pixel)(int, int))
{
    ASSERT_EQ(sprite->CreateImage(width, height, 32), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sprite->SetPixel(x, y, pixel(x, y));
}

// What a sprite shows over the background: its own pixels, where their
// alpha is not 0 when it is colour-keyed.
D3D9Picture SpriteOver(OXSprite* sprite, uint32_t background)
{
    D3D9Picture picture;
    picture.Width = sprite->GetWidth();
    picture.Height = sprite->GetHeight();
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            const uint32_t pixel = sprite->GetPixel(x, y);
            // The condition is the whole "or": pixels of a sprite without a colour key are taken
            // as they are, and for a keyed one 0x00123456 becomes the background while 0x01123456
            // becomes 0xFF123456. There is no blending, and the alpha of a shown pixel is set to
            // 0xFF so that it compares with an opaque frame.
            picture.Pixels.push_back(!sprite->IsTransparent() || pixel >> 24 ? pixel | 0xFF000000u : background);
        }
    return picture;
}

// Pixels within a few levels of the colour.
long CountNear(const D3D9Picture& picture, uint32_t color)
{
    // The shifts 0, 8 and 16 cover blue, green and red and leave alpha out. One channel more than
    // 12 levels off rejects the pixel, so a pixel halfway between the checkerboard's two colours
    // counts for neither.
    return std::count_if(picture.Pixels.begin(), picture.Pixels.end(), [color](uint32_t pixel) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((color >> shift) & 0xFF)) > 12)
                return false;
        return true;
    });
}

// A BMP that the engine wrote, decoded by a reader of its own.
D3D9Picture ReadBitmapFile(const std::string& path)
{
    D3D9Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.Width, &picture.Height, &channels, 4);
    if (!pixels)
        return picture;
    for (int index = 0; index < picture.Width * picture.Height; ++index) {
        const unsigned char* rgba = pixels + 4 * index;
        // stb_image gives bytes in the order red, green, blue, alpha; the picture wants
        // 0xAARRGGBB. Bytes C0 20 10 become 0xFFC02010, and the alpha byte is replaced by 0xFF.
        picture.Pixels.push_back(0xFF000000u | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2]);
    }
    stbi_image_free(pixels);
    return picture;
}

struct Vec3 {
    double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalized(Vec3 a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

// A unit sphere of rings and segments with its exact normals, front faces
// outward.
void BuildSphere(OXMesh* mesh, OXMaterial* material)
{
    constexpr int Rings = 32;
    constexpr int Segments = 64;
    // One ring and one segment more than there are cells: the last segment repeats the positions
    // of the first at 360 degrees. That makes 33 * 65 = 2145 vertices, numbered ring by ring, so
    // the vertex below another is 65 further on.
    mesh->SetVertexCount((Rings + 1) * (Segments + 1));
    for (int ring = 0; ring <= Rings; ++ring)
        for (int segment = 0; segment <= Segments; ++segment) {
            const double theta = M_PI * ring / Rings;
            const double phi = 2.0 * M_PI * segment / Segments;
            const NuVector point(static_cast<float>(std::sin(theta) * std::cos(phi)), static_cast<float>(std::cos(theta)),
                                 static_cast<float>(std::sin(theta) * std::sin(phi)));
            const int vertex = ring * (Segments + 1) + segment;
            mesh->SetVertexPosition(vertex, &point);
            // On a unit sphere about the origin the position is its own normal.
            mesh->SetVertexNormal(vertex, &point);
        }
    std::vector<std::array<int, 3>> faces;
    for (int ring = 0; ring < Rings; ++ring)
        for (int segment = 0; segment < Segments; ++segment) {
            const int a = ring * (Segments + 1) + segment;
            const int b = a + 1;
            const int c = a + Segments + 1;
            const int d = c + 1;
            for (std::array<int, 3> face : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, c}}) {
                NuVector p[3];
                for (int corner = 0; corner < 3; ++corner)
                    mesh->GetVertexPosition(face[corner], &p[corner]);
                const Vec3 e1{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
                const Vec3 e2{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
                const Vec3 normal{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                const Vec3 centre{p[0].x + p[1].x + p[2].x, p[0].y + p[1].y + p[2].y, p[0].z + p[1].z + p[2].z};
                // In the first and last rings one triangle of each cell has two corners on a pole.
                // Its cross product is practically zero, so no winding could be read from it; 2 *
                // 64 such triangles go and 4096 - 128 = 3968 stay.
                if (Dot(normal, normal) < 1e-12)
                    continue; // the poles' empty triangles
                // The summed corners point outward from the sphere's centre, so a negative product
                // means the cross product points inward. Swapping two corners turns it round,
                // which gives the same winding relative to the viewer as the checkerboard quad
                // has.
                if (Dot(normal, centre) < 0)
                    std::swap(face[1], face[2]);
                faces.push_back(face);
            }
        }
    mesh->SetFaceCount(static_cast<int>(faces.size()));
    for (size_t face = 0; face < faces.size(); ++face)
        mesh->SetFaceVertexIndex(static_cast<int>(face), faces[face][0], faces[face][1], faces[face][2]);
    mesh->SetAllFacesMaterial(material);
}

// The cube face a pixel of the sphere shows: the reflection of the view
// ray about the exact normal, taken from camera space into the world by the
// camera's rotation, and looked up by its major axis. -1 off the sphere,
// near its outline or where two faces meet.
int ReferenceFace(int px, int py, int width, int height, const NuMatrix& view, const NuMatrix& projection, Vec3 centre)
{
    // Direct3D 9 samples at whole screen coordinates, so no half pixel is added: px 160 of 320
    // gives 0 and px 240 gives 0.5. y is turned round because rows count downward.
    const double ndcX = 2.0 * px / width - 1.0;
    const double ndcY = 1.0 - 2.0 * py / height;
    // Undoes the perspective projection for a point at depth 1, where w equals z. The eye is the
    // origin of camera space, so this direction is the whole view ray.
    const Vec3 ray = Normalized({(ndcX - projection.Data[2][0]) / projection.Data[0][0],
                                 (ndcY - projection.Data[2][1]) / projection.Data[1][1], 1.0});
    Vec3 c{};
    c.x = centre.x * view.Data[0][0] + centre.y * view.Data[1][0] + centre.z * view.Data[2][0] + view.Data[3][0];
    c.y = centre.x * view.Data[0][1] + centre.y * view.Data[1][1] + centre.z * view.Data[2][1] + view.Data[3][1];
    c.z = centre.x * view.Data[0][2] + centre.y * view.Data[1][2] + centre.z * view.Data[2][2] + view.Data[3][2];
    const double along = Dot(ray, c);
    // Solves the ray against a sphere of radius 1. With c = (0, 0, 12) and a ray straight ahead,
    // along is 12 and the discriminant 144 - 143 = 1; the smaller root 12 - 1 = 11, used below, is
    // the near side.
    const double discriminant = along * along - (Dot(c, c) - 1.0);
    if (discriminant <= 0)
        return -1;
    const Vec3 point = (along - std::sqrt(discriminant)) * ray;
    const Vec3 normal = Normalized(point - c);
    const Vec3 toEye = Normalized((-1.0) * point);
    const double facing = Dot(toEye, normal);
    // Facing is the cosine between the normal and the direction to the eye. Below 0.3, at about 73
    // degrees and more, the pixel is left out, since there the flat triangles and the exact sphere
    // need not agree.
    if (facing < 0.3)
        return -1;
    const Vec3 reflected = (2.0 * facing) * normal - toEye;
    // Camera space to the world: the transposed rotation of the view.
    const double r[3] = {Dot(reflected, {view.Data[0][0], view.Data[0][1], view.Data[0][2]}),
                         Dot(reflected, {view.Data[1][0], view.Data[1][1], view.Data[1][2]}),
                         Dot(reflected, {view.Data[2][0], view.Data[2][1], view.Data[2][2]})};
    int axis = 0;
    for (int candidate = 1; candidate < 3; ++candidate)
        if (std::abs(r[candidate]) > std::abs(r[axis]))
            axis = candidate;
    // Two components of nearly equal size mean a place near a cube edge, where interpolated
    // coordinates may fall on either side. With r = (0.7, 0.6, 0.38) the second is 0.86 of the
    // first, so the pixel is skipped.
    for (int other = 0; other < 3; ++other)
        if (other != axis && std::abs(r[other]) > 0.85 * std::abs(r[axis]))
            return -1;
    // r = (0.1, -0.9, 0.2) has axis 1 and a negative sign, so the result is 3, the -Y face.
    return 2 * axis + (r[axis] < 0 ? 1 : 0);
}

class OXDX9RasterizerEngineTexturesTest : public DX9EngineFixture
{
protected:
    template <class T>
    T* Create(OX_CLASSID classId, const char* name)
    {
        T* object = static_cast<T*>(m_Context->CreateObject(classId, name));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }
};

// One sprite is drawn once per colour format the driver lists, and its part of the frame is
// compared with the CPU image. The callback is added once and overwrites frame on each Render, so
// each pass reads its own picture.
TEST_F(OXDX9RasterizerEngineTexturesTest, EveryAdvertisedTextureFormatDrawsItsImage)
{
    OXRenderContext* renderContext = CreateRenderContext(64, 32);
    ASSERT_NE(renderContext, nullptr);
    const OXRenderDriverDesc* driver = m_Manager->GetRenderDriverDescription(0);
    ASSERT_NE(driver, nullptr);
    OXSprite* sprite = OXSprite::Cast(m_Context->CreateObject(OXSprite::ClassID, "Formats"));
    ASSERT_NE(sprite, nullptr);
    sprite->ModifyObjectFlags(OX_OBJECT_INTERFACEOBJ, 0);
    Paint(sprite, 48, 24, &CornerBlocks);
    sprite->SetPosition(Nu2DVector(8.0f, 4.0f));
    renderContext->AddObject(sprite);
    renderContext->GetBackgroundMaterial()->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    D3D9Picture frame;
    renderContext->AddPostSpriteRenderCallback(&ReadFrame, &frame);
    const D3D9Picture expected = PictureOf(48, 24, &CornerBlocks);
    std::vector<NU_PIXELFORMAT> drawn;
    for (const NuImageDescEx& format : driver->TextureFormats) {
        const NU_PIXELFORMAT pixelFormat = NuImageDesc2PixelFormat(format);
        if (pixelFormat == UNKNOWN_PF || (pixelFormat >= _16_V8U8 && pixelFormat <= _32_X8L8V8U8))
            continue; // bump maps hold slopes, not colours
        SCOPED_TRACE(NuPixelFormat2String(pixelFormat));
        sprite->SetDesiredVideoFormat(pixelFormat);
        ASSERT_EQ(renderContext->Render(), OX_OK);
        // Without this check a sprite kept in another format would still draw the right picture,
        // and the pass would prove nothing about this one.
        EXPECT_EQ(sprite->GetVideoPixelFormat(), pixelFormat) << "the sprite's tiles are of the format";
        const D3D9Picture part = Crop(frame, 8, 4, 48, 24);
        SavePicture(std::string("OXDX9RasterizerEngineTexturesTest_Format") + NuPixelFormat2String(pixelFormat), part);
        const PictureDifference difference = ComparePictures(part, expected);
        EXPECT_EQ(difference.Worst, 0) << difference.Text();
        EXPECT_EQ(frame.At(2, 2), Background);
        drawn.push_back(pixelFormat);
    }
    // The loop above passes for whatever list the driver gives, an empty one too. This names the
    // formats that must have been among those drawn.
    for (NU_PIXELFORMAT format : {_32_ARGB8888, _32_RGB888, _16_RGB565, _16_ARGB1555, _16_ARGB4444, _DXT1, _DXT5})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), format), drawn.end()) << NuPixelFormat2String(format);
}

// Builds a scene in memory, saves it, clears the context, loads the file and renders it once
// through the loaded level. The parts of that one frame are then checked by region: sprites,
// checkerboard, sphere. Objects from before ClearAll are fetched again from the context before
// they are used.
TEST_F(OXDX9RasterizerEngineTexturesTest, ACompositionOfTexturesSpritesAndACubeMapRenders)
{
    constexpr int FrameWidth = 320;
    constexpr int FrameHeight = 240;
    // Full colour, so that what is drawn is the image itself.
    m_Manager->SetRenderOptions("TextureVideoFormat", _32_ARGB8888);
    m_Manager->SetRenderOptions("SpriteVideoFormat", _32_ARGB8888);
    OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
    ASSERT_NE(level, nullptr);
    OXCamera* camera = Make<OXCamera>(OXCID_CAMERA, "Eye");
    camera->SetPosition(0.0f, 0.0f, -12.0f);
    const NuVector origin(0.0f, 0.0f, 0.0f);
    camera->LookAt(&origin);
    OXLight* light = Make<OXLight>(OXCID_LIGHT, "Sun");
    light->SetPosition(-3.0f, 4.0f, -6.0f);
    light->LookAt(&origin);

    // A quad with a checkerboard.
    auto* checker = Create<OXTexture>(OXCID_TEXTURE, "Checker");
    ASSERT_EQ(checker->Create(64, 64, 32), 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker->SetPixel(x, y, Checker(x, y));
    checker->SetSaveOptions(OX_TEXTURE_SAVE_PIXELS);
    auto* paint = Create<OXMaterial>(OXCID_MATERIAL, "Paint");
    paint->SetTexture0(checker);
    paint->SetTextureBlendMode(DecalBlend);
    OXMesh* quad = Make<OXMesh>(OXCID_MESH, "Quad");
    quad->SetVertexCount(4);
    const NuVector corners[] = {{-2.8f, -1.0f, 0}, {-0.8f, -1.0f, 0}, {-0.8f, 1.0f, 0}, {-2.8f, 1.0f, 0}};
    // v runs downward, so the lower left corner gets (0, 1) and the image's first row lies along
    // the top of the quad.
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const NuVector towardCamera(0, 0, -1);
    for (int vertex = 0; vertex < 4; ++vertex) {
        quad->SetVertexPosition(vertex, &corners[vertex]);
        quad->SetVertexNormal(vertex, &towardCamera);
        quad->SetVertexTextureCoordinates(vertex, uvs[vertex][0], uvs[vertex][1]);
    }
    quad->SetFaceCount(2);
    quad->SetFaceVertexIndex(0, 0, 3, 2);
    quad->SetFaceVertexIndex(1, 0, 2, 1);
    quad->SetAllFacesMaterial(paint);
    OX3dObject* panel = Make<OX3dObject>(OXCID_3DOBJECT, "Panel");
    panel->SetCurrentMesh(quad);

    // A sphere reflecting a cube of six colours.
    auto* cube = Create<OXTexture>(OXCID_TEXTURE, "Cube");
    cube->SetSlotCount(6);
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(cube->Create(32, 32, 32, face), 1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                cube->SetPixel(x, y, FaceColors[face], face);
    }
    cube->SetCubeMap(1);
    cube->SetSaveOptions(OX_TEXTURE_SAVE_PIXELS);
    auto* chrome = Create<OXMaterial>(OXCID_MATERIAL, "Chrome");
    chrome->SetTexture0(cube);
    chrome->SetTextureBlendMode(DecalBlend);
    chrome->SetEffect(CubeEffect);
    ASSERT_NE(chrome->GetEffectParameter(), nullptr);
    const int reflection = CubeReflection;
    chrome->GetEffectParameter()->SetValue(&reflection);
    OXMesh* sphere = Make<OXMesh>(OXCID_MESH, "Sphere");
    BuildSphere(sphere, chrome);
    OX3dObject* ball = Make<OX3dObject>(OXCID_3DOBJECT, "Ball");
    ball->SetCurrentMesh(sphere);
    // The 1.3 is the sphere centre that ReferenceFace is given further down; the two must change
    // together. With radius 1 the ball spans x from 0.3 to 2.3, clear of the quad that ends at
    // -0.8.
    ball->SetPosition(1.3f, 0.0f, 0.0f);

    // A sprite and a line of sprite text.
    OXSprite* sprite = OXSprite::Cast(m_Context->CreateObject(OXSprite::ClassID, "Badge"));
    ASSERT_NE(sprite, nullptr);
    Paint(sprite, 75, 30, &Pattern);
    sprite->SetSaveOptions(OX_TEXTURE_SAVE_PIXELS);
    sprite->SetPosition(Nu2DVector(6.0f, 5.0f));
    OXSpriteText* title = OXSpriteText::Cast(m_Context->CreateObject(OXSpriteText::ClassID, "Title"));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->CreateImage(120, 24, 32), 1);
    title->SetText("Tiltway");
    title->SetTextColor(0xFFFFFFFFu);
    title->SetPosition(Nu2DVector(190.0f, 208.0f));

    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{level, camera, light, checker, paint, quad, panel, cube, chrome,
                                                           sphere, ball, sprite, title}) {
        saved.InsertRear(object);
        if (object != level)
            level->AddObject(object);
    }
    const std::string path = (m_Folder / "scene.olc").string();
    ASSERT_EQ(m_Context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
    // Loaded as the player loads a game: into a render context that exists.
    OXRenderContext* renderContext = CreateRenderContext(FrameWidth, FrameHeight);
    ASSERT_NE(renderContext, nullptr);
    m_Context->ClearAll();
    OXObjectArray loaded;
    ASSERT_EQ(m_Context->Load(path.c_str(), &loaded), OX_OK);

    renderContext->GetBackgroundMaterial()->SetDiffuse(NuColor(0.0f, 0.0f, 0.0f, 1.0f));
    level = m_Context->GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    level->AddRenderContext(renderContext, 1);
    renderContext->AttachViewpointToCamera(
        OXCamera::Cast(m_Context->GetObjectByNameAndClass("Eye", OXCID_CAMERA)));
    ASSERT_EQ(level->LaunchScene(nullptr), OX_OK);
    D3D9Picture frame;
    renderContext->AddPostSpriteRenderCallback(&ReadFrame, &frame);
    ASSERT_EQ(renderContext->Render(), OX_OK);
    SavePicture("OXDX9RasterizerEngineTexturesTest_Composition", frame);
    ASSERT_EQ(frame.Width, FrameWidth);

    // The sprites, exactly as their images hold them (the file keeps the
    // badge's pixels compressed).
    sprite = OXSprite::Cast(m_Context->GetObjectByNameAndClass("Badge", OXSprite::ClassID));
    ASSERT_NE(sprite, nullptr);
    const D3D9Picture badge = Crop(frame, 6, 5, 75, 30);
    const D3D9Picture image = SpriteOver(sprite, Background);
    EXPECT_EQ(ComparePictures(badge, image).Worst, 0) << ComparePictures(badge, image).Text();
    // The comparison above holds the frame against the loaded sprite, which would pass for a
    // wrongly loaded one too. This ties the loaded image back to Pattern, with 48 levels for what
    // compression changed.
    EXPECT_LE(ComparePictures(image, PictureOf(75, 30, &Pattern)).Worst, 48) << "and that is the badge";
    title = OXSpriteText::Cast(m_Context->GetObjectByNameAndClass("Title", OXSpriteText::ClassID));
    ASSERT_NE(title, nullptr);
    const D3D9Picture text = Crop(frame, 190, 208, 120, 24);
    const D3D9Picture keyed = SpriteOver(title, Background);
    SavePicture("OXDX9RasterizerEngineTexturesTest_Title", text);
    EXPECT_EQ(ComparePictures(text, keyed).Worst, 0) << ComparePictures(text, keyed).Text();
    // Two empty pictures would compare equal, so more than 20 pixels must have a bright blue
    // channel, which white letters have and the black background does not.
    EXPECT_GT(std::count_if(keyed.Pixels.begin(), keyed.Pixels.end(), [](uint32_t pixel) { return (pixel & 0xFF) > 0xC0; }),
              20)
        << "the text shows";

    // The checkerboard's two colours fill the quad.
    const D3D9Picture board = Crop(frame, 50, 80, 40, 40);
    EXPECT_GT(CountNear(board, 0xFF20408Cu), 300);
    EXPECT_GT(CountNear(board, 0xFFE8C040u), 300);

    // The sphere against the reflection worked out on the CPU.
    const OXRasterizerContext* rasterizer = renderContext->GetRasterizerContext();
    int compared = 0;
    int wrong = 0;
    D3D9Picture reference = frame;
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            const int face = ReferenceFace(x, y, FrameWidth, FrameHeight, rasterizer->m_ViewMatrix,
                                           rasterizer->m_ProjectionMatrix, {1.3, 0.0, 0.0});
            if (face < 0)
                continue;
            reference.Pixels[static_cast<size_t>(y) * FrameWidth + x] = FaceColors[face];
            ++compared;
            if (frame.At(x, y) != FaceColors[face])
                ++wrong;
        }
    SavePicture("OXDX9RasterizerEngineTexturesTest_CompositionReference", reference);
    // Keeps the ratio below meaningful: were nearly all pixels left out, few or no wrong ones
    // could be found. With 5000 compared, up to 50 may be wrong.
    EXPECT_GT(compared, 4000);
    EXPECT_LE(wrong, compared / 100) << "the reflection is interpolated between the vertices";
}

// Draws the same quad with a 16-bit depth buffer without stencil and with a 24-bit one with 8
// stencil bits, and reads the buffers back through files. Each pass makes and destroys its own
// context. The last argument of DumpToFile selects the buffer: 1 for colour, 2 for depth, 4 for
// stencil.
TEST_F(OXDX9RasterizerEngineTexturesTest, ScreenDumpsReadTheColourDepthAndStencilBuffers)
{
    struct DumpCase {
        int DepthBits, StencilBits;
    };
    for (const DumpCase& test : {DumpCase{16, 0}, DumpCase{24, 8}}) {
        SCOPED_TRACE(test.DepthBits);
        OXRenderContext* renderContext = CreateRenderContext(64, 48, test.DepthBits, test.StencilBits);
        ASSERT_NE(renderContext, nullptr);
        renderContext->GetBackgroundMaterial()->SetDiffuse(NuColor(0.25f, 0.5f, 0.75f, 1.0f));
        ASSERT_EQ(renderContext->Clear(), OX_OK);
        // A quad at depth 0.5 that writes 7 into the stencil buffer.
        renderContext->SetState(NU_RS_STENCILENABLE, 1);
        renderContext->SetState(NU_RS_STENCILFUNC, D3DCMP_ALWAYS);
        renderContext->SetState(NU_RS_STENCILREF, 7);
        renderContext->SetState(NU_RS_STENCILPASS, D3DSTENCILOP_REPLACE);
        renderContext->SetState(NU_RS_CULLMODE, 1);
        // Four floats per vertex and no OX_DP_TRANSFORM in the flags: these are screen positions
        // in pixels with depth and w, so no matrix is applied. The quad covers x 16 to 47 and y 8
        // to 39, with (30, 20) inside and (2, 2) outside.
        const float positions[6][4] = {{16, 8, 0.5f, 1}, {48, 8, 0.5f, 1}, {48, 40, 0.5f, 1},
                                       {16, 8, 0.5f, 1}, {48, 40, 0.5f, 1}, {16, 40, 0.5f, 1}};
        const uint32_t colors[6] = {0xFFC02010, 0xFFC02010, 0xFFC02010, 0xFFC02010, 0xFFC02010, 0xFFC02010};
        OXDrawPrimitiveData data;
        data.VertexCount = 6;
        data.Flags = OX_DP_COLOR;
        data.PositionPtr = const_cast<float(*)[4]>(positions);
        data.PositionStride = 16;
        data.ColorPtr = const_cast<uint32_t*>(colors);
        data.ColorStride = 4;
        renderContext->SetTexture(nullptr);
        ASSERT_EQ(renderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &data), 1);
        renderContext->GetRasterizerContext()->EndScene();
        const D3D9Picture backBuffer = ReadBackBufferOf(DeviceOf(renderContext));
        const std::string name = "OXDX9RasterizerEngineTexturesTest_Dump" + std::to_string(test.DepthBits);
        SavePicture(name + "BackBuffer", backBuffer);

        const std::string color = (m_Folder / "color.bmp").string();
        ASSERT_EQ(renderContext->DumpToFile(color.c_str(), nullptr, 1), 0);
        const D3D9Picture colorDump = ReadBitmapFile(color);
        SavePicture(name + "Color", colorDump);
        EXPECT_EQ(ComparePictures(colorDump, backBuffer).Worst, 0) << ComparePictures(colorDump, backBuffer).Text();
        EXPECT_EQ(colorDump.At(30, 20), 0xFFC02010u);
        // Left, top, right and bottom: 40 - 8 = 32 wide and 28 - 4 = 24 high, matching the crop at
        // (8, 4). The dump overwrites the same file, which does no harm because colorDump was read
        // before.
        NuRect corner(8.0f, 4.0f, 40.0f, 28.0f);
        ASSERT_EQ(renderContext->DumpToFile(color.c_str(), &corner, 1), 0);
        EXPECT_EQ(ComparePictures(ReadBitmapFile(color), Crop(backBuffer, 8, 4, 32, 24)).Worst, 0);

        const std::string depth = (m_Folder / "depth.bmp").string();
        ASSERT_EQ(renderContext->DumpToFile(depth.c_str(), nullptr, 2), 0);
        const D3D9Picture depthDump = ReadBitmapFile(depth);
        SavePicture(name + "Depth", depthDump);
        ASSERT_EQ(depthDump.Width, 64);
        const std::string stencil = (m_Folder / "stencil.bmp").string();
        if (test.StencilBits == 0) {
            // Depth 0.5 comes out as 0x7F, 127 of 255, and the cleared 1.0 as 0xFF. These greys
            // are asserted for the 16-bit buffer; in the pass with stencil bits the depth picture
            // is checked for its width.
            EXPECT_EQ(depthDump.At(30, 20), 0xFF7F7F7Fu) << "half the depth range, in grey";
            EXPECT_EQ(depthDump.At(2, 2), 0xFFFFFFFFu) << "the cleared depth";
            EXPECT_EQ(renderContext->DumpToFile(stencil.c_str(), nullptr, 4), -1) << "no stencil buffer";
        } else {
            ASSERT_EQ(renderContext->DumpToFile(stencil.c_str(), nullptr, 4), 0);
            const D3D9Picture stencilDump = ReadBitmapFile(stencil);
            SavePicture(name + "Stencil", stencilDump);
            EXPECT_EQ(stencilDump.At(30, 20) & 0xFF, 7u) << "the stencil value in the low byte";
            EXPECT_EQ(stencilDump.At(2, 2) & 0xFF, 0u);
        }
        EXPECT_EQ(m_Manager->DestroyRenderContext(renderContext), OX_OK);
    }
}

} // namespace
#endif

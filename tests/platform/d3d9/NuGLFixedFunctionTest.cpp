// The fixed-function programs against OpenGL's own fixed function, drawn
// in a second (compatibility) context with the same matrices, per pixel.
#include "D3D9TestSupport.h"
#include "GLReference.h"

// Has to come before GL/glext.h is included: that header declares prototypes for later entry
// points such as glProvokingVertex only when this macro is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Width and height in pixels of both the Direct3D device and the OpenGL reference. They have to be
// equal because the pictures are compared pixel by pixel.
constexpr int Size = 48;

// The members follow the order that D3DFVF_XYZ | D3DFVF_NORMAL prescribes, six floats or 24 bytes
// without padding. DrawWithDevice copies the array as raw bytes and uses sizeof(LitVertex) as the
// stride, so a new member needs a matching vertex format.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};

// A bumped square facing the camera, as a triangle list, in world space.
std::vector<LitVertex> BumpedSquare(float z)
{
    std::vector<LitVertex> vertices;
    // 8 by 8 cells with two triangles each give 128 triangles, or 384 vertices, since corners are
    // repeated and not indexed.
    const int cells = 8;
    auto vertex = [z](int i, int j) {
        // Maps grid index 0 to -1, 4 to 0 and 8 to 1, so neighbouring cells compute identical
        // coordinates for a shared corner and leave no gaps.
        const float x = -1.0f + 2.0f * static_cast<float>(i) / cells;
        const float y = -1.0f + 2.0f * static_cast<float>(j) / cells;
        const float nx = 0.6f * x;
        const float ny = 0.6f * y;
        // The normal leans outwards with x and y and is not of unit length: at a corner it is
        // (0.6, 0.6, -1), about 1.31 long. Lit tests therefore turn on normalization on both
        // sides. The -1 points back at a camera looking along +z.
        return LitVertex{x, y, z, nx, ny, -1.0f};
    };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Both triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1) and wind
            // the same way. The order within each matters to the lit flat-shading test, where the
            // first corner listed gives the triangle its colour.
            for (const auto& [a, b] : {std::pair{i, j + 1}, std::pair{i + 1, j + 1}, std::pair{i, j}})
                vertices.push_back(vertex(a, b));
            for (const auto& [a, b] : {std::pair{i + 1, j + 1}, std::pair{i + 1, j}, std::pair{i, j}})
                vertices.push_back(vertex(a, b));
        }
    return vertices;
}

// Draws the list through a temporary vertex buffer, using whatever transforms, lights and render
// states the caller has already set. It returns void because ASSERT_EQ needs that; a failed
// assertion leaves this helper only, not the calling test.
void DrawWithDevice(D3D9TestDevice& device, const std::vector<LitVertex>& vertices)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(LitVertex));
    ASSERT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &buffer,
                                         nullptr),
              D3D_OK);
    void* data = nullptr;
    // An offset and size of zero lock the whole buffer.
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->SetStreamSource(0, buffer, 0, sizeof(LitVertex));
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size() / 3)), D3D_OK);
    device->EndScene();
    // The stream is unbound before the release so that the device no longer refers to the buffer,
    // and the next draw starts without a leftover source.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Sends the same vertices in immediate mode under the current OpenGL state. glVertex3f emits a
// vertex with the normal current at that moment, so the normal has to be set first.
void DrawWithReference(const std::vector<LitVertex>& vertices)
{
    glBegin(GL_TRIANGLES);
    for (const LitVertex& vertex : vertices) {
        glNormal3f(vertex.nx, vertex.ny, vertex.nz);
        glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
}

// Brings the device to a common start: opaque black, farthest depth, and an identity world matrix,
// so that the vertices' coordinates are world coordinates. Culling is off because Direct3D would
// otherwise drop triangles by their winding. Lighting and shading states are left to each test.
void PrepareDevice(D3D9TestDevice& device, const D3DMATRIX& view, const D3DMATRIX& projection)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const D3DMATRIX world = IdentityMatrix();
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// Hands both pictures to SavePicture before checking, so that a failing comparison does not skip
// it. The tolerance is inclusive, and EXPECT_LE lets the test go on to its next case after a
// mismatch.
void ExpectAlike(const char* name, const D3D9Picture& layer, const D3D9Picture& reference, int tolerance)
{
    SavePicture(std::string(name) + "-layer", layer);
    SavePicture(std::string(name) + "-opengl", reference);
    const PictureDifference difference = ComparePictures(layer, reference);
    EXPECT_LE(difference.Worst, tolerance) << name << ": " << difference.Text();
}

} // namespace

// Sets up one scene twice, translating each Direct3D light, material and render state into its
// OpenGL counterpart. Most of the care goes into the places where the two APIs have different
// conventions or defaults.
TEST(NuGLFixedFunction, DirectionalAndPointLightsWithSpecularMatchOpenGL)
{
    D3D9TestDevice device(Size, Size);
    ASSERT_EQ(device.CreationResult(), D3D_OK);
    GLReference reference(Size, Size);
    const D3DMATRIX view = TranslationMatrix(0.0f, 0.0f, 3.0f);
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 10.0f);
    const std::vector<LitVertex> square = BumpedSquare(0.0f);

    PrepareDevice(device, view, projection);
    D3DLIGHT9 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Diffuse = Color(0.6f, 0.5f, 0.4f);
    directional.Specular = Color(0.5f, 0.5f, 0.5f);
    directional.Ambient = Color(0.1f, 0.1f, 0.1f);
    // Direct3D takes the direction in which the light travels; the OpenGL half needs the opposite
    // vector.
    directional.Direction = D3DVECTOR{0.3f, -0.4f, 1.0f};
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = Color(0.2f, 0.4f, 0.7f);
    point.Specular = Color(0.3f, 0.3f, 0.6f);
    point.Position = D3DVECTOR{-0.5f, 0.6f, -1.5f};
    // OpenGL's lights have no range cut-off, so this lies far beyond the square. Its farthest
    // corner is only about 2.7 units from the light.
    point.Range = 100.0f;
    // The light is divided by a0 + a1*d + a2*d*d. At distance 2 that is 0.5 + 0.4 + 0.2 = 1.1,
    // leaving about 0.91 of its strength.
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.2f;
    point.Attenuation2 = 0.05f;
    D3DMATERIAL9 material{};
    material.Diffuse = Color(0.9f, 0.8f, 0.7f);
    material.Ambient = Color(0.5f, 0.5f, 0.5f);
    material.Specular = Color(0.8f, 0.8f, 0.8f);
    material.Emissive = Color(0.05f, 0.0f, 0.1f);
    material.Power = 12.0f;
    device->SetLight(0, &directional);
    device->SetLight(1, &point);
    device->LightEnable(0, TRUE);
    device->LightEnable(1, TRUE);
    device->SetMaterial(&material);
    // Each channel is 0x20, or 32 of 255, which the OpenGL half repeats as 32 / 255.0f in its
    // light model.
    device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    // Off by default in Direct3D; without it the specular colours of lights and material would not
    // reach the picture.
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    DrawWithDevice(device, square);
    const D3D9Picture layer = device.ReadBackBuffer();

    reference.Begin(projection);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    // OpenGL assumes an infinitely distant viewer by default, while Direct3D computes specular
    // highlights from the real eye position by default. Without this line the highlights would
    // differ.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // Keeps specular as a second colour that is interpolated on its own and added per pixel, as
    // Direct3D does. With a single colour, a sum above 1 would be clamped at the vertex, before
    // interpolation.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const float ambient[4] = {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Direct3D's row vectors with row-major storage and OpenGL's column vectors with column-major
    // storage put the same numbers in the same places, so the matrix needs no transposing. It must
    // be loaded before the lights, because GL_POSITION is transformed by the model-view matrix
    // current at the call.
    glLoadMatrixf(&view.m[0][0]);
    // The negated Direct3D direction, pointing towards the light. The final 0 marks the light as
    // directional, so the view's translation does not affect it.
    const float toLight[4] = {-0.3f, 0.4f, -1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, toLight);
    // The colour structure holds r, g, b and a as consecutive floats, so the address of r serves
    // as the four-element array OpenGL expects.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &directional.Diffuse.r);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &directional.Specular.r);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &directional.Ambient.r);
    // A w of 1 makes this a positional light. It is given in world space and the loaded view
    // carries it to eye space, moving z from -1.5 to 1.5.
    const float position[4] = {point.Position.x, point.Position.y, point.Position.z, 1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, &point.Diffuse.r);
    glLightfv(GL_LIGHT1, GL_SPECULAR, &point.Specular.r);
    const float black[4] = {0, 0, 0, 1};
    // Matches the Direct3D point light, whose Ambient stays zero from its value initialization.
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, point.Attenuation0);
    glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, point.Attenuation1);
    glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, point.Attenuation2);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.Specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.Emissive.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.Power);
    DrawWithReference(square);
    ExpectAlike("DirectionalAndPointLights", layer, reference.Read(), 3);
}

// Runs each fog formula over squares of constant depth. Vertex fog is interpolated between
// vertices while OpenGL may evaluate fog per fragment; with one depth per square both give the
// same factor.
TEST(NuGLFixedFunction, VertexFogModesMatchOpenGL)
{
    struct Case {
        D3DFOGMODE Mode;
        GLint GLMode;
    };
    const Case cases[] = {{D3DFOG_LINEAR, GL_LINEAR}, {D3DFOG_EXP, GL_EXP}, {D3DFOG_EXP2, GL_EXP2}};
    const D3DMATRIX view = IdentityMatrix();
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 20.0f);
    for (const Case& test : cases) {
        D3D9TestDevice device(Size, Size);
        GLReference reference(Size, Size);
        // Three squares at their own depths, each at one distance throughout.
        std::vector<LitVertex> squares;
        // Scaling by depth cancels the perspective, so each square has the same height on screen,
        // and the shift spreads them sideways. Divided by depth, x runs from -0.5 to -0.1 at depth
        // 2.5, from -0.2 to 0.2 at depth 5, and from about -0.07 to 0.33 at depth 9.
        for (float depth : {2.5f, 5.0f, 9.0f})
            for (const LitVertex& vertex : BumpedSquare(depth))
                squares.push_back(LitVertex{vertex.x * depth * 0.2f + (depth - 5.0f) * 0.3f, vertex.y * depth * 0.2f,
                                            depth, 0, 0, -1});
        PrepareDevice(device, view, projection);
        // With lighting off and no diffuse colour in the vertex format, Direct3D uses white, which
        // the OpenGL half sets with glColor4f.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, test.Mode);
        device->SetRenderState(D3DRS_FOGCOLOR, 0xFF3366CC);
        // Render states are DWORDs, so a float setting travels as its bit pattern; a plain numeric
        // conversion would be read back as a tiny, wrong value. Linear fog uses start and end, the
        // exponential modes use density. At depth 5 the unfogged share is 7 / 11 = 0.64 for
        // linear, exp(-0.75) = 0.47 for EXP and exp(-0.5625) = 0.57 for EXP2.
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(1.0f));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(12.0f));
        device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(0.15f));
        DrawWithDevice(device, squares);
        const D3D9Picture layer = device.ReadBackBuffer();

        reference.Begin(projection);
        glLoadMatrixf(&view.m[0][0]);
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, test.GLMode);
        // The same colour as 0xFF3366CC, split into its red, green and blue bytes.
        const float fogColor[4] = {0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1.0f};
        glFogfv(GL_FOG_COLOR, fogColor);
        glFogf(GL_FOG_START, 1.0f);
        glFogf(GL_FOG_END, 12.0f);
        glFogf(GL_FOG_DENSITY, 0.15f);
        glColor4f(1, 1, 1, 1);
        DrawWithReference(squares);
        ExpectAlike(("VertexFog" + std::to_string(test.Mode)).c_str(), layer, reference.Read(), 2);
    }
}

// Covers texture-stage operations that OpenGL's combiners can express directly, each applied to a
// 2x2 texture and an interpolated vertex colour.
TEST(NuGLFixedFunction, SharedCombinersMatchOpenGL)
{
    struct Case {
        D3DTEXTUREOP Op;
        GLint Combine;
        // OpenGL has no separate doubling modulate; it is GL_MODULATE with an RGB scale of 2. For
        // example, a texel red of 0x20 times a vertex red of 0x80 gives about 16, doubled to 32.
        float Scale;
    };
    const Case cases[] = {{D3DTOP_MODULATE, GL_MODULATE, 1.0f},     {D3DTOP_MODULATE2X, GL_MODULATE, 2.0f},
                          {D3DTOP_ADD, GL_ADD, 1.0f},               {D3DTOP_SUBTRACT, GL_SUBTRACT, 1.0f},
                          {D3DTOP_ADDSIGNED, GL_ADD_SIGNED, 1.0f}, {D3DTOP_SELECTARG1, GL_REPLACE, 1.0f}};
    const uint32_t texels[4] = {0xFF204080, 0xFFC08040, 0xFF80FF10, 0xFF406020};
    const D3DMATRIX identity = IdentityMatrix();
    for (const Case& test : cases) {
        D3D9TestDevice device(Size, Size);
        GLReference reference(Size, Size);
        PrepareDevice(device, identity, identity);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // Copies row by row because the locked pitch may be larger than the 8 bytes that two
        // texels take.
        for (int row = 0; row < 2; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, texels + row * 2, 8);
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, test.Op);
        // Argument 1 is the texture and argument 2 the vertex colour, matching SRC0 and SRC1 in
        // the OpenGL half. The order matters for SUBTRACT, which computes argument 1 minus
        // argument 2, and for SELECTARG1.
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Position, colour, then texture coordinates is the order the vertex format below
        // requires; the members take 24 bytes without padding.
        struct Vertex {
            float x, y, z;
            D3DCOLOR diffuse;
            // The quad uses 0.97 where 1 would be usual. At 1 the edge between texels would fall
            // at x = 24 of 48 pixels; at 0.97 it falls near 24.74, away from both whole and half
            // pixel positions.
            float u, v;
        };
        // Coordinates that never fall on a texel edge at a pixel centre.
        const Vertex quad[4] = {{-1, 1, 0.5f, 0xFF806040, 0, 0}, {1, 1, 0.5f, 0xFF406080, 0.97f, 0},
                                {-1, -1, 0.5f, 0xFFA0A0A0, 0, 0.97f}, {1, -1, 0.5f, 0xFF20C040, 0.97f, 0.97f}};
        const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
        IDirect3DVertexBuffer9* buffer = nullptr;
        device->CreateVertexBuffer(sizeof(quad), 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr);
        void* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof(quad));
        buffer->Unlock();
        device->SetFVF(fvf);
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device->EndScene();
        // Buffer and texture are unbound before they are released, so the device keeps neither for
        // later.
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetTexture(0, nullptr);
        buffer->Release();
        texture->Release();
        const D3D9Picture layer = device.ReadBackBuffer();

        reference.Begin(identity);
        glLoadIdentity();
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // A little-endian 0xAARRGGBB value lies in memory as blue, green, red, alpha, which is
        // what GL_BGRA with unsigned bytes reads. The Direct3D texels can therefore be uploaded
        // unchanged.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
        // Matches Direct3D's default point sampling. It is also needed for completeness: OpenGL's
        // default minification filter expects mipmaps, and only level 0 is supplied here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, test.Combine);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, test.Scale);
        // Takes alpha from the texture alone, as the first Direct3D stage does by default; the
        // test sets no alpha operation there.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glBegin(GL_TRIANGLE_STRIP);
        for (const Vertex& vertex : quad) {
            // Unpacks ARGB into the RGBA order of glColor4ub, the casts keeping the low byte.
            // 0xFF806040 becomes red 0x80, green 0x60, blue 0x40, alpha 0xFF.
            glColor4ub(static_cast<GLubyte>(vertex.diffuse >> 16), static_cast<GLubyte>(vertex.diffuse >> 8),
                       static_cast<GLubyte>(vertex.diffuse), static_cast<GLubyte>(vertex.diffuse >> 24));
            glTexCoord2f(vertex.u, vertex.v);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glDeleteTextures(1, &name);
        ExpectAlike(("Combiner" + std::to_string(test.Op)).c_str(), layer, reference.Read(), 2);
    }
}

// Tries the eight comparison functions against three reference values, 24 pictures per side. With
// reference 0x80, for example, LESS keeps only the bands with alpha 0x00 and 0x7F, and the grey
// background shows through elsewhere.
TEST(NuGLFixedFunction, AlphaTestMatchesOpenGL)
{
    // Bands of one alpha each (flat, so that no interpolation moves them)
    // around and on the references.
    const D3DCOLOR bandColors[5] = {0x00C04020, 0x7F20C040, 0x804020C0, 0x81C0C020, 0xFF20C0C0};
    std::vector<ColorVertex> bands;
    for (int band = 0; band < 5; ++band) {
        // Band edges start at -1, -0.6, -0.2, 0.2 and 0.6, so five bands of width 0.4 fill the
        // picture.
        const float left = -1.0f + 0.4f * static_cast<float>(band);
        for (const ColorVertex& vertex : ColorQuad(left, -1, left + 0.4f, 1, 0.5f, bandColors[band]))
            bands.push_back(vertex);
    }
    D3D9TestDevice device(Size, Size);
    GLReference reference(Size, Size);
    // Collects the results of the whole loop; Check is called once after it, so every combination
    // is drawn before the verdict.
    CaseReport report(0);
    for (DWORD alphaReference : {0x00u, 0x80u, 0xFFu})
        for (DWORD function = D3DCMP_NEVER; function <= D3DCMP_ALWAYS; ++function) {
            UseVertexColors(device.Get(), 0xFF404040);
            device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            device->SetRenderState(D3DRS_ALPHAREF, alphaReference);
            device->SetRenderState(D3DRS_ALPHAFUNC, function);
            DrawColorVertices(device.Get(), bands);
            // Device and reference are shared by all passes, so each side switches its alpha test
            // off again once its bands are drawn.
            device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            const D3D9Picture layer = device.ReadBackBuffer();

            reference.Begin(IdentityMatrix(), 0xFF404040);
            glShadeModel(GL_FLAT);
            glEnable(GL_ALPHA_TEST);
            // Both APIs number the comparisons consecutively in the same order, Direct3D from 1
            // and OpenGL from GL_NEVER. D3DCMP_LESSEQUAL, which is 4, thus becomes GL_NEVER + 3,
            // or GL_LEQUAL. The reference is scaled from 0..255 to 0..1.
            glAlphaFunc(GL_NEVER + function - 1, static_cast<float>(alphaReference) / 255.0f);
            GLReference::Draw(D3DPT_TRIANGLELIST, bands.data(), bands.size());
            glDisable(GL_ALPHA_TEST);
            glShadeModel(GL_SMOOTH);
            report.Add("AlphaTest" + std::to_string(function) + "-" + std::to_string(alphaReference), layer,
                       reference.Read());
        }
    report.Check();
}

// Checks which vertex colours a flat triangle, first for a list, a strip and a fan with distinct
// vertex colours, then for a lit mesh.
TEST(NuGLFixedFunction, FlatShadingTakesTheFirstVertexAsOpenGLDoes)
{
    // Six vertices make four triangles, and triangle n takes the colour of vertex n: red, green,
    // blue, yellow. The last two colours should not appear.
    const std::vector<ColorVertex> strip = {{-1.0f, 1.0f, 0.5f, 0xFFFF0000},  {-0.6f, -1.0f, 0.5f, 0xFF00FF00},
                                            {-0.2f, 1.0f, 0.5f, 0xFF0000FF},  {0.2f, -1.0f, 0.5f, 0xFFFFFF00},
                                            {0.6f, 1.0f, 0.5f, 0xFF00FFFF},   {1.0f, -1.0f, 0.5f, 0xFFFF00FF}};
    // In a fan the colour comes from the first vertex after the hub, so the white centre should
    // not appear. The last vertex repeats the position of the second to close the ring, but with
    // its own colour, which starts no triangle.
    const std::vector<ColorVertex> fan = {{0.0f, 0.0f, 0.5f, 0xFFFFFFFF},   {-1.0f, 1.0f, 0.5f, 0xFFFF4000},
                                          {1.0f, 1.0f, 0.5f, 0xFF00FF40},   {1.0f, -1.0f, 0.5f, 0xFF4000FF},
                                          {-1.0f, -1.0f, 0.5f, 0xFFFFFF00}, {-1.0f, 1.0f, 0.5f, 0xFF00FFFF}};
    std::vector<ColorVertex> list;
    // Takes the strip's vertices in threes and rotates each group by its number: the first stays
    // 0, 1, 2, the second becomes 4, 5, 3. The second triangle thus starts with cyan, so a wrong
    // choice of vertex shows up.
    for (size_t index = 0; index + 2 < strip.size(); index += 3)
        for (size_t corner = 0; corner < 3; ++corner)
            list.push_back(strip[index + (corner + index / 3) % 3]);
    struct Case {
        const char* Name;
        D3DPRIMITIVETYPE Type;
        // Points at the vectors above, which outlive the cases.
        const std::vector<ColorVertex>* Vertices;
    };
    const Case cases[] = {{"List", D3DPT_TRIANGLELIST, &list},
                          {"Strip", D3DPT_TRIANGLESTRIP, &strip},
                          {"Fan", D3DPT_TRIANGLEFAN, &fan}};
    CaseReport report(1);
    for (const Case& test : cases) {
        D3D9TestDevice device(Size, Size);
        GLReference reference(Size, Size);
        UseVertexColors(device.Get());
        device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        DrawColorVertices(device.Get(), *test.Vertices, test.Type);
        const D3D9Picture layer = device.ReadBackBuffer();

        reference.Begin(IdentityMatrix());
        glShadeModel(GL_FLAT);
        // OpenGL's default is the last vertex, so without this call its flat colours would come
        // from a different corner than Direct3D's.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        GLReference::Draw(test.Type, test.Vertices->data(), test.Vertices->size());
        report.Add(std::string("Flat") + test.Name, layer, reference.Read());
    }

    // Lit: each triangle takes the lighting of its first vertex.
    D3D9TestDevice device(Size, Size);
    GLReference reference(Size, Size);
    const D3DMATRIX view = TranslationMatrix(0.0f, 0.0f, 3.0f);
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 10.0f);
    const std::vector<LitVertex> square = BumpedSquare(0.0f);
    PrepareDevice(device, view, projection);
    // Only a diffuse colour is set; ambient and specular stay zero. The lit colour then depends on
    // the normal of one vertex alone, which makes the choice of vertex visible.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = Color(0.9f, 0.7f, 0.5f);
    light.Direction = D3DVECTOR{0.4f, -0.3f, 1.0f};
    D3DMATERIAL9 material{};
    material.Diffuse = Color(1.0f, 1.0f, 1.0f);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    DrawWithDevice(device, square);
    const D3D9Picture layer = device.ReadBackBuffer();

    reference.Begin(projection);
    glShadeModel(GL_FLAT);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLoadMatrixf(&view.m[0][0]);
    const float toLight[4] = {-0.4f, 0.3f, -1.0f, 0.0f};
    const float black[4] = {0, 0, 0, 1};
    // OpenGL's defaults are not all zero: the light model and the material have some ambient, and
    // light 0 has white specular. The black settings here and below bring them in line with the
    // zeroed Direct3D structures.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_POSITION, toLight);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light.Diffuse.r);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glEnable(GL_NORMALIZE);
    DrawWithReference(square);
    report.Add("FlatLit", layer, reference.Read());
    report.Check();
}

// Applies user clip planes under a rotated and moved world and view, so that planes taken in
// object or eye space would cut along different lines than planes taken in world space.
TEST(NuGLFixedFunction, ClipPlanesCutInWorldSpaceAsOpenGLDoes)
{
    D3D9TestDevice device(Size, Size);
    GLReference reference(Size, Size);
    // With row vectors the left matrix acts first: the square is rotated, then moved. The combined
    // world-view matrix for OpenGL below relies on the same order.
    const D3DMATRIX world = MultiplyMatrices(RotationMatrix(2, 0.4f), TranslationMatrix(0.3f, -0.2f, 0.5f));
    const D3DMATRIX view = MultiplyMatrices(RotationMatrix(1, 0.2f), TranslationMatrix(0.0f, 0.0f, 3.5f));
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 10.0f);
    const std::vector<ColorVertex> square =
        ColorQuad(-1.5f, -1.5f, 1.5f, 1.5f, 0.0f, {0xFFFF4020, 0xFF20FF40, 0xFF2040FF, 0xFFFFFF40});
    // Each row holds a, b, c and d, and points with a*x + b*y + c*z + d >= 0 are kept. For the
    // first plane the world origin gives 0.2 and stays, while (-1, 0, 0) gives -0.8 and is cut.
    const float planes[3][4] = {{1.0f, 0.3f, 0.0f, 0.2f}, {0.0f, 1.0f, 0.0f, 5.0f}, {-0.5f, -1.0f, 0.2f, 0.6f}};
    UseVertexColors(device.Get());
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    for (DWORD index = 0; index < 3; ++index)
        ASSERT_EQ(device->SetClipPlane(index, planes[index]), D3D_OK);
    // Reads a plane back and compares one coefficient exactly, as it should return without any
    // conversion.
    float kept[4] = {};
    ASSERT_EQ(device->GetClipPlane(2, kept), D3D_OK);
    EXPECT_EQ(kept[1], planes[2][1]);
    EXPECT_EQ(device->SetClipPlane(6, planes[0]), D3DERR_INVALIDCALL);
    // Plane 1 is set but not enabled.
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0x5);
    DrawColorVertices(device.Get(), square);
    const D3D9Picture layer = device.ReadBackBuffer();

    reference.Begin(projection);
    // OpenGL keeps a plane in the eye space of its model-view matrix: given
    // under the view alone, it cuts in world space.
    glLoadMatrixf(&view.m[0][0]);
    // Planes 0 and 2 are the bits set in the 0x5 enable mask of the Direct3D half. The
    // coefficients are copied to doubles because glClipPlane takes no floats.
    for (int index : {0, 2}) {
        const double plane[4] = {planes[index][0], planes[index][1], planes[index][2], planes[index][3]};
        glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(index), plane);
        glEnable(GL_CLIP_PLANE0 + static_cast<GLenum>(index));
    }
    // OpenGL has a single model-view matrix, so world and view are combined for the vertices. This
    // has to follow the glClipPlane calls: the planes already stored in eye space do not move when
    // the matrix changes.
    const D3DMATRIX worldView = MultiplyMatrices(world, view);
    glLoadMatrixf(&worldView.m[0][0]);
    GLReference::Draw(D3DPT_TRIANGLELIST, square.data(), square.size());
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE2);
    const D3D9Picture expected = reference.Read();
    CaseReport report(2);
    report.Add("ClipPlanes", layer, expected);
    report.Check();
    // Counts the pixels of OpenGL's picture that are still opaque black, each match adding 1. More
    // than 576 of the 2304 are required. The square's corner colours are all well above black, so
    // drawn pixels do not count.
    int cut = 0;
    for (uint32_t pixel : expected.Pixels)
        cut += pixel == 0xFF000000u;
    EXPECT_GT(cut, Size * Size / 4) << "the planes cut the square";
}

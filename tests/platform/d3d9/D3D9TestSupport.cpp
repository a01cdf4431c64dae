/*
 * Creates a small Direct3D 9 device for a test, draws simple geometry on it, copies the back
 * buffer into memory and compares the result with a reference picture. The usual path is
 * UseVertexColors, DrawColorVertices and ReadBackBuffer for a case, then CaseReport::Add, with
 * CaseReport::Check once at the end. Pictures hold one 32-bit pixel per element with alpha in the
 * top byte, also when the back buffer is 16-bit. The matrix functions work on row vectors, so
 * translation sits in the fourth row. The draw helpers leave their render states set on the
 * device, which matters to a test that reuses one.
 */
#include "D3D9TestSupport.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Does not throw on failure: m_Result keeps the error and m_Device stays null, so a test checks
// CreationResult() before it goes through operator->.
D3D9TestDevice::D3D9TestDevice(UINT width, UINT height, D3DFORMAT format, D3DFORMAT depth,
                               D3DMULTISAMPLE_TYPE samples, HWND window)
{
    m_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_Direct3D) {
        m_Result = D3DERR_NOTAVAILABLE;
        return;
    }
    m_Parameters.BackBufferWidth = width;
    m_Parameters.BackBufferHeight = height;
    m_Parameters.BackBufferFormat = format;
    m_Parameters.BackBufferCount = 1;
    m_Parameters.MultiSampleType = samples;
    // Discard leaves the back buffer's contents undefined after a Present, so a picture has to be
    // read before one.
    m_Parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_Parameters.hDeviceWindow = window;
    m_Parameters.Windowed = TRUE;
    // Passing D3DFMT_UNKNOWN as the depth format gives a device without a depth-stencil buffer.
    m_Parameters.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    m_Parameters.AutoDepthStencilFormat = depth;
    m_Parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    m_Result = m_Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &m_Parameters, &m_Device);
}

D3D9TestDevice::~D3D9TestDevice()
{
    // Either pointer is null when the constructor stopped early. The device goes first, then the
    // object that created it.
    if (m_Device)
        m_Device->Release();
    if (m_Direct3D)
        m_Direct3D->Release();
}

D3D9Picture D3D9TestDevice::ReadBackBuffer() const
{
    return ReadBackBufferOf(m_Device);
}

// Calls pixel(x, y) from the top row down and left to right, the order in which At finds index y *
// Width + x.
D3D9Picture PictureOf(int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    D3D9Picture picture;
    picture.Width = width;
    picture.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Pixels.push_back(pixel(x, y));
    return picture;
}

// The rectangle must lie inside the picture, since At checks no bounds: in a picture 4 wide, x = 4
// in row 0 is index 4, the first pixel of row 1.
D3D9Picture Crop(const D3D9Picture& picture, int left, int top, int width, int height)
{
    D3D9Picture part;
    part.Width = width;
    part.Height = height;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            part.Pixels.push_back(picture.At(x, y));
    return part;
}

// A null device or a failed call gives an empty 0 by 0 picture instead of an error. SavePicture
// skips such a picture, and ComparePictures reports it as 256 against one that has a size.
D3D9Picture ReadBackBufferOf(IDirect3DDevice9* device)
{
    D3D9Picture picture;
    IDirect3DSurface9* backBuffer = nullptr;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return picture;
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the back buffer's own size and format,
    // so both come from its description.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                       nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(backBuffer, copy))) {
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        picture.Width = static_cast<int>(desc.Width);
        picture.Height = static_cast<int>(desc.Height);
        picture.Pixels.resize(static_cast<size_t>(picture.Width) * picture.Height);
        for (int y = 0; y < picture.Height; ++y) {
            // Pitch is the distance between rows in bytes and can be larger than the pixels of a
            // row take, so each row is found through it.
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (int x = 0; x < picture.Width; ++x) {
                uint32_t pixel = 0;
                if (desc.Format == D3DFMT_R5G6B5) {
                    uint16_t value;
                    std::memcpy(&value, row + 2 * x, 2);
                    // Widens 5 and 6 bits to 8 with rounding, by adding half the divisor first: r
                    // = 16 gives (4080 + 15) / 31 = 132, and r = 31 gives 255. The format has no
                    // alpha, so the pixel is made opaque.
                    const uint32_t r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31;
                    pixel = 0xFF000000u | ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31);
                } else {
                    // Every format other than R5G6B5 is read as four bytes a pixel. The top byte
                    // of X8R8G8B8 has no defined value, so it is set to 255 to keep comparisons
                    // with alpha repeatable.
                    std::memcpy(&pixel, row + 4 * x, 4);
                    if (desc.Format == D3DFMT_X8R8G8B8)
                        pixel |= 0xFF000000u;
                }
                picture.Pixels[static_cast<size_t>(y) * picture.Width + x] = pixel;
            }
        }
        copy->UnlockRect();
    }
    // The copy also exists when GetRenderTargetData failed after the surface was created, so its
    // release stands outside the success branch.
    if (copy)
        copy->Release();
    backBuffer->Release();
    return picture;
}

// Alpha is written as 255 so that the colours of transparent pixels can be seen. Two pictures that
// differ in alpha alone therefore look the same as files.
void SavePicture(const std::string& name, const D3D9Picture& picture)
{
    if (picture.Pixels.empty())
        return;
    // The folder is relative to the working directory of the test run.
    std::filesystem::create_directories("pictures");
    std::vector<uint8_t> rgba(picture.Pixels.size() * 4);
    for (size_t index = 0; index < picture.Pixels.size(); ++index) {
        const uint32_t pixel = picture.Pixels[index];
        // The PNG writer wants bytes in the order red, green, blue, alpha: 0x80204060 becomes 20
        // 40 60 FF.
        rgba[index * 4 + 0] = static_cast<uint8_t>(pixel >> 16);
        rgba[index * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
        rgba[index * 4 + 2] = static_cast<uint8_t>(pixel);
        rgba[index * 4 + 3] = 255;
    }
    const std::string path = "pictures/" + name + ".png";
    stbi_write_png(path.c_str(), picture.Width, picture.Height, 4, rgba.data(), picture.Width * 4);
}

// X stays -1 when the pictures are equal or differ in size. The two pixel values are then left
// out, since no pixel was recorded.
std::string PictureDifference::Text() const
{
    char pixels[64] = "";
    if (X >= 0)
        std::snprintf(pixels, sizeof(pixels), ": %08X against %08X", First, Second);
    return "worst channel difference " + std::to_string(Worst) + " at (" + std::to_string(X) + ", " +
           std::to_string(Y) + ")" + pixels;
}

// Looks at each channel on its own and keeps the largest absolute difference. The comparison is
// strict, so among equal differences the first pixel in row order is the one reported.
PictureDifference ComparePictures(const D3D9Picture& first, const D3D9Picture& second, bool withAlpha)
{
    PictureDifference difference;
    if (first.Width != second.Width || first.Height != second.Height) {
        // One more than two 8-bit channels can differ by, so a size mismatch exceeds any tolerance
        // up to 255.
        difference.Worst = 256;
        return difference;
    }
    for (int y = 0; y < first.Height; ++y)
        for (int x = 0; x < first.Width; ++x) {
            const uint32_t a = first.At(x, y);
            const uint32_t b = second.At(x, y);
            // Shifts 0, 8 and 16 are blue, green and red, and 24 is alpha. For 0xFF102030 against
            // 0xFF142030 only the red step differs, and Worst becomes 4.
            for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
                const int channel = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                if (channel > difference.Worst) {
                    difference.Worst = channel;
                    difference.X = x;
                    difference.Y = y;
                    difference.First = a;
                    difference.Second = b;
                }
            }
        }
    return difference;
}

CaseReport::CaseReport(int tolerance, std::string referenceName, bool saveEveryCase)
    : m_Tolerance(tolerance), m_ReferenceName(std::move(referenceName)), m_SaveEveryCase(saveEveryCase)
{
}

// Records a failure as text instead of asserting, so the remaining cases still run. Nothing
// reaches the test result until Check is called.
void CaseReport::Add(const std::string& name, const D3D9Picture& layer, const D3D9Picture& reference, bool withAlpha)
{
    const PictureDifference difference = ComparePictures(layer, reference, withAlpha);
    if (difference.Worst > m_Worst.Worst)
        m_Worst = difference;
    const bool failed = difference.Worst > m_Tolerance;
    // With m_SaveEveryCase off, the first case is saved as a sample and after it only failing
    // ones. The case name becomes the file name, so names have to differ within a run.
    if (failed || !m_Saved || m_SaveEveryCase) {
        SavePicture(name + "-layer", layer);
        SavePicture(name + "-" + m_ReferenceName, reference);
        m_Saved = true;
    }
    if (failed)
        m_Failed += name + ": " + difference.Text() + "\n";
}

// Call it after the last Add. The worst difference is part of the failure message, so a passing
// run does not print it.
void CaseReport::Check() const
{
    EXPECT_TRUE(m_Failed.empty()) << m_Failed << "worst of all cases: " << m_Worst.Text();
}

// The triangles are corners 0, 1, 2 and 0, 2, 3, which share the diagonal from top-left to
// bottom-right. They are clockwise only while left < right and bottom < top, with y pointing up.
std::vector<ColorVertex> ColorQuad(float left, float bottom, float right, float top, float z,
                                   const D3DCOLOR (&colors)[4])
{
    const ColorVertex corners[4] = {{left, top, z, colors[0]}, {right, top, z, colors[1]},
                                    {right, bottom, z, colors[2]}, {left, bottom, z, colors[3]}};
    return {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
}

std::vector<ColorVertex> ColorQuad(float left, float bottom, float right, float top, float z, D3DCOLOR color)
{
    return ColorQuad(left, bottom, right, top, z, {color, color, color, color});
}

// ASSERT_EQ leaves only this function: a failed draw marks the test as failed, but the caller
// carries on with its next statement.
void DrawColorVertices(IDirect3DDevice9* device, const std::vector<ColorVertex>& vertices, D3DPRIMITIVETYPE type)
{
    ASSERT_EQ(DrawVertices(device, type, ColorVertexFVF, vertices.data(), sizeof(ColorVertex),
                           static_cast<UINT>(vertices.size())),
              D3D_OK);
}

// Meant for the start of a case. It does not reset depth, blend, stencil or fill states, so a test
// that changes those on a shared device puts them back itself.
void UseVertexColors(IDirect3DDevice9* device, D3DCOLOR clear)
{
    // Direct3D 9 refuses a clear that names a buffer the device lacks, so the device needs both
    // depth and stencil.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clear, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // SELECTARG1 passes the interpolated vertex colour through unchanged, for colour and alpha
    // alike.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// Gives the form in which SetRenderState takes float values: 1.0f becomes 0x3F800000. Copying the
// bytes avoids reading a float through an integer pointer, which C++ leaves undefined.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

D3DMATRIX IdentityMatrix()
{
    D3DMATRIX matrix{};
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
    return matrix;
}

D3DMATRIX PerspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    // Left-handed, depth 0 at the near plane and 1 at the far one.
    const float yScale = 1.0f / std::tan(fieldOfView / 2.0f);
    D3DMATRIX matrix{};
    matrix.m[0][0] = yScale / aspect;
    matrix.m[1][1] = yScale;
    // With near 1 and far 20, the scale is 20/19 and the offset -20/19. The 1 in m[2][3] copies z
    // into w, so z = 1 gives 0 / 1 = 0, and z = 20 gives 20 / 20 = 1.
    matrix.m[2][2] = farPlane / (farPlane - nearPlane);
    matrix.m[2][3] = 1.0f;
    matrix.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    return matrix;
}

D3DMATRIX OrthographicMatrix(float width, float height, float nearPlane, float farPlane)
{
    D3DMATRIX matrix = IdentityMatrix();
    matrix.m[0][0] = 2.0f / width;
    matrix.m[1][1] = 2.0f / height;
    // Depth is linear here because w stays 1: with near 1 and far 5, z = 3 gives 0.75 - 0.25 =
    // 0.5.
    matrix.m[2][2] = 1.0f / (farPlane - nearPlane);
    matrix.m[3][2] = -nearPlane / (farPlane - nearPlane);
    return matrix;
}

D3DMATRIX ScaleMatrix(float x, float y, float z)
{
    D3DMATRIX matrix = IdentityMatrix();
    matrix.m[0][0] = x;
    matrix.m[1][1] = y;
    matrix.m[2][2] = z;
    return matrix;
}

D3DMATRIX RotationMatrix(int axis, float angle)
{
    D3DMATRIX matrix = IdentityMatrix();
    // The two axes that turn, taken in cyclic order so that one sign pattern serves all three
    // rotations. For axis 2 they are x and y, and a quarter turn takes (1, 0, 0) to (0, 1, 0).
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrix.m[a][a] = c;
    matrix.m[a][b] = s;
    matrix.m[b][a] = -s;
    matrix.m[b][b] = c;
    return matrix;
}

D3DMATRIX MultiplyMatrices(const D3DMATRIX& first, const D3DMATRIX& second)
{
    // Starts at zero because the loop adds into it. As a separate matrix, it also lets the result
    // be assigned to one of the operands.
    D3DMATRIX product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                product.m[row][column] += first.m[row][k] * second.m[k][column];
    return product;
}

// Reduces the left half of [matrix | identity] to the identity, which turns the right half into
// the inverse. The matrix must be invertible, since the pivot is divided by without a check.
D3DMATRIX InvertMatrix(const D3DMATRIX& matrix)
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double work[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column)
            work[row][column] = column < 4 ? matrix.m[row][column] : (column - 4 == row ? 1.0 : 0.0);
    for (int column = 0; column < 4; ++column) {
        // Takes the largest remaining entry of the column as pivot. Without the row swap, a zero
        // on the diagonal would stop even an invertible matrix, and a tiny one, such as the cosine
        // of a quarter turn, would cost precision.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(work[row][column]) > std::fabs(work[pivot][column]))
                pivot = row;
        std::swap(work[column], work[pivot]);
        const double scale = 1.0 / work[column][column];
        for (double& value : work[column])
            value *= scale;
        for (int row = 0; row < 4; ++row)
            if (row != column) {
                // Copied first, because the loop below overwrites work[row][column] when k reaches
                // column.
                const double factor = work[row][column];
                for (int k = 0; k < 8; ++k)
                    work[row][k] -= factor * work[column][k];
            }
    }
    D3DMATRIX inverse{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            inverse.m[row][column] = static_cast<float>(work[row][column + 4]);
    return inverse;
}

// The result must be a different array from the vector, whose four components are read again for
// each column. No division by w takes place.
void TransformVector(const D3DMATRIX& matrix, const float (&vector)[4], float (&result)[4])
{
    for (int column = 0; column < 4; ++column)
        result[column] = vector[0] * matrix.m[0][column] + vector[1] * matrix.m[1][column] +
                         vector[2] * matrix.m[2][column] + vector[3] * matrix.m[3][column];
}

D3DMATRIX TranslationMatrix(float x, float y, float z)
{
    D3DMATRIX matrix = IdentityMatrix();
    matrix.m[3][0] = x;
    matrix.m[3][1] = y;
    matrix.m[3][2] = z;
    return matrix;
}

D3DCOLORVALUE Color(float r, float g, float b, float a)
{
    return D3DCOLORVALUE{r, g, b, a};
}

uint32_t PackColor(float r, float g, float b, float a)
{
    // Clamping comes first so that a channel cannot spill into its neighbour's bits. Halves round
    // up: 0.5 gives 127.5 and then 128.
    auto channel = [](float value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The count is in vertices, not primitives. Call it outside a scene, because it opens and closes
// its own. It returns the error of buffer creation or else the result of DrawPrimitive.
HRESULT DrawVertices(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, UINT stride,
                     UINT count)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    HRESULT result = device->CreateVertexBuffer(stride * count, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer, nullptr);
    if (FAILED(result))
        return result;
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices, static_cast<size_t>(stride) * count);
    buffer->Unlock();
    // Six vertices make 2 triangles as a list and 4 as a fan; a point list keeps the count. Strips
    // and fans need enough vertices for one primitive, as the unsigned subtraction wraps below
    // zero.
    UINT primitives = count;
    switch (type) {
    case D3DPT_LINELIST:
        primitives = count / 2;
        break;
    case D3DPT_LINESTRIP:
        primitives = count - 1;
        break;
    case D3DPT_TRIANGLELIST:
        primitives = count / 3;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        primitives = count - 2;
        break;
    default:
        break;
    }
    device->SetFVF(fvf);
    device->SetStreamSource(0, buffer, 0, stride);
    device->BeginScene();
    result = device->DrawPrimitive(type, 0, primitives);
    device->EndScene();
    // Unbinds the stream so that the device no longer refers to the buffer when it is released.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    return result;
}

// Leaves depth testing off and point sampling on. The mapping is one texel to one pixel only if
// width and height are those of the texture.
void DrawTextureOneToOne(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture, int width, int height)
{
    struct Vertex {
        float x, y, z, rhw;
        float u, v;
    };
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad starts half a pixel early.
    // At width 64 it spans -0.5 to 63.5, and pixel 0 samples u = 0.5 / 64, the centre of the first
    // texel.
    const float right = static_cast<float>(width) - 0.5f;
    const float bottom = static_cast<float>(height) - 0.5f;
    // Positions are already in pixels with rhw 1, so the device's matrices play no part. The
    // corners run in strip order: top-left, top-right, bottom-left, bottom-right.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {right, -0.5f, 0.5f, 1, 1, 0},
                            {-0.5f, bottom, 0.5f, 1, 0, 1}, {right, bottom, 0.5f, 1, 1, 1}};
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(sizeof(quad), 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr)))
        return;
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof(quad));
    buffer->Unlock();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetFVF(fvf);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetTexture(0, nullptr);
    buffer->Release();
}

/*
 * Records render calls as text-like entries and draws as snapshots, so a test can query both after
 * the engine has run. Each logging override writes its entry first; some then pass the call to the
 * base class, while others just return a settable or fixed result. Draw calls land in two lists,
 * m_Calls with the plain arguments and m_Draws with copied indices and vertices. Vertex buffers
 * need CreateObject before LockVertexBuffer, as the lock hands out memory that CreateObject
 * allocated. The driver and rasterizer classes exist to hand such contexts to code that asks for
 * them through the usual interfaces.
 */
#pragma once
// A rasterizer context that logs every call it receives, for tests of the
// render engine. It keeps the base class's bookkeeping (render-state cache,
// matrices, viewport, object tables) so the engine sees a working context,
// answers success by default, and keeps vertex buffers in memory so that
// locks return writable storage.
//
// Typical use:
//   RecordingRasterizerDriver driver;             // owns nothing by default
//   RecordingRasterizerContext context(&driver);
//   renderContext->m_RasterizerContext = &context;  (or through driver.CreateContext())
//   ... context.Calls("SetRenderState") ...
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "OXVertexBufferDesc.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One logged call: its operation name and its integer arguments in order
// (pointers are logged as 0 or 1 for null or not).
struct RecordedCall {
    std::string Operation;
    std::vector<int64_t> Arguments;

    // Matches the name and a prefix of the arguments, so a test can name just the values it cares
    // about. SetRenderState(7,1) matches {7} and {7,1} but not {1}; an empty list matches on the
    // name alone.
    bool Is(const char* operation, std::initializer_list<int64_t> leading = {}) const
    {
        // The length test must come before the loop, which reads one argument for each leading
        // value without a bounds check.
        if (Operation != operation || Arguments.size() < leading.size())
            return false;
        size_t index = 0;
        for (int64_t value : leading)
            if (Arguments[index++] != value)
                return false;
        return true;
    }
    // Gives the form "SetTexture(3,0)", handy in failure messages.
    std::string Text() const
    {
        std::string text = Operation + "(";
        for (size_t i = 0; i < Arguments.size(); ++i)
            text += (i ? "," : "") + std::to_string(Arguments[i]);
        return text + ")";
    }
};

// A draw call with copies of what the pointers showed during the call.
struct RecordedDraw {
    std::string Operation; // "DrawPrimitive", "DrawPrimitiveVB" or "DrawPrimitiveVBIB"
    NU_PRIMITIVE_TYPE Type = NU_POINTLIST;
    // Stays empty when the draw passed null indices or used an index buffer; IndexCount still
    // holds the count that was passed.
    std::vector<uint16_t> Indices;
    int IndexCount = 0;
    int VertexCount = 0;
    int VertexBuffer = 0;
    // Holds minVertex for DrawPrimitiveVBIB, whose startIndex is found in the call log alone, as
    // argument 5.
    int StartVertex = 0;
    // True just for DrawPrimitive with non-null data. Draws from vertex buffers leave Data and the
    // vertex lists at their defaults.
    bool HasData = false;
    OXDrawPrimitiveData Data;                // pointers are stale after the call
    std::vector<float> Positions;            // four floats a vertex, padded with 0 for 3-float positions
    std::vector<uint32_t> Colors;            // diffuse, when given
    std::vector<float> TextureCoordinates;   // first set, two floats a vertex
};

class RecordingRasterizerContext : public OXRasterizerContext
{
public:
    // Sets a plausible mode up front so the context is usable without Create; CopyToMemory derives
    // its image size from these values.
    explicit RecordingRasterizerContext(OXRasterizerDriver* driver = nullptr) : OXRasterizerContext(driver)
    {
        m_Width = 640;
        m_Height = 480;
        m_Bpp = 32;
        m_ZBpp = 24;
        m_StencilBpp = 8;
    }

    // Results the context gives; change them to provoke failures.
    int m_ClearResult = 1;
    int m_BackToFrontResult = 1;
    int m_BeginSceneResult = 1;
    int m_EndSceneResult = 1;
    // Shared by the three draw methods. A draw is recorded even when this is set to report
    // failure.
    int m_DrawResult = 1;
    int m_CopyToMemoryResult = 1; // 0 makes CopyToMemory fail
    int m_LightResult = 1;        // SetLight / EnableLight
    int m_CopyToTextureResult = 1;

    std::vector<RecordedCall> m_Calls;
    // Holds one entry for each draw call, in call order. To relate a draw to the state changes
    // around it, use m_Calls, which has the same draws in the same order.
    std::vector<RecordedDraw> m_Draws;

    // Clears the two logs and nothing else: vertex storage, the lock count, the last matrices and
    // the last clear viewport carry over.
    void ResetLog()
    {
        m_Calls.clear();
        m_Draws.clear();
    }
    // The calls of one operation, in order.
    std::vector<RecordedCall> Calls(const char* operation) const
    {
        // The result is a copy, so it stays valid after ResetLog or further calls.
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : m_Calls)
            if (call.Operation == operation)
                found.push_back(call);
        return found;
    }
    int CountCalls(const char* operation, std::initializer_list<int64_t> leading = {}) const
    {
        int count = 0;
        for (const RecordedCall& call : m_Calls)
            count += call.Is(operation, leading) ? 1 : 0;
        return count;
    }
    // Position of the first call matching, -1 when none; for order checks.
    int IndexOf(const char* operation, std::initializer_list<int64_t> leading = {}, int from = 0) const
    {
        // The start is inclusive: to look past a hit at 4, pass 5. A negative start counts as 0.
        for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < m_Calls.size(); ++i)
            if (m_Calls[i].Is(operation, leading))
                return static_cast<int>(i);
        return -1;
    }
    // The last value given to a render state, -1 when never set.
    int64_t LastRenderState(int state) const
    {
        // Walks backwards so the newest value wins. The test on i happens before the decrement,
        // which ends the loop at 0 without the unsigned index being used after wrapping.
        for (size_t i = m_Calls.size(); i-- > 0;)
            if (m_Calls[i].Is("SetRenderState", {state}))
                return m_Calls[i].Arguments[1];
        return -1;
    }
    std::string LogText() const
    {
        std::string text;
        for (const RecordedCall& call : m_Calls)
            text += call.Text() + "\n";
        return text;
    }

    // The result comes from the base class, not from a settable field, so a test cannot provoke a
    // failure here the way it can for Clear.
    int Create(void* window, int x, int y, int width, int height, int bpp, int fullscreen, int refreshRate, int zbpp,
               int stencilBpp) override
    {
        Log("Create", {Ptr(window), x, y, width, height, bpp, fullscreen, refreshRate, zbpp, stencilBpp});
        return OXRasterizerContext::Create(window, x, y, width, height, bpp, fullscreen, refreshRate, zbpp,
                                           stencilBpp);
    }
    int Resize(int x, int y, int width, int height, uint32_t flags) override
    {
        Log("Resize", {x, y, width, height, flags});
        return OXRasterizerContext::Resize(x, y, width, height, flags);
    }
    int Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, int rectCount, NuRect* rects) override
    {
        // Depth is logged in thousandths because arguments are integers: 1.0 becomes 1000 and 0.5
        // becomes 500. Tests must compare against the scaled number.
        Log("Clear", {flags, color, static_cast<int64_t>(z * 1000.0f), stencil, rectCount, Ptr(rects)});
        // Keeps the viewport in force at this moment, since the engine may set another one before
        // the test looks.
        m_LastClearViewport = m_ViewportData;
        return m_ClearResult;
    }
    int BackToFront(int waitVerticalBlank) override
    {
        Log("BackToFront", {waitVerticalBlank});
        return m_BackToFrontResult;
    }
    int BeginScene() override
    {
        Log("BeginScene", {});
        // The flag follows the calls and not the results, so it is set even when
        // m_BeginSceneResult is changed to 0.
        m_SceneBegined = 1;
        return m_BeginSceneResult;
    }
    int EndScene() override
    {
        Log("EndScene", {});
        m_SceneBegined = 0;
        return m_EndSceneResult;
    }
    int SetLight(uint32_t light, OXLightData* data) override
    {
        Log("SetLight", {light, Ptr(data)});
        // The base class still stores the light, but its result is dropped so that m_LightResult
        // decides what the engine sees.
        OXRasterizerContext::SetLight(light, data);
        return m_LightResult;
    }
    // Unlike SetLight, this is logged without reaching the base class.
    int EnableLight(uint32_t light, int enable) override
    {
        Log("EnableLight", {light, enable});
        return m_LightResult;
    }
    int SetMaterial(OXMaterialData* material) override
    {
        Log("SetMaterial", {Ptr(material)});
        OXRasterizerContext::SetMaterial(material);
        return 1;
    }
    int SetViewport(OXViewportData* viewport) override
    {
        // A null viewport is logged with no arguments, so a search with leading values skips it
        // while a search by name alone finds it.
        if (viewport)
            Log("SetViewport", {viewport->ViewX, viewport->ViewY, viewport->ViewWidth, viewport->ViewHeight});
        else
            Log("SetViewport", {});
        return OXRasterizerContext::SetViewport(viewport);
    }
    int SetTransformMatrix(int type, const NuMatrix& matrix) override
    {
        // The log has room for integers only, so it tells which matrix was set; the value itself
        // goes to m_LastMatrices, where a later call of the same type overwrites it.
        Log("SetTransformMatrix", {type});
        m_LastMatrices[type] = matrix;
        return OXRasterizerContext::SetTransformMatrix(type, matrix);
    }
    int SetRenderState(int state, uint32_t value) override
    {
        // Logged ahead of the base class's cache, so setting a state to the value it already has
        // still shows up. That lets tests count redundant changes.
        Log("SetRenderState", {state, value});
        OXRasterizerContext::SetRenderState(state, value);
        return 1;
    }
    int GetRenderState(int state, uint32_t* value) override
    {
        // Reads are not logged: they change nothing and would drown the log.
        return OXRasterizerContext::GetRenderState(state, value);
    }
    int SetTexture(int texture, int stage) override
    {
        Log("SetTexture", {texture, stage});
        OXRasterizerContext::SetTexture(texture, stage);
        return 1;
    }
    int SetTextureStageState(int stage, int state, uint32_t value) override
    {
        Log("SetTextureStageState", {stage, state, value});
        OXRasterizerContext::SetTextureStageState(stage, state, value);
        return 1;
    }
    // Shader calls are logged and go no further. For the constant setters below, the log tells
    // whether data was given and how many, not the values.
    int SetVertexShader(int shader) override
    {
        Log("SetVertexShader", {shader});
        return 1;
    }
    int SetPixelShader(int shader) override
    {
        Log("SetPixelShader", {shader});
        return 1;
    }
    int SetVertexShaderConstant(int registerIndex, const void* data, int count) override
    {
        Log("SetVertexShaderConstant", {registerIndex, Ptr(data), count});
        return 1;
    }
    int SetPixelShaderConstant(int registerIndex, const void* data, int count) override
    {
        Log("SetPixelShaderConstant", {registerIndex, Ptr(data), count});
        return 1;
    }
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data) override
    {
        // A null data pointer is logged as a vertex count of -1, which keeps it apart from a draw
        // of 0 vertices.
        Log("DrawPrimitive", {type, Ptr(indices), indexCount, data ? data->VertexCount : -1, data ? data->Flags : 0});
        RecordedDraw draw;
        draw.Operation = "DrawPrimitive";
        draw.Type = type;
        draw.IndexCount = indexCount;
        // Indices and vertices are copied now because the caller's arrays may be reused or freed
        // once the draw returns. The guard keeps assign from forming a range out of a null pointer
        // or a negative count.
        if (indices && indexCount > 0)
            draw.Indices.assign(indices, indices + indexCount);
        if (data) {
            draw.HasData = true;
            draw.Data = *data;
            draw.VertexCount = data->VertexCount;
            // Must run during the call, while the pointers in data still refer to live vertices.
            CopyVertices(draw, *data);
        }
        m_Draws.push_back(std::move(draw));
        return m_DrawResult;
    }
    int DrawPrimitiveVB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int startVertex, int vertexCount, uint16_t* indices,
                        int indexCount) override
    {
        Log("DrawPrimitiveVB", {type, vertexBuffer, startVertex, vertexCount, Ptr(indices), indexCount});
        RecordedDraw draw;
        draw.Operation = "DrawPrimitiveVB";
        draw.Type = type;
        draw.VertexBuffer = vertexBuffer;
        draw.StartVertex = startVertex;
        draw.VertexCount = vertexCount;
        draw.IndexCount = indexCount;
        // Null indices mean a draw without them and leave the list empty. The vertices are not
        // copied; they are identified by buffer and start vertex.
        if (indices && indexCount > 0)
            draw.Indices.assign(indices, indices + indexCount);
        m_Draws.push_back(std::move(draw));
        return m_DrawResult;
    }
    int DrawPrimitiveVBIB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int indexBuffer, int minVertex, int vertexCount,
                          int startIndex, int indexCount) override
    {
        Log("DrawPrimitiveVBIB", {type, vertexBuffer, indexBuffer, minVertex, vertexCount, startIndex, indexCount});
        RecordedDraw draw;
        draw.Operation = "DrawPrimitiveVBIB";
        draw.Type = type;
        draw.VertexBuffer = vertexBuffer;
        draw.StartVertex = minVertex;
        draw.VertexCount = vertexCount;
        draw.IndexCount = indexCount;
        m_Draws.push_back(std::move(draw));
        return m_DrawResult;
    }
    // Vertex buffers are really created, in memory. Other object types, a null description or an
    // index outside m_VertexBuffers are logged and answered with 1, but nothing is made.
    int CreateObject(int index, uint32_t objectType, void* desc) override
    {
        Log("CreateObject", {index, objectType, Ptr(desc)});
        if (objectType == OX_RASTERIZER_OBJ_VERTEXBUFFER && desc && index >= 0 && index < m_VertexBuffers.Size()) {
            const OXVertexBufferDesc& asked = *static_cast<OXVertexBufferDesc*>(desc);
            // Creating at an index already in use replaces the old description, which must be
            // freed first or it would leak. Deleting a null entry does nothing.
            delete m_VertexBuffers[index];
            // The context keeps its own copy, so the caller's description is neither changed by
            // the valid flag nor needed afterwards.
            auto* created = new OXVertexBufferDesc(asked);
            created->Flags |= OX_BUFFER_VALID;
            m_VertexBuffers[index] = created;
            // Zero-filled storage for the whole buffer: 100 vertices of 32 bytes give 3200 bytes.
            // A vertex size of 0 counts as 4 bytes, and LockVertexBuffer must use the same
            // fallback for its offsets to fit.
            m_VertexStorage[index].assign(static_cast<size_t>(asked.MaxVertexCount) * (asked.VertexSize ? asked.VertexSize : 4),
                                          0);
            return 1;
        }
        return 1;
    }
    int DeleteObject(int index, uint32_t objectType) override
    {
        Log("DeleteObject", {index, objectType});
        // Compares the type for equality, as one object has one type; FlushObjects takes a mask
        // and tests the bit instead. Either way, pointers from earlier locks of the erased storage
        // become invalid.
        if (objectType == OX_RASTERIZER_OBJ_VERTEXBUFFER)
            m_VertexStorage.erase(index);
        return OXRasterizerContext::DeleteObject(index, objectType);
    }
    int FlushObjects(uint32_t typeMask) override
    {
        Log("FlushObjects", {typeMask});
        if (typeMask & OX_RASTERIZER_OBJ_VERTEXBUFFER)
            m_VertexStorage.clear();
        return OXRasterizerContext::FlushObjects(typeMask);
    }
    int LoadTexture(int texture, const NuImageDescEx& surface, int mipLevel) override
    {
        // Logs the size and depth of the image but neither keeps the pixels nor calls the base
        // class, whereas LoadSprite does pass its image on.
        Log("LoadTexture", {texture, surface.Width, surface.Height, surface.BitsPerPixel, mipLevel});
        return 1;
    }
    int CopyToTexture(int texture, NuRect* source, NuRect* destination, int cubeFace) override
    {
        Log("CopyToTexture", {texture, Ptr(source), Ptr(destination), cubeFace});
        return m_CopyToTextureResult;
    }
    int SetTargetTexture(int texture, int width, int height, int cubeFace) override
    {
        Log("SetTargetTexture", {texture, width, height, cubeFace});
        return 1;
    }
    int LoadSprite(int sprite, const NuImageDescEx& surface) override
    {
        Log("LoadSprite", {sprite, surface.Width, surface.Height});
        return OXRasterizerContext::LoadSprite(sprite, surface);
    }
    int DrawSprite(int sprite, NuRect* source, NuRect* destination) override
    {
        Log("DrawSprite", {sprite, Ptr(source), Ptr(destination)});
        return 1;
    }
    // The request is logged even when the lock fails. It returns null for an unknown buffer, one
    // without storage, or a range past the end.
    void* LockVertexBuffer(int vertexBuffer, int startVertex, int vertexCount, uint32_t lockFlags) override
    {
        Log("LockVertexBuffer", {vertexBuffer, startVertex, vertexCount, lockFlags});
        OXVertexBufferDesc* desc = GetVertexBufferData(vertexBuffer);
        auto storage = m_VertexStorage.find(vertexBuffer);
        // The sign tests come before the casts, since a negative value would turn into a huge
        // unsigned one. With 100 vertices, start 90 and count 10 pass because the sum may equal
        // the maximum; count 11 fails.
        if (!desc || storage == m_VertexStorage.end() || startVertex < 0 || vertexCount < 0 ||
            static_cast<uint32_t>(startVertex) + static_cast<uint32_t>(vertexCount) > desc->MaxVertexCount)
            return nullptr;
        // Counts successful locks alone, so a refused lock needs no matching unlock to bring the
        // balance back to 0.
        ++m_OutstandingVertexLocks;
        // The offset is in bytes: vertex 10 of a 32-byte format starts at 320. The pointer holds
        // until the buffer is created again, deleted or flushed.
        return storage->second.data() + static_cast<size_t>(startVertex) * (desc->VertexSize ? desc->VertexSize : 4);
    }
    int UnlockVertexBuffer(int vertexBuffer) override
    {
        Log("UnlockVertexBuffer", {vertexBuffer});
        // One counter serves all buffers and the index is not checked, so it shows whether locks
        // and unlocks balance, not which buffer is open. It does not go below 0.
        if (m_OutstandingVertexLocks > 0)
            --m_OutstandingVertexLocks;
        return 1;
    }
    // Meant to be called twice: first without a buffer to learn the size, then with one of at
    // least that many bytes. At 640 by 480 that is 1228800. The rectangle is logged but does not
    // reduce the image.
    int CopyToMemory(NuRect* rect, int bufferKind, NuImageDescEx& image) override
    {
        Log("CopyToMemory", {Ptr(rect), bufferKind, Ptr(image.Image)});
        if (!m_CopyToMemoryResult)
            return 0;
        // A 32-bit image of the context's size; without a buffer only the byte count is told.
        const int width = m_Width > 0 ? m_Width : 1;
        const int height = m_Height > 0 ? m_Height : 1;
        const int bytes = width * height * 4;
        image.Width = width;
        image.Height = height;
        image.BitsPerPixel = 32;
        image.BytesPerLine = width * 4;
        image.RedMask = 0x00FF0000;
        image.GreenMask = 0x0000FF00;
        image.BlueMask = 0x000000FF;
        image.AlphaMask = 0xFF000000;
        // The fill depends on the buffer kind, so a test can tell which one was read: kind 1 gives
        // bytes of 0x40, kind 2 gives 0x80.
        if (image.Image)
            std::memset(image.Image, 0x40 * bufferKind, static_cast<size_t>(bytes));
        return bytes;
    }
    int CopyFromMemory(NuRect* rect, int bufferKind, const NuImageDescEx& image) override
    {
        Log("CopyFromMemory", {Ptr(rect), bufferKind, Ptr(image.Image)});
        return 1;
    }
    int TransformVertices(int vertexCount, OXTransformVertexData* data) override
    {
        Log("TransformVertices", {vertexCount, Ptr(data)});
        return OXRasterizerContext::TransformVertices(vertexCount, data);
    }
    int ComputeBoxVisibility(const NuBbox& box, int worldSpace, NuRect* extents) override
    {
        // The box is not logged, as its coordinates are not integers; the visibility result is the
        // base class's own.
        Log("ComputeBoxVisibility", {worldSpace, Ptr(extents)});
        return OXRasterizerContext::ComputeBoxVisibility(box, worldSpace, extents);
    }
    void SetTransparentMode(int transparent) override
    {
        Log("SetTransparentMode", {transparent});
        OXRasterizerContext::SetTransparentMode(transparent);
    }
    void AddDirtyRect(NuRect* rect) override
    {
        Log("AddDirtyRect", {Ptr(rect)});
        OXRasterizerContext::AddDirtyRect(rect);
    }
    void RestoreScreenBackup() override { Log("RestoreScreenBackup", {}); }
    int SetUserClipPlane(uint32_t index, const float* plane) override
    {
        Log("SetUserClipPlane", {index, Ptr(plane)});
        return 1;
    }
    int SetDrawBuffer(int buffer) override
    {
        Log("SetDrawBuffer", {buffer});
        return 1;
    }

    // Keyed by matrix type. A type that was not set has no entry, so look it up with find or at
    // rather than [], which would add one.
    std::map<int, NuMatrix> m_LastMatrices;
    OXViewportData m_LastClearViewport;
    int m_OutstandingVertexLocks = 0;

private:
    // Real addresses differ from run to run, so logging them would make expected values impossible
    // to write down.
    static int64_t Ptr(const void* pointer) { return pointer ? 1 : 0; }
    void Log(const char* operation, std::initializer_list<int64_t> arguments)
    {
        m_Calls.push_back(RecordedCall{operation, std::vector<int64_t>(arguments)});
    }
    static void CopyVertices(RecordedDraw& draw, const OXDrawPrimitiveData& data)
    {
        // A negative count is treated as 0, which leaves the lists empty.
        const int count = data.VertexCount > 0 ? data.VertexCount : 0;
        if (data.PositionPtr) {
            const bool homogeneous = data.PositionStride >= 16 || (data.Flags & OX_DP_TRANSFORM) == 0;
            // A stride of 0 means tightly packed vertices: 16 bytes each without OX_DP_TRANSFORM,
            // 12 with it.
            const int stride = data.PositionStride ? data.PositionStride : (homogeneous ? 16 : 12);
            const int components = stride >= 16 ? 4 : 3;
            for (int i = 0; i < count; ++i) {
                const float* vertex =
                    reinterpret_cast<const float*>(static_cast<const uint8_t*>(data.PositionPtr) + i * stride);
                for (int c = 0; c < 4; ++c)
                    draw.Positions.push_back(c < components ? vertex[c] : 0.0f);
            }
        }
        if (data.ColorPtr) {
            const int stride = data.ColorStride ? data.ColorStride : 4;
            for (int i = 0; i < count; ++i) {
                uint32_t color;
                // Copied bytewise because a colour inside an interleaved vertex is reached through
                // a byte pointer and need not be aligned for a direct 32-bit read.
                std::memcpy(&color, static_cast<const uint8_t*>(data.ColorPtr) + i * stride, sizeof(color));
                draw.Colors.push_back(color);
            }
        }
        if (data.TexCoordPtr) {
            // A stride of 0 means packed pairs of floats, 8 bytes apart.
            const int stride = data.TexCoordStride ? data.TexCoordStride : 8;
            for (int i = 0; i < count; ++i) {
                const float* uv =
                    reinterpret_cast<const float*>(static_cast<const uint8_t*>(data.TexCoordPtr) + i * stride);
                draw.TextureCoordinates.push_back(uv[0]);
                draw.TextureCoordinates.push_back(uv[1]);
            }
        }
    }

    // Bytes of each vertex buffer by object index. A map keeps the other buffers in place when one
    // is added or removed, so their locked pointers stay valid.
    std::map<int, std::vector<uint8_t>> m_VertexStorage;
};

// A driver whose contexts record; it reports vertex-buffer support unless
// told otherwise, and remembers the last context it made.
class RecordingRasterizerDriver : public OXRasterizerDriver
{
public:
    // Pass caps without OX_RASTERIZER_VERTEXBUFFERS to exercise the engine's path for drivers that
    // lack vertex buffers.
    explicit RecordingRasterizerDriver(uint32_t rasterizerCaps = OX_RASTERIZER_VERTEXBUFFERS)
    {
        m_RasterizerCaps = rasterizerCaps;
        m_Desc = "Recording Rasterizer";
        m_Hardware = 1;
        m_DisplayModes.PushBack(OXDisplayMode{640, 480, 32, 60});
        m_DisplayModes.PushBack(OXDisplayMode{800, 600, 32, 60});
    }
    OXRasterizerContext* CreateContext() override
    {
        auto* context = new RecordingRasterizerContext(this);
        m_Contexts.PushBack(context);
        // The arrays are sized from the owner, and CreateObject refuses indices beyond them. A
        // driver without an owner skips this, so the test must see to the arrays itself before
        // creating vertex buffers.
        if (m_Owner)
            context->UpdateObjectArrays(m_Owner);
        m_LastContext = context;
        return context;
    }
    int DestroyContext(OXRasterizerContext* context) override
    {
        // Cleared before the base class destroys the context, so the shortcut does not dangle. An
        // earlier context does not become the last one again.
        if (context == m_LastContext)
            m_LastContext = nullptr;
        return OXRasterizerDriver::DestroyContext(context);
    }

    // A shortcut for tests that does not own the context; null until CreateContext is called.
    RecordingRasterizerContext* m_LastContext = nullptr;
};

// A rasterizer of one recording driver.
class RecordingRasterizer : public OXRasterizer
{
public:
    explicit RecordingRasterizer(uint32_t rasterizerCaps = OX_RASTERIZER_VERTEXBUFFERS)
    {
        auto* driver = new RecordingRasterizerDriver(rasterizerCaps);
        // Set before the driver is handed out, because CreateContext reads it to size the object
        // arrays.
        driver->m_Owner = this;
        m_Drivers.PushBack(driver);
    }
    // The cast holds because the constructor puts a recording driver first; it would break if
    // another kind of driver took slot 0.
    RecordingRasterizerDriver* GetRecordingDriver() { return static_cast<RecordingRasterizerDriver*>(m_Drivers[0]); }
};

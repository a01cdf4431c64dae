/*
 * Stands in for a real render context by turning each call into plain data that a test can read.
 * Setters store the latest value in public members, and DrawPrimitive and Render copy those values
 * into a new record, so what was set before a draw or render decides what its record holds.
 * Vertices pass through buffers owned here: a caller asks for the vertex structure, fills it
 * through the pointers and strides, then hands it to DrawPrimitive, which copies it out. Tests may
 * also write the public members directly, to choose what the getters report or to reset a log
 * between steps.
 */
#pragma once
// A render context that records what the visual blocks ask of it: render
// and texture-stage states (every render state set, in order), stencil bits
// taken and cleared, user clip planes, world, view and projection matrices,
// textures made current, the callbacks of its three lists, render targets
// and renders, and each DrawPrimitive with its vertices, colours, texture
// coordinates and normals.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "NuMatrix.h"
#include "NuRect.h"
#include "OXRenderStats.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "StubRenderContext.h"

// Holds copies of the vertices, states and matrices, so a state put back after the draw does not
// change what was recorded. Texture is a plain pointer and is not kept alive by the record.
struct RecordedDraw
{
    int Type = 0;
    uint32_t Flags = 0;
    // The count as passed, kept even when no index array came with it; Indices is then empty and
    // Indexed is false.
    int IndexCount = 0;
    bool Indexed = false;
    std::vector<NuVector> Positions;
    // Stays empty when the vertex data has no colour pointer, so its size is either zero or that
    // of Positions.
    std::vector<uint32_t> Colors;
    std::vector<uint32_t> Speculars;
    std::vector<std::pair<float, float>> TextureCoordinates;
    std::vector<NuVector> Normals;
    std::vector<uint16_t> Indices;
    std::map<int, uint32_t> States;
    // Keyed by stage first, then state.
    std::map<std::pair<int, int>, uint32_t> StageStates;
    OXTexture* Texture = nullptr;
    NuMatrix World;
    NuMatrix View;
    NuMatrix Projection;
};

// One render into a target, as the render context saw it.
struct RecordedRender
{
    OXTexture* Target = nullptr;
    int Face = 0;
    uint32_t Options = 0;
    OXCamera* Camera = nullptr;
};

class RecordingRenderContext : public StubRenderContext
{
public:
    using Callback = std::pair<OXRenderContextCallback, void*>;

    explicit RecordingRenderContext(OXContext* context) : StubRenderContext(context, "Recording") {}

    // Stencil.
    NU_PIXELFORMAT GetPixelFormat(int* bpp, int* zbpp, int* stencilBpp) override
    {
        if (bpp)
            *bpp = 32;
        if (zbpp)
            *zbpp = 24;
        if (stencilBpp)
            *stencilBpp = StencilBits;
        return NU_PIXELFORMAT{};
    }
    int GetFirstFreeStencilBit() override
    {
        // Finds the lowest bit not yet taken: with UsedStencil at 0b101 it returns 1, and with all
        // eight default bits taken it returns -1. Finding a bit does not reserve it; that takes
        // MarkStencilBitsUsed.
        for (int bit = 0; bit < StencilBits; ++bit)
            if (!(UsedStencil & (1u << bit)))
                return bit;
        return -1;
    }
    // Bits only accumulate here, and Clear does not release them; a test that wants them free
    // again resets UsedStencil itself.
    void MarkStencilBitsUsed(uint32_t mask) override { UsedStencil |= mask; }
    uint32_t GetUsedStencilBits() override { return UsedStencil; }
    OXERROR Clear(uint32_t options, uint32_t) override
    {
        Clears.push_back(options);
        return OX_OK;
    }
    int GetDriverIndex() override { return DriverIndex; }

    // States and planes.
    void SetState(int state, uint32_t value) override
    {
        // States keeps the last value, while StateLog also keeps repeats and values later
        // overwritten, so a set followed by a restore stays visible.
        States[state] = value;
        StateLog.emplace_back(state, value);
    }
    uint32_t GetState(int state) override
    {
        // Looks up with find so that reading an unset state gives 0 without adding an entry, which
        // would otherwise show up in the States of later draws.
        auto found = States.find(state);
        return found != States.end() ? found->second : 0;
    }
    int SetUserClipPlane(uint32_t index, const float* plane) override
    {
        // The index is unsigned, so a negative one arrives as a large value and is refused here
        // too, before it can reach past the six planes.
        if (index >= 6)
            return 0;
        std::memcpy(Planes[index], plane, sizeof(Planes[index]));
        return 1;
    }
    int GetUserClipPlane(uint32_t index, float* plane) override
    {
        if (index >= 6)
            return 0;
        std::memcpy(plane, Planes[index], sizeof(Planes[index]));
        return 1;
    }
    void SetTexture(OXTexture* texture, int, int stage) override
    {
        // Only stage 0 is remembered for the draw records; sets on other stages still count in
        // TextureSets.
        if (stage == 0)
            Texture = texture;
        ++TextureSets;
    }
    void SetTextureStageState(int state, uint32_t value, int stage) override { StageStates[{ stage, state }] = value; }
    int GetTextureStageState(int state, uint32_t* value, int stage) override
    {
        // An unset stage state returns 0 and leaves the output untouched, so the caller can tell
        // it from one that was set to 0.
        auto found = StageStates.find({ stage, state });
        if (found == StageStates.end())
            return 0;
        *value = found->second;
        return 1;
    }
    int GetFogMode() override { return FogMode; }
    void GetViewRect(NuRect* rect) override
    {
        if (rect)
            *rect = ViewRect;
    }
    OXMaterial* GetBackgroundMaterial() override { return Background; }
    void GetStats(OXRenderStats* stats) override
    {
        if (stats)
            *stats = Stats;
    }

    // Cameras, targets and renders.
    void AttachViewpointToCamera(OXCamera* camera) override { Attached = camera; }
    void DetachViewpointFromCamera() override { Attached = nullptr; }
    OXCamera* GetAttachedCamera() override { return Attached; }
    int SetRenderTarget(OXTexture* texture, int face) override
    {
        // One target at a time: while one is bound, any non-null texture is refused, even the same
        // one. Null is accepted whatever the state and unbinds, so a caller has to unbind before
        // binding the next.
        if (texture && (Target || !AcceptsTargets))
            return 0;
        Target = texture;
        TargetFace = face;
        return 1;
    }
    OXERROR Render(uint32_t options) override
    {
        // Recorded before OnRender runs, so the hook finds this render at the back of Renders.
        Renders.push_back({ Target, TargetFace, options, Attached });
        if (OnRender)
            OnRender();
        return OX_OK;
    }

    // Matrices.
    void SetWorldTransformationMatrix(const NuMatrix& matrix) override
    {
        // World is the current matrix and Worlds the history of sets; assigning World directly
        // from a test adds nothing to the history.
        World = matrix;
        Worlds.push_back(matrix);
    }
    void SetProjectionTransformationMatrix(const NuMatrix& matrix) override { Projection = matrix; }
    void SetViewTransformationMatrix(const NuMatrix& matrix) override { View = matrix; }
    // Returns a reference to the live member: a caller that means to restore the matrix must copy
    // it before setting another.
    const NuMatrix& GetWorldTransformationMatrix() override { return World; }
    const NuMatrix& GetProjectionTransformationMatrix() override { return Projection; }
    const NuMatrix& GetViewTransformationMatrix() override { return View; }
    OX3dEntity* GetViewpoint() override { return Viewpoint; }

    // Callback lists: a pair is listed once.
    int AddPreRenderCallback(OXRenderContextCallback function, void* argument, int) override
    {
        // Returns 1 for a new pair and 0 for one already listed; the same function with another
        // argument is a separate entry. The lists are only kept, not run: Render calls none of
        // them.
        return Pre.insert({ function, argument }).second ? 1 : 0;
    }
    int RemovePreRenderCallback(OXRenderContextCallback function, void* argument) override
    {
        return Pre.erase({ function, argument }) ? 1 : 0;
    }
    int AddPostRenderCallback(OXRenderContextCallback function, void* argument, int, int) override
    {
        return Post.insert({ function, argument }).second ? 1 : 0;
    }
    int RemovePostRenderCallback(OXRenderContextCallback function, void* argument) override
    {
        return Post.erase({ function, argument }) ? 1 : 0;
    }
    int AddPostSpriteRenderCallback(OXRenderContextCallback function, void* argument, int) override
    {
        return PostSprite.insert({ function, argument }).second ? 1 : 0;
    }
    int RemovePostSpriteRenderCallback(OXRenderContextCallback function, void* argument) override
    {
        return PostSprite.erase({ function, argument }) ? 1 : 0;
    }

    // Options.
    void SetCurrentRenderOptions(uint32_t options) override { Options = options; }
    uint32_t GetCurrentRenderOptions() override { return Options; }
    void SetGlobalRenderMode(int shading, int texture, int wireframe) override
    {
        Shading = shading;
        Texturing = texture;
        Wireframe = wireframe;
    }
    // Logged only; GetViewRect goes on returning ViewRect.
    void SetViewRect(NuRect& rect) override { ViewRects.push_back(rect); }
    void UpdateFromAttachedCamera() override { ++CameraUpdates; }
    int GetWidth() override { return Width; }
    int GetHeight() override { return Height; }
    void SetClearBackground(int clear) override { ClearBackground = clear; }

    // Drawing.
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int count) override
    {
        ++RecordRequests;
        // A negative count gives empty buffers. For 3 vertices the buffers hold 12 position
        // floats, 3 colours of each kind, 6 texture coordinates and 9 normal floats.
        const auto size = static_cast<size_t>(count < 0 ? 0 : count);
        // Refilling may move the storage, so pointers from an earlier request are dead after this;
        // fill and draw one structure before asking for the next. Vertices the caller leaves
        // unwritten read as zero.
        m_Positions.assign(size * 4, 0.0f);
        m_Colors.assign(size, 0);
        m_Speculars.assign(size, 0);
        m_TextureCoordinates.assign(size * 2, 0.0f);
        m_Normals.assign(size * 3, 0.0f);
        m_Data = OXDrawPrimitiveData();
        m_Data.VertexCount = count;
        m_Data.Flags = flags;
        m_Data.PositionPtr = m_Positions.data();
        // Strides are in bytes: 16 is four floats per position, of which DrawPrimitive records the
        // first three.
        m_Data.PositionStride = 16;
        // Null without the flag, which is how DrawPrimitive knows to record no colours.
        m_Data.ColorPtr = (flags & OX_DP_COLOR) ? m_Colors.data() : nullptr;
        m_Data.ColorStride = 4;
        m_Data.SpecularColorPtr = (flags & OX_DP_SPECULAR) ? m_Speculars.data() : nullptr;
        m_Data.SpecularColorStride = 4;
        m_Data.TexCoordPtr = m_TextureCoordinates.data();
        m_Data.TexCoordStride = 8;
        m_Data.NormalPtr = m_Normals.data();
        m_Data.NormalStride = 12;
        return &m_Data;
    }
    uint16_t* GetDrawPrimitiveIndices(int count) override
    {
        // The count must not be negative, since it becomes an unsigned size. The storage is
        // separate from the vertex buffers, so the two requests may come in either order.
        m_Indices.assign(static_cast<size_t>(count), 0);
        return m_Indices.data();
    }
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int count, OXDrawPrimitiveData* data) override
    {
        RecordedDraw draw;
        draw.Type = type;
        draw.Flags = data ? data->Flags : 0;
        draw.IndexCount = count;
        draw.Indexed = indices != nullptr;
        draw.States = States;
        draw.StageStates = StageStates;
        draw.Texture = Texture;
        draw.World = World;
        draw.View = View;
        draw.Projection = Projection;
        // Walks the structure's own vertex count, not the index count, so vertices that no index
        // uses are recorded as well. Null data records no vertices.
        for (int vertex = 0; data && vertex < data->VertexCount; ++vertex) {
            const float* position = At<float>(data->PositionPtr, data->PositionStride, vertex);
            draw.Positions.emplace_back(position[0], position[1], position[2]);
            if (data->ColorPtr)
                draw.Colors.push_back(*At<uint32_t>(data->ColorPtr, data->ColorStride, vertex));
            if (data->SpecularColorPtr)
                draw.Speculars.push_back(*At<uint32_t>(data->SpecularColorPtr, data->SpecularColorStride, vertex));
            if (data->TexCoordPtr) {
                const float* uv = At<float>(data->TexCoordPtr, data->TexCoordStride, vertex);
                draw.TextureCoordinates.emplace_back(uv[0], uv[1]);
            }
            // Normals are recorded only for lit draws, because the structure offers a normal
            // pointer whatever the flags.
            if ((data->Flags & OX_DP_LIGHT) && data->NormalPtr) {
                const float* normal = At<float>(data->NormalPtr, data->NormalStride, vertex);
                draw.Normals.emplace_back(normal[0], normal[1], normal[2]);
            }
        }
        for (int index = 0; indices && index < count; ++index)
            draw.Indices.push_back(indices[index]);
        // Growing the list can move its elements, so a reference to an earlier draw may not
        // outlast this call.
        Draws.push_back(draw);
        return 1;
    }

    // Both reported by GetPixelFormat and the limit for GetFirstFreeStencilBit; at 0 no bit is
    // ever free.
    int StencilBits = 8;
    std::map<std::pair<int, int>, uint32_t> StageStates;
    int FogMode = 0;
    NuRect ViewRect = NuRect(0.0f, 0.0f, 640.0f, 480.0f);
    OXMaterial* Background = nullptr;
    OXRenderStats Stats;
    OXCamera* Attached = nullptr;
    OXTexture* Target = nullptr;
    int TargetFace = 0;
    // Set to false to make SetRenderTarget refuse every texture.
    bool AcceptsTargets = true;
    std::vector<RecordedRender> Renders;
    // Run at each render, to see what the render saw.
    std::function<void()> OnRender;
    int RecordRequests = 0;
    uint32_t UsedStencil = 0;
    std::vector<uint32_t> Clears;
    // Past the render manager's drivers unless a test names one.
    int DriverIndex = 1000;
    std::map<int, uint32_t> States;
    std::vector<std::pair<int, uint32_t>> StateLog;
    float Planes[6][4] = {};
    OXTexture* Texture = nullptr;
    int TextureSets = 0;
    NuMatrix World;
    NuMatrix Projection;
    NuMatrix View;
    std::vector<NuMatrix> Worlds;
    OX3dEntity* Viewpoint = nullptr;
    std::set<Callback> Pre;
    std::set<Callback> Post;
    std::set<Callback> PostSprite;
    uint32_t Options = 0;
    // The -1 here and in the similar members below shows that the setter has not been called, as
    // distinct from a value of 0.
    int Shading = -1;
    int Texturing = -1;
    int Wireframe = -1;
    std::vector<NuRect> ViewRects;
    int CameraUpdates = 0;
    // Independent of ViewRect, so a test that changes the size must change both if they are to
    // agree.
    int Width = 640;
    int Height = 480;
    int ClearBackground = -1;
    std::vector<RecordedDraw> Draws;

private:
    // Steps in bytes before casting, so it reads any layout the structure describes: vertex 2 at
    // stride 16 starts at byte 32.
    template <class T>
    static const T* At(void* base, int32_t stride, int vertex)
    {
        return reinterpret_cast<const T*>(static_cast<const unsigned char*>(base) + static_cast<size_t>(stride) * vertex);
    }

    // These vectors own the memory that m_Data and the returned index pointer refer to; it is
    // reused from one request to the next.
    std::vector<float> m_Positions;
    std::vector<uint32_t> m_Colors;
    std::vector<uint32_t> m_Speculars;
    std::vector<float> m_TextureCoordinates;
    std::vector<float> m_Normals;
    std::vector<uint16_t> m_Indices;
    OXDrawPrimitiveData m_Data;
};

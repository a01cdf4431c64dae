/*
 * Callers ask GetDrawPrimitiveStructure and GetDrawPrimitiveIndices for buffers this context owns,
 * fill them, and hand them to DrawPrimitive, which copies them into a RecordedDraw. Each draw also
 * takes copies of the render states and the texture bound at that moment, so later changes do not
 * alter it. Post-render callbacks are only stored when added, and run when a test calls
 * RunPostRenderCallbacks. Forget empties the logs but leaves the current states, so a test can set
 * up first and then record just the part it checks.
 */
#pragma once
// A render context that records what blocks and the text system ask of
// it: each DrawPrimitive with its vertices and indices, the render and
// texture-stage states set, the view rectangles, the world matrices and the
// post-render callbacks; its attached camera is the test's to set.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "StubRenderContext.h"
#include "NuMatrix.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"

// One vertex read out of the caller's strided arrays. A field whose array was absent keeps its 0,
// so a 0 colour can mean either black with no alpha or no colours at all.
struct RecordedVertex {
    float X = 0, Y = 0, Z = 0, W = 0;
    uint32_t Color = 0;
    float U = 0, V = 0;
    float NormalZ = 0;
};

struct RecordedCallback {
    OXRenderContextCallback Function = nullptr;
    void* Argument = nullptr;
    int Temporary = 0;
    int BeforeTransparent = 0;
};

// Format holds the flags of the vertex data, and Count the count passed to DrawPrimitive, which is
// kept even when no indices were given and Indices is empty.
struct RecordedDraw {
    int Type = 0;
    uint32_t Format = 0;
    std::vector<RecordedVertex> Vertices;
    std::vector<uint16_t> Indices;
    int Count = 0;
    std::map<int, uint32_t> States;
    OXTexture* Texture = nullptr;
};

class RecordingRenderContext : public StubRenderContext
{
public:
    RecordingRenderContext(OXContext* context, int width = 640, int height = 480)
        : StubRenderContext(context, "Recording"), m_Width(width), m_Height(height),
          m_View(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height))
    {
    }

    // There is one set of buffers, so a second request overwrites the first: a caller must draw
    // before it asks again. The count must not be negative, as it is cast to an unsigned size.
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int count) override
    {
        // The sizes here and the strides below go together: four floats a position make 16 bytes,
        // three a normal 12, two a texture coordinate 8. Change one and the other must follow.
        m_Positions.assign(static_cast<size_t>(count) * 4, 0.0f);
        m_Normals.assign(static_cast<size_t>(count) * 3, 0.0f);
        m_Colors.assign(static_cast<size_t>(count), 0);
        m_Speculars.assign(static_cast<size_t>(count), 0);
        m_TexCoords.assign(static_cast<size_t>(count) * 2, 0.0f);
        m_Data = OXDrawPrimitiveData();
        m_Data.VertexCount = count;
        m_Data.Flags = flags;
        m_Data.PositionPtr = m_Positions.data();
        m_Data.PositionStride = 16;
        // An array the flags did not ask for is given as null, so a block that writes to it
        // regardless fails at once, and DrawPrimitive leaves that field at its default.
        m_Data.NormalPtr = (flags & OX_DP_LIGHT) ? m_Normals.data() : nullptr;
        m_Data.NormalStride = 12;
        m_Data.ColorPtr = (flags & OX_DP_COLOR) ? m_Colors.data() : nullptr;
        m_Data.ColorStride = 4;
        m_Data.SpecularColorPtr = (flags & OX_DP_SPECULAR) ? m_Speculars.data() : nullptr;
        m_Data.SpecularColorStride = 4;
        m_Data.TexCoordPtr = (flags & OX_DP_TEXTURE0) ? m_TexCoords.data() : nullptr;
        m_Data.TexCoordStride = 8;
        return &m_Data;
    }

    uint16_t* GetDrawPrimitiveIndices(int count) override
    {
        m_Indices.assign(static_cast<size_t>(count), 0);
        return m_Indices.data();
    }

    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int count, OXDrawPrimitiveData* data) override
    {
        RecordedDraw draw;
        draw.Type = type;
        draw.Format = data ? data->Flags : 0;
        draw.Count = count;
        draw.States = States;
        draw.Texture = Texture;
        // Null data gives a draw with no vertices and a Format of 0, but the draw is still
        // recorded.
        for (int vertex = 0; data && vertex < data->VertexCount; ++vertex) {
            RecordedVertex recorded;
            const auto* position = Element<float>(data->PositionPtr, data->PositionStride, vertex);
            if (position) {
                recorded.X = position[0];
                recorded.Y = position[1];
                recorded.Z = position[2];
                // With OX_DP_TRANSFORM the fourth float is not read, so positions of three floats
                // can be passed; W is then recorded as 0.
                recorded.W = (data->Flags & OX_DP_TRANSFORM) ? 0.0f : position[3];
            }
            if (const auto* color = Element<uint32_t>(data->ColorPtr, data->ColorStride, vertex))
                recorded.Color = *color;
            if (const auto* uv = Element<float>(data->TexCoordPtr, data->TexCoordStride, vertex)) {
                recorded.U = uv[0];
                recorded.V = uv[1];
            }
            if (const auto* normal = Element<float>(data->NormalPtr, data->NormalStride, vertex))
                recorded.NormalZ = normal[2];
            draw.Vertices.push_back(recorded);
        }
        if (indices)
            draw.Indices.assign(indices, indices + count);
        Draws.push_back(std::move(draw));
        return 1;
    }

    void SetState(int state, uint32_t value) override
    {
        States[state] = value;
        StateCalls.emplace_back(state, value);
    }
    // Looks before it indexes, since States[state] would add an entry for a state nobody set, and
    // that entry would show up in the draws recorded afterwards.
    uint32_t GetState(int state) override { return States.count(state) ? States[state] : 0; }
    // The stage is not looked at: Texture is the last one set on any stage.
    void SetTexture(OXTexture* texture, int, int) override { Texture = texture; }
    // The key is stage first, then state, the reverse of the argument order: a call with state 5,
    // value 2, stage 1 stores 2 under {1, 5}.
    void SetTextureStageState(int state, uint32_t value, int stage) override { StageStates[{stage, state}] = value; }
    void SetViewRect(NuRect& rect) override
    {
        m_View = rect;
        ViewRects.push_back(rect);
    }
    void GetViewRect(NuRect* rect) override { *rect = m_View; }
    void GetWindowRect(NuRect* rect, int) override
    {
        *rect = NuRect(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
    }
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }
    // Changes the window's size only. After going from 640x480 to 800x600, GetViewRect still
    // answers 640x480 until SetViewRect is called.
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetWorldTransformationMatrix(const NuMatrix& matrix) override { WorldMatrices.push_back(matrix); }
    OX3dEntity* GetViewpoint() override { return Viewpoint; }
    OXCamera* GetAttachedCamera() override { return AttachedCamera; }
    void AttachViewpointToCamera(OXCamera* camera) override { AttachedCamera = camera; }
    // A pair already there is not added again, as the render engine does it.
    int AddPostRenderCallback(OXRenderContextCallback function, void* argument, int temporary,
                              int beforeTransparent) override
    {
        // The function and argument together are the identity. A repeat with other flags returns 0
        // and leaves the first entry's flags as they were.
        for (const RecordedCallback& callback : PostRenderCallbacks)
            if (callback.Function == function && callback.Argument == argument)
                return 0;
        PostRenderCallbacks.push_back({ function, argument, temporary, beforeTransparent });
        return 1;
    }
    // The post-render callbacks run once, as after a frame's scene; the
    // temporary ones are dropped.
    void RunPostRenderCallbacks()
    {
        // The run goes over a copy, and the temporary entries are dropped before any call. A
        // callback can therefore add itself again for the next run without being refused as a
        // duplicate, and additions made during the run do not disturb the loop.
        const std::vector<RecordedCallback> callbacks = PostRenderCallbacks;
        std::erase_if(PostRenderCallbacks, [](const RecordedCallback& callback) { return callback.Temporary; });
        for (const RecordedCallback& callback : callbacks)
            callback.Function(this, callback.Argument);
    }

    // The glyph draws: triangle lists.
    std::vector<const RecordedDraw*> GlyphDraws() const
    {
        // The pointers lead into Draws, so they hold only until the next DrawPrimitive, which may
        // move the elements, or until Forget.
        std::vector<const RecordedDraw*> draws;
        for (const RecordedDraw& draw : Draws)
            if (draw.Type == NU_TRIANGLELIST)
                draws.push_back(&draw);
        return draws;
    }
    void Forget()
    {
        Draws.clear();
        StateCalls.clear();
        ViewRects.clear();
        WorldMatrices.clear();
    }

    std::vector<RecordedDraw> Draws;
    std::map<int, uint32_t> States;
    std::vector<std::pair<int, uint32_t>> StateCalls;
    std::map<std::pair<int, int>, uint32_t> StageStates;
    std::vector<NuRect> ViewRects;
    std::vector<NuMatrix> WorldMatrices;
    OXTexture* Texture = nullptr;
    OX3dEntity* Viewpoint = nullptr;
    OXCamera* AttachedCamera = nullptr;
    std::vector<RecordedCallback> PostRenderCallbacks;

private:
    // The stride is in bytes, hence the step through char: with a stride of 16, vertex 2 starts at
    // byte 32. A null base gives null, which DrawPrimitive takes as an absent array.
    template <class T>
    static const T* Element(void* base, int stride, int vertex)
    {
        return base ? reinterpret_cast<const T*>(static_cast<const char*>(base) + stride * vertex) : nullptr;
    }

    int m_Width;
    int m_Height;
    NuRect m_View;
    OXDrawPrimitiveData m_Data;
    std::vector<float> m_Positions;
    std::vector<float> m_Normals;
    std::vector<uint32_t> m_Colors;
    std::vector<uint32_t> m_Speculars;
    std::vector<float> m_TexCoords;
    std::vector<uint16_t> m_Indices;
};

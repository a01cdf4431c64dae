/*
 * Setters write to the current-state maps and matrices and add a line to Changes; getters answer
 * from the same storage, so code that saves a state and puts it back works as it would on a real
 * context. DrawPrimitive copies the caller's vertices together with the states bound at that
 * moment. A test takes a Snapshot, runs the code, takes another and compares the two with ==.
 * Forget clears the logs and the request count between steps, but no state.
 */
#pragma once
// A render context that keeps every state it is given as a rasterizer
// would: render states, texture-stage states and stage textures (with what
// a stage was never given), the world, view and projection matrices. It
// logs each change in order, keeps the vertices and indices of every draw,
// and takes snapshots of its states, so a test can tell what a render
// callback drew and whether it left the context as it found it.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NuMatrix.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "StubRenderContext.h"

// Colors and TextureCoordinates stay empty when the draw had no such array; otherwise they have
// one entry per vertex, in step with Positions.
struct RecordedPrimitive {
    NU_PRIMITIVE_TYPE Type = NU_POINTLIST;
    uint32_t Flags = 0;
    int VertexCount = 0;
    int IndexCount = 0;
    bool Indexed = false;
    std::vector<NuVector> Positions;
    std::vector<uint32_t> Colors;
    std::vector<std::pair<float, float>> TextureCoordinates;
    std::vector<uint16_t> Indices;
    // What was bound when the draw was made.
    std::map<int, uint32_t> States;
    std::map<std::pair<int, int>, uint32_t> StageStates;
    // The handle at stage 0 only. A recorded draw has -1 here if that stage was never given a
    // texture, and 0 if it was given null.
    int Texture = 0;
    NuMatrix World;
};

// Every state a context holds, to compare before and after.
struct RenderStateSnapshot {
    std::map<int, uint32_t> States;
    std::map<std::pair<int, int>, uint32_t> StageStates;
    std::map<int, int> Textures;
    NuMatrix World, View, Projection;

    // The maps must match in their keys as well as their values, so a stage state set where there
    // was none before counts as a difference.
    bool operator==(const RenderStateSnapshot& other) const
    {
        return States == other.States && StageStates == other.StageStates && Textures == other.Textures &&
               Same(World, other.World) && Same(View, other.View) && Same(Projection, other.Projection);
    }
    // Elements are compared exactly, with no tolerance: a matrix has to be put back from a saved
    // copy, as one recomputed with rounding would differ.
    static bool Same(const NuMatrix& a, const NuMatrix& b)
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                if (a.Data[row][column] != b.Data[row][column])
                    return false;
        return true;
    }
};

class StateRecordingRenderContext : public StubRenderContext
{
public:
    explicit StateRecordingRenderContext(OXContext* context = nullptr) : StubRenderContext(context, "Recording") {}

    // Textures are told apart by the handles this context gives them.
    int HandleOf(OXTexture* texture)
    {
        if (!texture)
            return 0;
        auto found = m_Handles.find(texture);
        if (found != m_Handles.end())
            return found->second;
        const int handle = static_cast<int>(m_Handles.size()) + 1;
        m_Handles[texture] = handle;
        return handle;
    }

    void SetState(int state, uint32_t value) override
    {
        // Logged even when the value is the one already held, so Changes counts calls rather than
        // differences.
        Changes.push_back("state " + std::to_string(state) + "=" + std::to_string(value));
        States[state] = value;
    }
    uint32_t GetState(int state) override
    {
        auto found = States.find(state);
        return found == States.end() ? 0 : found->second;
    }
    void SetTextureStageState(int state, uint32_t value, int stage) override
    {
        // State 3 set to 7 on stage 1 reads "stage 1 state 3=7". Tests that compare these strings
        // depend on the exact wording.
        Changes.push_back("stage " + std::to_string(stage) + " state " + std::to_string(state) + "=" +
                          std::to_string(value));
        StageStates[{ stage, state }] = value;
    }
    int GetTextureStageState(int state, uint32_t* value, int stage) override
    {
        auto found = StageStates.find({ stage, state });
        // A state never set returns 0 and leaves the caller's value untouched, so the return has
        // to be checked before the value is used.
        if (found == StageStates.end())
            return 0;
        *value = found->second;
        return 1;
    }
    // Goes through SetTextureHandle, so binding by pointer or by handle leaves the same single log
    // line and the same entry.
    void SetTexture(OXTexture* texture, int, int stage) override { SetTextureHandle(HandleOf(texture), stage); }
    int GetTextureHandle(int stage) override
    {
        auto found = Textures.find(stage);
        // -1 tells a stage never given a texture from one given null, which is 0.
        return found == Textures.end() ? -1 : found->second;
    }
    void SetTextureHandle(int handle, int stage) override
    {
        Changes.push_back("stage " + std::to_string(stage) + " texture " + std::to_string(handle));
        Textures[stage] = handle;
    }
    void SetWorldTransformationMatrix(const NuMatrix& matrix) override
    {
        // The log holds the matrix's name alone; its values are in World, or in a snapshot.
        Changes.push_back("world");
        World = matrix;
    }
    void SetViewTransformationMatrix(const NuMatrix& matrix) override
    {
        Changes.push_back("view");
        View = matrix;
    }
    void SetProjectionTransformationMatrix(const NuMatrix& matrix) override
    {
        Changes.push_back("projection");
        Projection = matrix;
    }
    const NuMatrix& GetWorldTransformationMatrix() override { return World; }
    const NuMatrix& GetViewTransformationMatrix() override { return View; }
    const NuMatrix& GetProjectionTransformationMatrix() override { return Projection; }
    OX3dEntity* GetViewpoint() override { return Viewpoint; }

    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int count) override
    {
        // Counts requests, including those never followed by a draw, so it can be set against the
        // size of Draws.
        ++RecordRequests;
        // A negative count gives empty buffers, while VertexCount keeps the number as given; the
        // vertex loop in DrawPrimitive then runs zero times.
        m_Positions.assign(static_cast<size_t>(count < 0 ? 0 : count), NuVector());
        m_Colors.assign(m_Positions.size(), 0);
        m_TextureCoordinates.assign(m_Positions.size() * 2, 0.0f);
        m_Data = OXDrawPrimitiveData();
        m_Data.VertexCount = count;
        m_Data.Flags = flags;
        m_Data.PositionPtr = m_Positions.data();
        m_Data.PositionStride = sizeof(NuVector);
        m_Data.ColorPtr = (flags & OX_DP_COLOR) ? m_Colors.data() : nullptr;
        m_Data.ColorStride = 4;
        m_Data.TexCoordPtr = (flags & OX_DP_TEXTURE0) ? m_TextureCoordinates.data() : nullptr;
        m_Data.TexCoordStride = 8;
        return &m_Data;
    }
    uint16_t* GetDrawPrimitiveIndices(int count) override
    {
        m_Indices.assign(static_cast<size_t>(count < 0 ? 0 : count), 0);
        return m_Indices.data();
    }
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data) override
    {
        RecordedPrimitive draw;
        draw.Type = type;
        draw.IndexCount = indexCount;
        draw.Indexed = indices != nullptr;
        if (indices && indexCount > 0)
            draw.Indices.assign(indices, indices + indexCount);
        if (data) {
            draw.Flags = data->Flags;
            draw.VertexCount = data->VertexCount;
            for (int vertex = 0; vertex < data->VertexCount; ++vertex) {
                // Positions are read without a null check, unlike colours and texture coordinates:
                // vertex data with a count above 0 must have a position array.
                draw.Positions.push_back(*Element<NuVector>(data->PositionPtr, data->PositionStride, vertex));
                if (data->ColorPtr)
                    draw.Colors.push_back(*Element<uint32_t>(data->ColorPtr, data->ColorStride, vertex));
                if (data->TexCoordPtr) {
                    const float* uv = Element<float>(data->TexCoordPtr, data->TexCoordStride, vertex);
                    draw.TextureCoordinates.emplace_back(uv[0], uv[1]);
                }
            }
        }
        draw.States = States;
        draw.StageStates = StageStates;
        draw.Texture = GetTextureHandle(0);
        draw.World = World;
        Draws.push_back(std::move(draw));
        return 1;
    }

    // A render state of 0 is the one never set: the context answers 0 for both.
    RenderStateSnapshot Snapshot() const
    {
        RenderStateSnapshot snapshot{ States, StageStates, Textures, World, View, Projection };
        // Only the snapshot's copy is trimmed. Code that read 0 for an unset state and wrote 0
        // back thus compares equal to before. Stage states and textures are not trimmed, since
        // their getters do tell unset from set.
        std::erase_if(snapshot.States, [](const auto& entry) { return entry.second == 0; });
        return snapshot;
    }
    void Forget()
    {
        Changes.clear();
        Draws.clear();
        RecordRequests = 0;
    }

    std::map<int, uint32_t> States;
    std::map<std::pair<int, int>, uint32_t> StageStates;
    std::map<int, int> Textures;
    NuMatrix World, View, Projection;
    OX3dEntity* Viewpoint = nullptr;
    std::vector<std::string> Changes;
    std::vector<RecordedPrimitive> Draws;
    int RecordRequests = 0;

private:
    template <class T>
    static const T* Element(void* base, int stride, int vertex)
    {
        // Never returns null, so callers test the array's pointer first. With a stride of 8,
        // vertex 3 starts at byte 24.
        return reinterpret_cast<const T*>(static_cast<const char*>(base) + static_cast<size_t>(stride) * vertex);
    }

    std::map<OXTexture*, int> m_Handles;
    OXDrawPrimitiveData m_Data;
    std::vector<NuVector> m_Positions;
    std::vector<uint32_t> m_Colors;
    std::vector<float> m_TextureCoordinates;
    std::vector<uint16_t> m_Indices;
};

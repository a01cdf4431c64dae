#pragma once
// Puts back what a render callback changes. The callback makes its changes
// of render states, texture-stage states, stage textures and the world,
// view and projection matrices through the guard, which passes each on to
// the render context and, the first time a state is changed, records the
// value it had. Restore, which the destructor runs, gives every recorded
// state that value again, so that what is drawn after the callback finds
// the render context as the callback found it.
//
// The rules:
// - Only changes made through the guard are recorded; what a callback asks
//   of the render context directly stays changed.
// - Later changes of a recorded state keep the first recorded value.
// - Binding a texture can change its stage's colour operations and the
//   alpha test, so the guard records the stage's texture blend mode and
//   the alpha-test render states (enable, reference, function) with the
//   texture.
// - Restore puts back the textures first, then the texture-stage states,
//   the render states and the matrices: a stage's blend mode outlives the
//   rebinding of its texture, as it did when it was first set.
// - A texture-stage state that its stage never had since the rasterizer
//   context began has no value to go back to and keeps the callback's; a
//   stage that never had a texture goes back to none. Render states and
//   matrices always have a value to go back to.
// - States outside the engine's numbering (render states 0 to 255, stages
//   0 to 7, stage states 0 to 40) are passed on and not recorded.
// - Restore empties the record, so the guard may serve again.
#include <cstdint>

#include "NuMatrix.h"

class OXRenderContext;
class OXTexture;

class RenderStateGuard
{
public:
    static constexpr int RenderStateCount = 256;
    static constexpr int StageCount = 8;
    static constexpr int StageStateCount = 41;

    explicit RenderStateGuard(OXRenderContext& context) : m_Context(context) {}
    ~RenderStateGuard() { Restore(); }
    RenderStateGuard(const RenderStateGuard&) = delete;
    RenderStateGuard& operator=(const RenderStateGuard&) = delete;

    OXRenderContext& Context() const { return m_Context; }

    void SetState(int state, uint32_t value);
    void SetTextureStageState(int state, uint32_t value, int stage = 0);
    void SetTexture(OXTexture* texture, int clamping = 0, int stage = 0);
    void SetWorldTransformationMatrix(const NuMatrix& matrix);
    void SetViewTransformationMatrix(const NuMatrix& matrix);
    void SetProjectionTransformationMatrix(const NuMatrix& matrix);

    void Restore();

private:
    enum MatrixKind { World, View, Projection, MatrixKindCount };

    void RecordState(int state);
    void RecordStageState(int state, int stage);
    void RecordTexture(int stage);
    void RecordMatrix(MatrixKind kind);
    void RestoreTextures();
    void RestoreStageStates();
    void RestoreStates();
    void RestoreMatrices();

    OXRenderContext& m_Context;
    uint64_t m_SavedStates[RenderStateCount / 64] = {};
    uint32_t m_States[RenderStateCount] = {};
    // Seen: asked for once; saved: with a value to go back to.
    uint64_t m_SeenStageStates[StageCount] = {};
    uint64_t m_SavedStageStates[StageCount] = {};
    uint32_t m_StageStates[StageCount][StageStateCount] = {};
    uint32_t m_SavedTextures = 0;
    int m_Textures[StageCount] = {};
    uint32_t m_SavedMatrices = 0;
    NuMatrix m_Matrices[MatrixKindCount];
};

/*
 * Keeps a first-value-wins record in front of a render context. Every setter records before it
 * forwards, since a value read afterwards would already be the callback's. Bit masks tell which
 * slots of the value arrays are filled; restoring writes back just those slots and clears the
 * masks.
 */
#include "RenderStateGuard.h"

#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"

namespace {

constexpr int AlphaTestStates[] = { NU_RS_ALPHATESTENABLE, NU_RS_ALPHAREF, NU_RS_ALPHAFUNC };

// Flags are spread over 64-bit words: bit 70 is bit 6 of word 1. Neither helper checks the range,
// so callers must.
bool Has(const uint64_t* mask, int bit) { return (mask[bit / 64] >> (bit % 64)) & 1; }
void Mark(uint64_t* mask, int bit) { mask[bit / 64] |= uint64_t(1) << (bit % 64); }

} // namespace

void RenderStateGuard::SetState(int state, uint32_t value)
{
    RecordState(state);
    m_Context.SetState(state, value);
}

void RenderStateGuard::SetTextureStageState(int state, uint32_t value, int stage)
{
    RecordStageState(state, stage);
    m_Context.SetTextureStageState(state, value, stage);
}

void RenderStateGuard::SetTexture(OXTexture* texture, int clamping, int stage)
{
    // All of these have to be read before the bind below, which may change them.
    RecordTexture(stage);
    RecordStageState(NU_TSS_TEXTUREBLENDMODE, stage);
    for (int state : AlphaTestStates)
        RecordState(state);
    m_Context.SetTexture(texture, clamping, stage);
}

void RenderStateGuard::SetWorldTransformationMatrix(const NuMatrix& matrix)
{
    RecordMatrix(World);
    m_Context.SetWorldTransformationMatrix(matrix);
}

void RenderStateGuard::SetViewTransformationMatrix(const NuMatrix& matrix)
{
    RecordMatrix(View);
    m_Context.SetViewTransformationMatrix(matrix);
}

void RenderStateGuard::SetProjectionTransformationMatrix(const NuMatrix& matrix)
{
    RecordMatrix(Projection);
    m_Context.SetProjectionTransformationMatrix(matrix);
}

// With an empty record this does nothing, so the destructor may follow an explicit call. The steps
// write to the context directly; going through the setters would record again.
void RenderStateGuard::Restore()
{
    RestoreTextures();
    RestoreStageStates();
    RestoreStates();
    RestoreMatrices();
}

void RenderStateGuard::RecordState(int state)
{
    // The range tests come first, so that Has never reads outside the mask.
    if (state < 0 || state >= RenderStateCount || Has(m_SavedStates, state))
        return;
    m_States[state] = m_Context.GetState(state);
    Mark(m_SavedStates, state);
}

void RenderStateGuard::RecordStageState(int state, int stage)
{
    if (stage < 0 || stage >= StageCount || state < 0 || state >= StageStateCount ||
        ((m_SeenStageStates[stage] >> state) & 1))
        return;
    // Marked before the query, so that a state without a value is asked for only once. A second
    // query, after the callback has set the state, could take the callback's own value for the
    // original.
    m_SeenStageStates[stage] |= uint64_t(1) << state;
    uint32_t value = 0;
    if (!m_Context.GetTextureStageState(state, &value, stage))
        return;
    m_StageStates[stage][state] = value;
    m_SavedStageStates[stage] |= uint64_t(1) << state;
}

void RenderStateGuard::RecordTexture(int stage)
{
    if (stage < 0 || stage >= StageCount || ((m_SavedTextures >> stage) & 1))
        return;
    m_Textures[stage] = m_Context.GetTextureHandle(stage);
    m_SavedTextures |= 1u << stage;
}

void RenderStateGuard::RecordMatrix(MatrixKind kind)
{
    // The kind serves both as bit number and as index into m_Matrices.
    if ((m_SavedMatrices >> kind) & 1)
        return;
    switch (kind) {
    case World:
        m_Matrices[kind] = m_Context.GetWorldTransformationMatrix();
        break;
    case View:
        m_Matrices[kind] = m_Context.GetViewTransformationMatrix();
        break;
    default:
        m_Matrices[kind] = m_Context.GetProjectionTransformationMatrix();
        break;
    }
    m_SavedMatrices |= 1u << kind;
}

void RenderStateGuard::RestoreTextures()
{
    for (int stage = 0; stage < StageCount; ++stage) {
        if (!((m_SavedTextures >> stage) & 1))
            continue;
        // A handle of 0 or less means that no texture was bound, so the stage is emptied.
        if (m_Textures[stage] > 0)
            m_Context.SetTextureHandle(m_Textures[stage], stage);
        else
            m_Context.SetTexture(nullptr, 0, stage);
    }
    m_SavedTextures = 0;
}

void RenderStateGuard::RestoreStageStates()
{
    for (int stage = 0; stage < StageCount; ++stage) {
        for (int state = 0; state < StageStateCount; ++state)
            if ((m_SavedStageStates[stage] >> state) & 1)
                m_Context.SetTextureStageState(state, m_StageStates[stage][state], stage);
        // Both masks must go: a seen bit left behind would stop the state from being recorded when
        // the guard is used again.
        m_SavedStageStates[stage] = 0;
        m_SeenStageStates[stage] = 0;
    }
}

void RenderStateGuard::RestoreStates()
{
    for (int state = 0; state < RenderStateCount; ++state)
        if (Has(m_SavedStates, state))
            m_Context.SetState(state, m_States[state]);
    // The old values stay in m_States, but without their bits they are not read.
    for (uint64_t& word : m_SavedStates)
        word = 0;
}

void RenderStateGuard::RestoreMatrices()
{
    // Only matrices set through the guard are written back; the others are left alone.
    if (m_SavedMatrices & (1u << World))
        m_Context.SetWorldTransformationMatrix(m_Matrices[World]);
    if (m_SavedMatrices & (1u << View))
        m_Context.SetViewTransformationMatrix(m_Matrices[View]);
    if (m_SavedMatrices & (1u << Projection))
        m_Context.SetProjectionTransformationMatrix(m_Matrices[Projection]);
    m_SavedMatrices = 0;
}

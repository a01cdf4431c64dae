/*
 * Copies render states, or the user clip planes with their switch, out of a render context into
 * fixed arrays and writes them back later. Save has to come before the change and Restore after
 * it. Restoring leaves a record filled, so it can be repeated.
 */
#include "RenderStateRecord.h"

#include "OXRenderContext.h"

namespace {

constexpr int UserClipPlaneEnable = 152;

} // namespace

void RenderStateRecord::Save(OXRenderContext& renderContext, std::initializer_list<int> states)
{
    for (int state : states) {
        if (m_Count >= Capacity)
            return;
        m_Entries[m_Count++] = Entry{ state, renderContext.GetState(state) };
    }
}

void RenderStateRecord::Restore(OXRenderContext& renderContext) const
{
    // Going backwards also settles duplicates: for a state saved twice, the value of the first
    // save is written last and stays.
    for (int index = m_Count - 1; index >= 0; --index)
        renderContext.SetState(m_Entries[index].State, m_Entries[index].Value);
}

uint32_t RenderStateRecord::Saved(int state, uint32_t fallback) const
{
    for (int index = 0; index < m_Count; ++index)
        if (m_Entries[index].State == state)
            return m_Entries[index].Value;
    return fallback;
}

bool RenderStateRecord::Holds(int state) const
{
    for (int index = 0; index < m_Count; ++index)
        if (m_Entries[index].State == state)
            return true;
    return false;
}

void UserClipPlaneRecord::Save(OXRenderContext& renderContext)
{
    m_Enable = renderContext.GetState(UserClipPlaneEnable);
    for (int plane = 0; plane < PlaneCount; ++plane)
        m_Known[plane] = renderContext.GetUserClipPlane(static_cast<uint32_t>(plane), m_Planes[plane]) != 0;
    m_Saved = true;
}

void UserClipPlaneRecord::Restore(OXRenderContext& renderContext) const
{
    // Without a save, m_Enable is still 0, and writing it would overwrite the context's own
    // switch.
    if (!m_Saved)
        return;
    for (int plane = 0; plane < PlaneCount; ++plane)
        if (m_Known[plane])
            renderContext.SetUserClipPlane(static_cast<uint32_t>(plane), m_Planes[plane]);
    // The switch is written after the planes it governs.
    renderContext.SetState(UserClipPlaneEnable, m_Enable);
}

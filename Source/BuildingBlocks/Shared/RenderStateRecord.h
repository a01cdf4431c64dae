#pragma once
// Render states a block saves before it changes them and sets back after
// its drawing, so that what the render engine draws next finds the render
// context as it was. States are restored in the reverse order of saving:
// the enable switch saved first (stencil 52, clip planes 152) comes back
// last, after the values it governs.
#include <cstdint>
#include <initializer_list>

class OXRenderContext;

class RenderStateRecord
{
public:
    static constexpr int Capacity = 24;

    // Appends the current value of each state; states past the capacity
    // are not recorded.
    void Save(OXRenderContext& renderContext, std::initializer_list<int> states);
    void Restore(OXRenderContext& renderContext) const;
    // The value saved for the state, or the fallback when it was not saved.
    uint32_t Saved(int state, uint32_t fallback = 0) const;
    bool Holds(int state) const;
    bool Empty() const { return m_Count == 0; }
    void Clear() { m_Count = 0; }

private:
    struct Entry
    {
        int State = 0;
        uint32_t Value = 0;
    };
    Entry m_Entries[Capacity] = {};
    int m_Count = 0;
};

// The user clip planes 0 to 3 and their enable state (152), saved and set
// back together: an effect that confines its drawing with them leaves the
// planes of whoever had them on as it found them.
class UserClipPlaneRecord
{
public:
    static constexpr int PlaneCount = 4;

    void Save(OXRenderContext& renderContext);
    void Restore(OXRenderContext& renderContext) const;
    bool Saved() const { return m_Saved; }
    uint32_t Enable() const { return m_Enable; }

private:
    float m_Planes[PlaneCount][4] = {};
    bool m_Known[PlaneCount] = {};
    uint32_t m_Enable = 0;
    bool m_Saved = false;
};

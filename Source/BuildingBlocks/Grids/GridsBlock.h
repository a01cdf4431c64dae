#pragma once
// What every block function of the library does with its behaviour, in one
// place: which inputs woke it and their consumption, parameters read with a
// built-in default when they have no source, results written and pushed,
// outputs fired, the grid manager, and the square under a position.
#include <cstdio>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"

class GridManager;
class OX3dEntity;
class OXGrid;
class OXObject;
class OXParameterIn;
struct NuVector;

class GridsBlock
{
public:
    static constexpr int Done = OXBR_OK;
    static constexpr int RunAgain = OXBR_ACTIVATENEXTFRAME;
    static constexpr int ContextError = OXBR_CONTEXTERROR;
    static constexpr int TargetError = OXBR_TARGETERROR;

    explicit GridsBlock(const OXBehaviorContext& context) : m_Context(context), m_Behavior(*context.Behavior) {}

    OXBehavior& Behavior() const { return m_Behavior; }
    OXContext* Context() const { return m_Context.Context; }
    // The library's manager, null when the context has none.
    GridManager* Grids() const;

    bool IsActive(int input) const { return m_Behavior.IsInputActive(input) != 0; }
    void Consume(int input) { m_Behavior.ActivateInput(input, 0); }
    // Consumes the input when it is active; whether it was.
    bool Take(int input)
    {
        if (!IsActive(input))
            return false;
        Consume(input);
        return true;
    }
    void Fire(int output) { m_Behavior.ActivateOutput(output, 1); }

    // The value of the input parameter's source, or the fallback without
    // one. Values move by the smaller of the two sizes: an author may
    // retype a parameter to a type of another size.
    template <class T>
    T Input(int index, T fallback)
    {
        ReadInputBytes(index, &fallback, sizeof(T));
        return fallback;
    }
    OXObject* InputObject(int index) { return m_Behavior.GetInputParameterObject(index); }
    template <class T>
    T Local(int index, T fallback)
    {
        ReadLocalBytes(index, &fallback, sizeof(T));
        return fallback;
    }
    // Writes the value and pushes it to the output's destinations.
    template <class T>
    void SetOutput(int index, const T& value)
    {
        WriteOutputBytes(index, &value, sizeof(T));
    }
    void SetOutputObject(int index, OXObject* object) { m_Behavior.SetOutputParameterObject(index, object); }

private:
    bool ReadInputBytes(int index, void* buffer, int size);
    bool ReadLocalBytes(int index, void* buffer, int size);
    void WriteOutputBytes(int index, const void* buffer, int size);

    const OXBehaviorContext& m_Context;
    OXBehavior& m_Behavior;
};

// The square under a position given in the reference's frame (world
// without one), on the grid preferred there; no grid when none holds it.
struct GridSquare
{
    OXGrid* Grid = nullptr;
    int X = 0;
    int Z = 0;
};
GridSquare FindSquareAt(GridManager& grids, NuVector& position, OX3dEntity* reference);

// A pin or parameter name made of a format and an index.
struct IndexedName
{
    IndexedName(const char* format, int index) { std::snprintf(Text, sizeof(Text), format, index); }
    char Text[32];
};

// Gives a layer input the type "Layer Type", and the input it shares its
// source with too.
void RetypeToLayerType(OXParameterIn* input);

/*
 * Moves raw bytes between a block and its behaviour's parameters, beneath the typed templates of
 * the class, and finds the manager and squares for it. Reads go through CopyOut, which leaves the
 * caller's buffer alone when there is no data; that is how a template's fallback survives. Writes
 * choose between SetValue and a partial copy by comparing sizes.
 */
#include "GridsBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GridManager.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OXContext.h"
#include "OXGrid.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

namespace {

// Copies the smaller of the two sizes: a 12-byte parameter read into a 4-byte value gives its
// first 4 bytes. A negative data size is clamped to 0, since the cast to size_t would turn it into
// a huge length.
bool CopyOut(OXParameter* parameter, void* buffer, int size)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!data)
        return false;
    std::memcpy(buffer, data, static_cast<size_t>(std::clamp(parameter->GetDataSize(), 0, size)));
    return true;
}

} // namespace

GridManager* GridsBlock::Grids() const
{
    OXContext* context = Context();
    return context ? dynamic_cast<GridManager*>(context->GetManagerByGuid(GRID_MANAGER_GUID)) : nullptr;
}

// An input holds no value of its own here: its source is resolved first, and a null source makes
// CopyOut answer false.
bool GridsBlock::ReadInputBytes(int index, void* buffer, int size)
{
    OXParameterIn* input = m_Behavior.GetInputParameter(index);
    return input && CopyOut(input->ResolveSource(), buffer, size);
}

bool GridsBlock::ReadLocalBytes(int index, void* buffer, int size)
{
    return CopyOut(m_Behavior.GetLocalParameter(index), buffer, size);
}

// A value as large as the parameter's goes in whole through SetValue, which
// pushes it on; a larger parameter keeps its bytes beyond the value.
void GridsBlock::WriteOutputBytes(int index, const void* buffer, int size)
{
    OXParameterOut* parameter = m_Behavior.GetOutputParameter(index);
    if (!parameter)
        return;
    // A 4-byte parameter given a 4-byte value comes this way; a 12-byte one given 4 bytes goes on
    // below, where only its first 4 bytes change.
    if (parameter->GetDataSize() <= size) {
        parameter->SetValue(buffer, 0);
        return;
    }
    if (void* data = parameter->GetWriteDataPtr()) {
        std::memcpy(data, buffer, static_cast<size_t>(size));
        // Writing through the pointer bypasses SetValue, so the change has to be announced
        // separately.
        parameter->DataChanged();
    }
}

GridSquare FindSquareAt(GridManager& grids, NuVector& position, OX3dEntity* reference)
{
    GridSquare square;
    square.Grid = grids.GetPreferredGrid(&position, reference);
    if (!square.Grid)
        return square;
    // The inverse transform yields grid coordinates counted in squares, so local x 3.7 and z 5.2
    // become X 3 and Z 5.
    NuVector local;
    square.Grid->InverseTransform(&local, &position, reference);
    // The preferred grid holds the position, so both lie within its squares.
    square.X = static_cast<int>(local.x);
    square.Z = static_cast<int>(local.z);
    return square;
}

void RetypeToLayerType(OXParameterIn* input)
{
    if (!input || input->GetGUID() == OXTYPE_LAYERTYPE)
        return;
    input->SetGUID(OXTYPE_LAYERTYPE, 1);
    if (OXParameterIn* shared = input->GetSharedSource(); shared && shared->GetGUID() != OXTYPE_LAYERTYPE)
        shared->SetGUID(OXTYPE_LAYERTYPE, 1);
}

// What becomes of a found path: the line-of-sight smoothing of its legs,
// and its squares written into a curve or a data array.
#include <algorithm>
#include <cmath>

#include "GridManager.h"
#include "GridPathManager.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXDataArray.h"
#include "OXGrid.h"
#include "OXLayer.h"

namespace {

// Rows met at a border are taken on both sides, whatever the rounding.
constexpr float BorderMargin = 1.0e-4f;

struct RowRange
{
    int First;
    int Last;
};

RowRange Hull(RowRange a, RowRange b) { return RowRange{ std::min(a.First, b.First), std::max(a.Last, b.Last) }; }

RowRange Between(int a, int b) { return RowRange{ std::min(a, b), std::max(a, b) }; }

// The rows whose squares (a row spans its index +- 0.5) the line touches
// between the heights low and high.
RowRange Touched(float first, float second)
{
    const float low = std::min(first, second);
    const float high = std::max(first, second);
    return RowRange{ static_cast<int>(std::ceil(low - 0.5f - BorderMargin)),
                     static_cast<int>(std::floor(high + 0.5f + BorderMargin)) };
}

} // namespace

void GridPathManager::SmoothPath(GridPathProblem& problem)
{
    for (std::unique_ptr<GridPathSegment>& segment : problem.Result()) {
        problem.EnterGrid(segment->Grid);
        const int squareCount = problem.GetWidth() * problem.GetLength();
        std::vector<int>& squares = segment->Squares;
        for (size_t kept = 1; kept + 1 < squares.size(); ++kept) {
            const int anchor = squares[kept - 1];
            size_t farthest = kept;
            for (size_t next = kept + 1; next < squares.size(); ++next) {
                if (IsLineBlocked(problem, anchor, squares[next], squareCount))
                    break;
                farthest = next;
            }
            squares.erase(squares.begin() + static_cast<long>(kept), squares.begin() + static_cast<long>(farthest));
        }
    }
}

// The line runs from the centre of the square with the smaller x to the
// other's centre and is walked column by column. Each column tests the
// rows the line can meet there and every row it touches, rows and columns
// kept on the grid.
int GridPathManager::IsLineBlocked(GridPathProblem& problem, int from, int to, int squareCount)
{
    const OXLayerSquare* obstacles = problem.GetObstacleSquares();
    const GraphGrid* graphGrid = problem.GetCurrentGraphGrid();
    const bool linkers = problem.GetLinkersAsObstacles() && graphGrid && !graphGrid->SquareLinkers.empty();
    const int width = problem.GetWidth();
    const int length = problem.GetLength();
    if ((!obstacles && !linkers) || width <= 0 || length <= 0)
        return 0;
    const uint32_t threshold = static_cast<uint32_t>(problem.GetThreshold());
    const auto blocked = [&](int x, int row) {
        const int y = std::clamp(row, 0, length - 1);
        const int index = y * width + std::clamp(x, 0, width - 1);
        if (index >= squareCount)
            return false;
        if (obstacles && static_cast<uint32_t>(obstacles[index].Value) > threshold)
            return true;
        return linkers && graphGrid->LinkerAt(index) != nullptr;
    };
    const auto column = [&](int x, RowRange rows, bool skipEnds) {
        for (int row = rows.First; row <= rows.Last; ++row) {
            const int square = std::clamp(row, 0, length - 1) * width + x;
            if (skipEnds && (square == from || square == to))
                continue;
            if (blocked(x, row))
                return true;
        }
        return false;
    };
    int x0 = from % width;
    int y0 = from / width;
    int x1 = to % width;
    int y1 = to / width;
    if (x0 == x1)
        return column(x0, Between(y0, y1), false) ? 1 : 0;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float slope = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
    const auto height = [&](float x) { return static_cast<float>(y0) + (x - static_cast<float>(x0)) * slope; };
    const RowRange first = Hull(Between(y0, y0 + static_cast<int>(std::ceil(slope / 2.0f))),
                                Touched(static_cast<float>(y0), height(static_cast<float>(x0) + 0.5f)));
    if (column(x0, first, true))
        return 1;
    for (int x = x0 + 1; x < x1; ++x) {
        const float left = height(static_cast<float>(x) - 0.5f);
        const float right = height(static_cast<float>(x) + 0.5f);
        const RowRange rows = Hull(Between(static_cast<int>(left), static_cast<int>(std::ceil(right))),
                                   Touched(left, right));
        if (column(x, rows, false))
            return 1;
    }
    const float entry = height(static_cast<float>(x1) - 0.5f);
    const RowRange last = Hull(Between(static_cast<int>(std::ceil(entry)), y1), Touched(entry, static_cast<float>(y1)));
    return column(x1, last, true) ? 1 : 0;
}

// The squares of the result in walking order: the segments from the last to
// the first, each one's squares in order.
template <class Visit>
void GridPathManager::ForEachResultSquare(GridPathProblem& problem, Visit&& visit)
{
    GridPathSegments& segments = problem.Result();
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
        GraphGrid* graphGrid = FindGraphGrid((*segment)->Grid);
        const int width = graphGrid ? graphGrid->Width : 0;
        for (int index = 0; width > 0 && index < (*segment)->GetSquareCount(); ++index) {
            const int square = (*segment)->Square(index);
            NuVector position;
            (*segment)->Grid->Get3dPosFromCoords(&position, square % width, square / width);
            visit(position);
        }
    }
}

void GridPathManager::FillCurve(OXBeObject* target, float* length, OXCurve* curve)
{
    GridPathProblem* problem = FindProblem(target);
    OXContext* context = m_Grids ? m_Grids->GetOXContext() : nullptr;
    if (!problem || !curve || !context)
        return;
    int written = 0;
    ForEachResultSquare(*problem, [&](const NuVector& position) {
        OXCurvePoint* point = curve->GetControlPoint(written);
        if (!point) {
            point = OXCurvePoint::Cast(context->CreateObject(OXCID_CURVEPOINT, nullptr, OX_CREATE_DYNAMIC));
            if (!point)
                return;
            curve->AddControlPoint(point);
        }
        point->SetLinear(1);
        point->SetPosition(&position, nullptr);
        ++written;
    });
    while (curve->GetControlPointCount() > written) {
        OXCurvePoint* point = curve->GetControlPoint(written);
        if (!point || curve->RemoveControlPoint(point) != OX_OK)
            break;
        context->DestroyObject(point);
    }
    if (length)
        *length = problem->GetResultLength();
}

// The positions go into the first parameter column of type Vector, made at
// the end when the array has none: the array may be one of the author's.
void GridPathManager::FillDataArray(OXBeObject* target, float* length, OXDataArray* array)
{
    GridPathProblem* problem = FindProblem(target);
    if (!problem || !array)
        return;
    int column = -1;
    for (int index = 0; index < array->GetColumnCount() && column < 0; ++index)
        if (array->GetColumnType(index) == OX_ARRAYTYPE_PARAMETER && array->GetColumnParameterGuid(index) == OXTYPE_VECTOR)
            column = index;
    if (column < 0) {
        array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "path node", OXTYPE_VECTOR);
        column = array->GetColumnCount() - 1;
    }
    int row = 0;
    ForEachResultSquare(*problem, [&](const NuVector& position) {
        if (row >= array->GetRowCount())
            array->InsertRow(-1);
        array->SetElementValue(row, column, &position, sizeof(position));
        ++row;
    });
    if (length)
        *length = problem->GetResultLength();
}

#pragma once
// Maps for the path searches: mazes, rooms joined by doorways and random
// obstacles with costly squares, as rows of the characters GridPathTest
// reads ('#' a wall, a digit a value), and the implicit graph the searches
// walk, for the references to walk too.
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gridstest {

using MapRows = std::vector<std::string>;

// A perfect maze of corridors one square wide, walls between.
inline MapRows Maze(int size, unsigned seed)
{
    MapRows rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '#'));
    std::mt19937 random(seed);
    const int cells = (size - 1) / 2;
    std::vector<std::pair<int, int>> stack{ { 0, 0 } };
    std::vector<char> seen(static_cast<size_t>(cells * cells), 0);
    seen[0] = 1;
    rows[1][1] = '.';
    while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (const auto& [dx, dy] : { std::pair{ 1, 0 }, std::pair{ -1, 0 }, std::pair{ 0, 1 }, std::pair{ 0, -1 } }) {
            const int nx = cx + dx;
            const int ny = cy + dy;
            if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !seen[static_cast<size_t>(ny * cells + nx)])
                next.emplace_back(nx, ny);
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = next[random() % next.size()];
        seen[static_cast<size_t>(ny * cells + nx)] = 1;
        rows[static_cast<size_t>(2 * ny + 1)][static_cast<size_t>(2 * nx + 1)] = '.';
        rows[static_cast<size_t>(cy + ny + 1)][static_cast<size_t>(cx + nx + 1)] = '.';
        stack.emplace_back(nx, ny);
    }
    return rows;
}

// Rooms of about a sixteenth of the side, walls with a doorway of two
// squares to each neighbour, and a few costly squares inside.
inline MapRows Rooms(int size, unsigned seed)
{
    MapRows rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    std::mt19937 random(seed);
    const int room = std::max(8, size / 16);
    for (int line = room; line < size; line += room)
        for (int along = 0; along < size; ++along) {
            rows[static_cast<size_t>(line)][static_cast<size_t>(along)] = '#';
            rows[static_cast<size_t>(along)][static_cast<size_t>(line)] = '#';
        }
    for (int line = room; line < size; line += room)
        for (int start = 0; start < size; start += room) {
            const int door = start + 1 + static_cast<int>(random() % static_cast<unsigned>(room - 3));
            for (int width = 0; width < 2 && door + width < size; ++width) {
                rows[static_cast<size_t>(line)][static_cast<size_t>(door + width)] = '.';
                rows[static_cast<size_t>(door + width)][static_cast<size_t>(line)] = '.';
            }
        }
    for (std::string& row : rows)
        for (char& square : row)
            if (square == '.' && random() % 8 == 0)
                square = static_cast<char>('1' + random() % 9);
    return rows;
}

// Walls at random with the given chance, costly squares at random.
inline MapRows Scattered(int size, unsigned seed, double wallChance = 0.3)
{
    MapRows rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (std::string& row : rows)
        for (char& square : row) {
            const double draw = chance(random);
            if (draw < wallChance)
                square = '#';
            else if (draw < wallChance + 0.2)
                square = static_cast<char>('1' + random() % 9);
        }
    return rows;
}

inline int MapValue(const MapRows& rows, int x, int y)
{
    const char square = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return square == '#' ? 255 : square >= '0' && square <= '9' ? square - '0' : 0;
}

// The squares one step from (x, y) that a search may enter, with the cost
// of entering: 1 straight, 1.414 diagonal (no corner test), plus the
// square's value times the penalty per unit; a value above the threshold
// blocks.
template <class Visit>
void ForEachStep(const MapRows& rows, int x, int y, bool diagonal, int threshold, double penaltyPerUnit, Visit&& visit)
{
    const int width = static_cast<int>(rows.front().size());
    const int length = static_cast<int>(rows.size());
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0))
                continue;
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= length)
                continue;
            const int value = MapValue(rows, nx, ny);
            if (value > threshold)
                continue;
            visit(nx, ny, (dx != 0 && dy != 0 ? 1.414 : 1.0) + value * penaltyPerUnit);
        }
}

} // namespace gridstest

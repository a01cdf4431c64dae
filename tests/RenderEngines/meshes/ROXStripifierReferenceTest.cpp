// The strip builder and the vertex-cache helpers held against meshoptimizer:
// its unstripifier reads our strips back into triangles, its FIFO analyser
// counts the misses our measure counts.
#include <gtest/gtest.h>

#include "ROXStripifier.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Triangle = std::array<unsigned, 3>;

// Three indices per triangle, in the width handed to meshoptimizer. Sixteen narrows them for our
// classes, so VertexCount must not exceed 65536.
struct Mesh {
    std::string Name;
    std::vector<unsigned> Indices;
    unsigned VertexCount = 0;
};

// A grid of quads, two triangles each, counter-clockwise seen from +z.
Mesh Grid(int columns, int rows)
{
    Mesh mesh{"grid " + std::to_string(columns) + "x" + std::to_string(rows), {},
              static_cast<unsigned>((columns + 1) * (rows + 1))};
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // In a grid 4 columns wide, row 1 and column 2 give a = 7, b = 8, c = 12 and d = 13,
            // so the faces are 7 8 13 and 7 13 12. They run along the shared diagonal in opposite
            // directions, as neighbours with the same winding must.
            const unsigned a = row * (columns + 1) + column, b = a + 1, c = a + columns + 1, d = c + 1;
            mesh.Indices.insert(mesh.Indices.end(), {a, b, d, a, d, c});
        }
    return mesh;
}

// A band of quads closed around on itself in both directions.
Mesh Torus(int around, int across)
{
    Mesh mesh{"torus " + std::to_string(around) + "x" + std::to_string(across), {},
              static_cast<unsigned>(around * across)};
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // The modulo joins the last row and column to the first, so the mesh has no border. In
            // the 8x6 torus, i = 7 and j = 5 give a = 47, b = 42, c = 5 and d = 0.
            const unsigned a = i * across + j, b = i * across + (j + 1) % across;
            const unsigned c = ((i + 1) % around) * across + j, d = ((i + 1) % around) * across + (j + 1) % across;
            mesh.Indices.insert(mesh.Indices.end(), {a, c, d, a, d, b});
        }
    return mesh;
}

// Rings of quads between two poles: fans at the poles.
Mesh Sphere(int slices, int stacks)
{
    Mesh mesh{"sphere " + std::to_string(slices) + "x" + std::to_string(stacks), {},
              static_cast<unsigned>(2 + slices * (stacks - 1))};
    // The poles take the first and last index, with the rings between them. For 8 slices and 5
    // stacks there are 2 + 8 * 4 = 34 vertices: south is 0, the four rings fill 1 to 32 and north
    // is 33.
    const unsigned south = 0, north = mesh.VertexCount - 1;
    // Rings are numbered from 1. The slice wraps, so slice + 1 after the last slice closes the
    // ring.
    const auto ring = [slices](int stack, int slice) { return 1u + (stack - 1) * slices + (slice % slices); };
    for (int slice = 0; slice < slices; ++slice) {
        // The two fans walk their rings in opposite directions, so that each ring edge runs
        // against the quad beside it and the winding agrees over the whole sphere.
        mesh.Indices.insert(mesh.Indices.end(), {south, ring(1, slice + 1), ring(1, slice)});
        mesh.Indices.insert(mesh.Indices.end(), {north, ring(stacks - 1, slice), ring(stacks - 1, slice + 1)});
    }
    // Quads lie only between neighbouring rings, so 5 stacks give three bands and 2 stacks would
    // give none.
    for (int stack = 1; stack + 1 < stacks; ++stack)
        for (int slice = 0; slice < slices; ++slice) {
            const unsigned a = ring(stack, slice), b = ring(stack, slice + 1);
            const unsigned c = ring(stack + 1, slice), d = ring(stack + 1, slice + 1);
            mesh.Indices.insert(mesh.Indices.end(), {a, b, d, a, d, c});
        }
    return mesh;
}

// One row of quads.
Mesh QuadStrip(int quads)
{
    Mesh mesh = Grid(quads, 1);
    mesh.Name = "quad strip " + std::to_string(quads);
    return mesh;
}

// Triangles of a grid picked at random and shuffled, each rotated at random:
// edges shared by two faces at most, holes and islands.
Mesh Soup(std::mt19937& random, int columns, int rows, double keep)
{
    const Mesh grid = Grid(columns, rows);
    // The vertex count stays that of the full grid, so vertices whose faces were all dropped
    // remain as unused ones.
    Mesh mesh{"soup " + std::to_string(columns) + "x" + std::to_string(rows), {}, grid.VertexCount};
    std::vector<Triangle> triangles;
    std::bernoulli_distribution kept(keep);
    for (size_t index = 0; index < grid.Indices.size(); index += 3)
        if (kept(random)) {
            Triangle triangle = {grid.Indices[index], grid.Indices[index + 1], grid.Indices[index + 2]};
            // A rotation moves the starting corner but keeps the winding: 7 8 13 may become 8 13
            // 7, never 8 7 13.
            std::rotate(triangle.begin(), triangle.begin() + random() % 3, triangle.end());
            triangles.push_back(triangle);
        }
    std::shuffle(triangles.begin(), triangles.end(), random);
    for (const Triangle& triangle : triangles)
        mesh.Indices.insert(mesh.Indices.end(), triangle.begin(), triangle.end());
    return mesh;
}

// Takes its mesh by value, so the caller's copy keeps its order. Only whole triangles move; the
// corners within each stay as they were.
Mesh Shuffled(Mesh mesh, std::mt19937& random)
{
    std::vector<Triangle> triangles;
    for (size_t index = 0; index < mesh.Indices.size(); index += 3)
        triangles.push_back({mesh.Indices[index], mesh.Indices[index + 1], mesh.Indices[index + 2]});
    std::shuffle(triangles.begin(), triangles.end(), random);
    mesh.Indices.clear();
    for (const Triangle& triangle : triangles)
        mesh.Indices.insert(mesh.Indices.end(), triangle.begin(), triangle.end());
    mesh.Name += " shuffled";
    return mesh;
}

std::vector<Mesh> Meshes()
{
    // The fixed seed gives the same meshes on every call within a build. The soups draw from it
    // one after another, so adding one before the others changes those that follow.
    std::mt19937 random(42);
    std::vector<Mesh> meshes = {Grid(1, 1),     Grid(4, 3),      Grid(20, 20),  Grid(60, 40),  QuadStrip(1),
                                QuadStrip(7),   QuadStrip(100),  Torus(8, 6),   Torus(24, 16), Sphere(8, 5),
                                Sphere(24, 12), Soup(random, 10, 10, 0.7), Soup(random, 30, 20, 0.5),
                                Soup(random, 8, 8, 0.95)};
    // The smallest case of two faces sharing an edge: the first runs from 1 to 2 and the second
    // from 2 to 1.
    meshes.push_back({"f0 f1", {2, 0, 1, 2, 1, 3}, 4});
    return meshes;
}

// The same triangle whatever corner it starts at; the winding is kept.
Triangle Canonical(Triangle triangle)
{
    // Puts the smallest corner first: 13 7 8 becomes 7 8 13, while the mirrored 7 13 8 stays
    // different. This is unique only for distinct corners, which the faces from Meshes have.
    std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
    return triangle;
}

std::vector<Triangle> CanonicalList(const std::vector<unsigned>& indices)
{
    std::vector<Triangle> triangles;
    for (size_t index = 0; index + 2 < indices.size(); index += 3)
        triangles.push_back(Canonical({indices[index], indices[index + 1], indices[index + 2]}));
    // Sorting makes the comparison independent of triangle order, while a lost or doubled triangle
    // still shows.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

XArray<uint16_t> Sixteen(const std::vector<unsigned>& indices)
{
    XArray<uint16_t> result;
    // The cast keeps only the low 16 bits, so an index above 65535 would silently name another
    // vertex.
    for (unsigned index : indices)
        result.PushBack(static_cast<uint16_t>(index));
    return result;
}

std::vector<unsigned> Wide(const XArray<uint16_t>& indices) { return std::vector<unsigned>(indices.Begin(), indices.End()); }

} // namespace

TEST(OXStripBuilderReferenceTest, UnstripifiedStripsGiveBackTheTrianglesWithTheirWinding)
{
    for (const Mesh& mesh : Meshes()) {
        SCOPED_TRACE(mesh.Name);
        OXStripBuilder builder;
        XArray<OXStrip*> strips;
        builder.Stripify(Sixteen(mesh.Indices), 0, 16, static_cast<uint16_t>(mesh.VertexCount), strips);
        ASSERT_GT(strips.Size(), 0);
        XArray<uint16_t> joined;
        int count = 0;
        // Stitching must yield a single strip however many Stripify produced, which the count
        // checks below. The strips are read here, so they can be freed only afterwards, while
        // joined is a separate array that stays usable.
        EXPECT_TRUE(builder.JoinStrips(strips, joined, true, &count));
        builder.FreeStrips(strips);
        EXPECT_EQ(count, 1);
        const std::vector<unsigned> strip = Wide(joined);
        // The bound is the largest list a strip of this length can give. The call then returns the
        // number of indices it wrote, and the list is cut to that.
        std::vector<unsigned> list(meshopt_unstripifyBound(strip.size()));
        // The final 0 means that no restart index is used: strips are linked by degenerate
        // triangles, which the unstripifier drops. It flips every second triangle by its position
        // in the strip, so a link of the wrong length comes back as mirrored faces.
        list.resize(meshopt_unstripify(list.data(), strip.data(), strip.size(), 0));
        EXPECT_EQ(CanonicalList(list), CanonicalList(mesh.Indices));
    }
}

TEST(OXStripifierReferenceTest, MissesPerTriangleMatchTheFifoAnalyser)
{
    OXStripifier stripifier;
    for (const Mesh& mesh : Meshes()) {
        SCOPED_TRACE(mesh.Name);
        const XArray<uint16_t> indices = Sixteen(mesh.Indices);
        // Kept as a double so that the division below gives a fractional average rather than a
        // whole number.
        const double triangles = static_cast<double>(mesh.Indices.size() / 3);
        for (int cache = 3; cache <= 32; ++cache) {
            // The two zeros turn off the analyser's limits on warp and primitive group size,
            // leaving a plain FIFO of the given size.
            const meshopt_VertexCacheStatistics statistics = meshopt_analyzeVertexCache(
                mesh.Indices.data(), mesh.Indices.size(), mesh.VertexCount, static_cast<unsigned>(cache), 0, 0);
            // The analyser gives a total and our measure an average per triangle. For Grid(1, 1),
            // two faces over four vertices load each vertex once, so both sides are 4 / 2 = 2.
            EXPECT_NEAR(stripifier.MeasureCacheMisses(indices, cache, false), statistics.vertices_transformed / triangles,
                        1e-6)
                << "cache " << cache;
        }
    }
}

TEST(OXStripifierReferenceTest, OptimizePermutesTheTrianglesAndLowersTheMissesOfShuffledMeshes)
{
    std::mt19937 random(9);
    OXStripifier stripifier;
    for (const Mesh& original : Meshes()) {
        // Scattering the faces first leaves the optimizer something to gain; the grids as
        // generated already visit neighbours one after another.
        const Mesh mesh = Shuffled(original, random);
        SCOPED_TRACE(mesh.Name);
        const XArray<uint16_t> indices = Sixteen(mesh.Indices);
        for (int cache : {3, 8, 16, 32}) {
            SCOPED_TRACE(cache);
            // The cache size is part of Prepare, so the whole sequence of Prepare,
            // BuildVertexTriangles and Optimize runs again for each size.
            stripifier.Prepare(static_cast<int>(mesh.VertexCount), static_cast<int>(mesh.Indices.size() / 3), cache);
            stripifier.BuildVertexTriangles(indices);
            stripifier.Optimize(indices);
            const std::vector<unsigned> optimized = Wide(stripifier.GetOutput());
            // The same triangles, each with its corners as they were.
            std::vector<Triangle> before, after;
            for (size_t index = 0; index < mesh.Indices.size(); index += 3) {
                before.push_back({mesh.Indices[index], mesh.Indices[index + 1], mesh.Indices[index + 2]});
                after.push_back({optimized[index], optimized[index + 1], optimized[index + 2]});
            }
            ASSERT_EQ(optimized.size(), mesh.Indices.size());
            // The triangles are sorted but not made canonical, so a face that comes back rotated
            // to another starting corner counts as a difference.
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
            // Both orders are counted by the analyser, so the gain does not rest on our own
            // measure. A strict gain is asked only from 8 triangles up with a cache smaller than
            // the mesh; otherwise it is enough not to get worse.
            const auto misses = [&](const std::vector<unsigned>& list) {
                return meshopt_analyzeVertexCache(list.data(), list.size(), mesh.VertexCount,
                                                  static_cast<unsigned>(cache), 0, 0)
                    .vertices_transformed;
            };
            // A cache that holds every vertex misses each once whatever the order.
            if (mesh.Indices.size() >= 3 * 8 && static_cast<unsigned>(cache) < mesh.VertexCount)
                EXPECT_LT(misses(optimized), misses(mesh.Indices));
            else
                EXPECT_LE(misses(optimized), misses(mesh.Indices));
        }
    }
}

namespace {

// Folds the indices and one number into a running FNV-1a style hash: xor a byte, then multiply,
// with the overflow wrapping at 64 bits. Each call continues from the value passed in, so the
// order of the calls matters as much as their contents.
uint64_t Fnv(uint64_t value, const XArray<uint16_t>& indices, int extra)
{
    auto mix = [&value](uint8_t byte) { value = (value ^ byte) * 1099511628211ull; };
    for (uint16_t index : indices) {
        // Taking the low byte first by shifts gives the same hash whatever the machine's byte
        // order.
        mix(static_cast<uint8_t>(index));
        mix(static_cast<uint8_t>(index >> 8));
    }
    for (int shift = 0; shift < 32; shift += 8)
        mix(static_cast<uint8_t>(extra >> shift));
    return value;
}

// Lists the optimizer and the strip builder must take as they are: corners
// repeated within a triangle, corners past the vertex count, one vertex in
// many triangles.
std::vector<Mesh> DamagedMeshes()
{
    std::mt19937 random(5);
    std::vector<Mesh> meshes;
    for (int round = 0; round < 3; ++round) {
        Mesh mesh{ "damaged " + std::to_string(round), {}, 40 };
        // Corners 40 to 43 lie past the 40 vertices. With 120 faces over so few values, repeated
        // corners and heavily shared vertices are common too.
        std::uniform_int_distribution<unsigned> corner(0, 43);
        for (int index = 0; index < 3 * 120; ++index)
            mesh.Indices.push_back(corner(random));
        meshes.push_back(mesh);
    }
    Mesh fan{ "fan", {}, 31 };
    // Gives 29 faces that all share vertex 0, with 30 as the highest corner, hence the 31
    // vertices.
    for (unsigned index = 1; index < 30; ++index)
        fan.Indices.insert(fan.Indices.end(), { 0, index, index + 1 });
    meshes.push_back(fan);
    return meshes;
}

} // namespace

// Holds the order both make today: a faster search must choose as before.
TEST(OXStripifierReferenceTest, OptimizeAndStripsKeepTheirOrderOnFixtures)
{
    // The standard leaves the results of shuffles and distributions to the library, so another
    // standard library may build other meshes and need other values in the table below.
    std::mt19937 random(17);
    std::vector<Mesh> meshes;
    // Each mesh is followed by its shuffled twin: 15 meshes make 30 entries, and the 4 damaged
    // ones bring the table to 34. A mesh added in the middle moves the entries after it and also
    // changes the later shuffles.
    for (const Mesh& mesh : Meshes()) {
        meshes.push_back(mesh);
        meshes.push_back(Shuffled(mesh, random));
    }
    for (const Mesh& mesh : DamagedMeshes())
        meshes.push_back(mesh);
    // One hash per mesh, in the order of the vector above. Names are not hashed, so Grid(1, 1) and
    // QuadStrip(1), which have the same faces, share the values at positions 0 and 8.
    const uint64_t expected[] = {
        0x258c8861bb77f88aull, 0xba254bd7106716d2ull, 0x418f7ab3e9a808aeull, 0x404fdb2ac515e8b3ull,
        0xf7c731814d3b2948ull, 0x144d57de96bb0dbeull, 0x0dec9ebdf3488fceull, 0x1d5dc5cfd6b23409ull,
        0x258c8861bb77f88aull, 0xba254bd7106716d2ull, 0xe833e3dd6ba310bfull, 0xc6ae26afa8da03ceull,
        0x40f5d1f1bd38c9e4ull, 0xecfbee3c176f4c85ull, 0xe50fd011fca70577ull, 0x63deccf4dbc766ffull,
        0x2add0ae1b17f66a9ull, 0xc418b3765032a560ull, 0x4a8f91949165aa8eull, 0x22a81c0a0e344b10ull,
        0x259866cb3e17aea3ull, 0x830973f66be48433ull, 0xf939ec5e66647ca4ull, 0x9193163f863b6851ull,
        0xc0bfea2b3674d326ull, 0x53da408574f46015ull, 0x3b10d6381f1f6129ull, 0xf55abe4ed9265ddaull,
        0x8d31b2210cbab7daull, 0x8d31b2210cbab7daull, 0x8f10b1c91b9bb6c1ull, 0x9fb657b7fcdd1df8ull,
        0x84527e424a52cbfbull, 0x528d3f7a6da1b173ull,
    };
    OXStripifier stripifier;
    std::string printed;
    for (size_t index = 0; index < meshes.size(); ++index) {
        const Mesh& mesh = meshes[index];
        SCOPED_TRACE(mesh.Name);
        const XArray<uint16_t> indices = Sixteen(mesh.Indices);
        // The start value is built into every number of the table, so changing it invalidates them
        // all.
        uint64_t value = 1469598103934665603ull;
        // All cache sizes and both ways of joining go into one value. A mismatch therefore names
        // the mesh but not the step, and reordering these loops would change every hash.
        for (int cache : { 1, 3, 8, 16, 32 }) {
            stripifier.Prepare(static_cast<int>(mesh.VertexCount), static_cast<int>(mesh.Indices.size() / 3), cache);
            stripifier.BuildVertexTriangles(indices);
            stripifier.Optimize(indices);
            value = Fnv(value, stripifier.GetOutput(), cache);
        }
        for (bool stitch : { true, false }) {
            OXStripBuilder builder;
            XArray<OXStrip*> strips;
            builder.Stripify(indices, 0, 16, static_cast<uint16_t>(mesh.VertexCount), strips);
            XArray<uint16_t> joined;
            int count = 0;
            const bool complete = builder.JoinStrips(strips, joined, stitch, &count);
            builder.FreeStrips(strips);
            // Packs the strip count and the result of JoinStrips into one number: a complete join
            // into 1 strip is mixed in as 1001, an incomplete one as 1.
            value = Fnv(value, joined, count + (complete ? 1000 : 0));
        }
        char text[32];
        // The cast matches the format, since uint64_t may be a different type of the same width.
        // The text takes 23 characters and a terminator, which fits the buffer.
        std::snprintf(text, sizeof text, "0x%016llxull, ", static_cast<unsigned long long>(value));
        printed += text;
        // Keeps a mesh that has no entry yet from reading past the table; the size check after the
        // loop reports it instead.
        if (index < std::size(expected)) {
            EXPECT_EQ(value, expected[index]);
        }
    }
    // When the number of meshes and entries differs, the message lists all computed values already
    // written as table entries.
    EXPECT_EQ(std::size(expected), meshes.size()) << printed;
}

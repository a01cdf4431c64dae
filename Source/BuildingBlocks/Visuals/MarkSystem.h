#pragma once
// The marks of one "Mark System" block: square marks lying on surfaces and
// trails of points joined by ribbons, taken from a fixed pool of records,
// grouped by material (the group of a material is its newest-to-oldest
// list of records), aged, faded and drawn one group at a time.
//
// Records never come and go except between the free list and the groups;
// when the pool is used up a mark takes the oldest record of its own
// material, and when that material has none the mark is not added. The
// pool is reallocated only by Resize.
#include <cstdint>
#include <memory>
#include <vector>

#include "NuColor.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXDefines.h"
#include "XOpenHashTable.h"

class OX3dEntity;
class OXContext;
class OXObject;
class OXRenderContext;

// Bits 0-1 of a record's kind, and the bit of a square mark that draws the
// whole texture.
enum MarkKind : uint32_t {
    SquareMark = 0,
    TrailStart = 1,
    TrailPoint = 2,
    TrailEnd = 3,
    MarkKindMask = 3,
    WholeTexture = 4,
};

struct MarkRecord
{
    // A square's corners c0 to c3; a trail point's side points A and B,
    // then its centre.
    NuVector Points[4];
    NuColor Color;
    uint32_t PackedColor = 0;
    uint32_t Kind = SquareMark;
    // Squares only: the entity whose space the corners are in, and the
    // object the id named then, to notice that it names another one now.
    OX_ID Referential = 0;
    const OXObject* ReferentialObject = nullptr;
    // Alpha per millisecond while fading, 0 or below.
    float FadeRate = 0.0f;
    // Milliseconds left; 0 for ever; below 0 released at the next update.
    float Life = 0.0f;
    MarkRecord* Older = nullptr;
    MarkRecord* Newer = nullptr;
    // A square's texture rectangle (left, top, right, bottom); a trail
    // point's distances along the trail of its two sides in the first and
    // the third.
    float Texture[4] = {};
    float FadingTime = 0.0f;

    uint32_t BaseKind() const { return Kind & MarkKindMask; }
    bool IsTrail() const { return BaseKind() != SquareMark; }
};

struct MarkGroup
{
    MarkRecord* Newest = nullptr;
    MarkRecord* Oldest = nullptr;
};

// What one "Mark" activation gives.
struct MarkPlacement
{
    NuVector Position;
    NuVector Normal = NuVector(0.0f, 1.0f, 0.0f);
    // The entity whose space position and normal are in; null for the world.
    OX3dEntity* Referential = nullptr;
    NuColor Color = NuColor(1.0f, 1.0f, 1.0f, 1.0f);
    float Size = 1.0f;
    float Lifespan = 5000.0f;
    float FadingTime = 1000.0f;
    NuRect Coordinates = NuRect(0.0f, 0.0f, 0.0f, 0.0f);
    float Offset = 0.0f;
};

class MarkSystem
{
public:
    using GroupTable = XOpenHashTable<MarkGroup, int>;

    // At least one record.
    explicit MarkSystem(int capacity = 200);
    MarkSystem(const MarkSystem&) = delete;
    MarkSystem& operator=(const MarkSystem&) = delete;

    int Capacity() const { return static_cast<int>(m_Pool.size()); }
    int LiveCount() const { return m_Live; }
    const GroupTable& Groups() const { return m_Groups; }
    // The group of the material's id (0 without material), or null.
    const MarkGroup* GroupOf(OX_ID material) const { return m_Groups.FindPtr(static_cast<int>(material)); }

    // Every record goes back to the free list in pool order; no group is
    // left.
    void Reset();
    // A pool of that many records (at least 1), reset.
    void Resize(int capacity);

    // False when no record could be taken.
    bool AddSquare(OX_ID material, const MarkPlacement& placement);
    // A point of the trail the material's newest record continues, or the
    // first of a new one; with end the point closes the trail. False when
    // nothing was added: no record, a point within 0.1 of the previous one,
    // or an end without a trail open.
    bool AddTrailPoint(OX_ID material, const MarkPlacement& placement, bool end);

    // Ages every record by the milliseconds, releasing those whose life
    // ran out at the update before.
    void Update(float milliseconds);

    // Draws every group with its material, in batches of at most 65,532
    // vertices, with the depth bias, in world space; what it changes on the
    // render context is put back.
    void Draw(OXRenderContext& renderContext, OXContext& context, float textureScale);

private:
    MarkRecord* TakeRecord(MarkGroup& group);
    void Unlink(MarkGroup& group, MarkRecord& record);
    void PushNewest(MarkGroup& group, MarkRecord& record);
    void Release(MarkGroup& group, MarkRecord& record);
    void UpdateGroup(MarkGroup& group, float milliseconds);

    std::vector<MarkRecord> m_Pool;
    MarkRecord* m_Free = nullptr;
    int m_Live = 0;
    GroupTable m_Groups;
};

// The library's mark systems, one for each block, by context and
// behaviour id; a block's "Pointer" local is never read.
MarkSystem* FindMarkSystem(OXContext* context, OX_ID behavior);
// A new mark system for the block, in place of any it had.
MarkSystem& MakeMarkSystem(OXContext* context, OX_ID behavior, int capacity);
void ForgetMarkSystem(OXContext* context, OX_ID behavior);
// Every mark system of the context, when it ends.
void ForgetMarkSystems(OXContext* context);

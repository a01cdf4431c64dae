/*
 * Picks the floors a shadow square can fall on and records them for its owner. A coarse test on
 * world boxes comes first, then a finer one in each floor's own frame against the square's size.
 * Ids, positions and scales share one index, so the record and the frames must be read together.
 */
#include "ShadowFloors.h"

#include <cmath>

#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "XObjectPointerArray.h"

void CollectShadowFloors(SimpleShadowData& record, OX3dEntity& owner, OXBehavior& behavior, ShadowFloorFrames& frames,
                         float maximumHeight)
{
    // Reset before any early return, so a failure leaves no floors from an earlier call.
    record.FloorCount = 0;
    OXContext* context = behavior.GetOXContext();
    auto* floors = context ? static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID)) : nullptr;
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    if (!floors || !attributes)
        return;
    const NuBbox ownerBox = owner.GetBoundingBox(0);
    // The inverse of the square's side, from the owner's x width alone: a width of 2 and a size
    // scale of 2 give 1 / 4 = 0.25. A zero width gives no finite value and ends the search.
    const float scale = 1.0f / ((ownerBox.Max.x - ownerBox.Min.x) * record.SizeScale);
    if (!std::isfinite(scale))
        return;
    const XObjectPointerArray& candidates = attributes->GetGlobalAttributeListPtr(floors->GetFloorAttribute());
    for (int index = 0; index < candidates.Size() && record.FloorCount < MaximumShadowFloors; ++index) {
        OX3dEntity* floor = OX3dEntity::Cast(candidates[index]);
        if (!floor || !floor->IsVisible() || floor->IsAllOutsideFrustum())
            continue;
        const NuBbox floorBox = floor->GetBoundingBox(0);
        // The height test passes a floor that cuts into the owner, since the gap is then negative.
        const bool under = floorBox.Min.x <= ownerBox.Max.x && floorBox.Min.z <= ownerBox.Max.z &&
                           ownerBox.Min.x <= floorBox.Max.x && ownerBox.Min.z <= floorBox.Max.z &&
                           floorBox.Min.y <= ownerBox.Max.y && ownerBox.Min.y - floorBox.Max.y <= maximumHeight;
        if (!under)
            continue;
        NuVector position;
        owner.GetPosition(&position, floor);
        const NuBbox& local = floor->GetBoundingBox(1);
        NuVector floorScale;
        floor->GetScale(&floorScale, 1);
        // In units of the square's side, the square spans -0.5 to 0.5 around the owner. With a
        // scale of 0.25, a floor ending 2 units short of the owner still touches it.
        const bool overlaps = (local.Max.x - position.x) * floorScale.x * scale >= -0.5f &&
                              (local.Min.x - position.x) * floorScale.x * scale <= 0.5f &&
                              (local.Max.z - position.z) * floorScale.z * scale >= -0.5f &&
                              (local.Min.z - position.z) * floorScale.z * scale <= 0.5f;
        if (!overlaps)
            continue;
        frames.Positions[record.FloorCount] = position;
        frames.Scales[record.FloorCount] = floorScale;
        record.FloorIds[record.FloorCount] = static_cast<int32_t>(floor->GetID());
        ++record.FloorCount;
    }
}

// The sweep-and-prune obstacle index: the touching rule of box queries, the
// superset of entity queries and the pairs on three axes, on fixed cases and
// on random adds, removes and moves against brute force over the index's own
// boxes and against Bullet's 32-bit axis sweep over the same boxes.
#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "CollisionsFixture.h"
#include "ObstacleIndex.h"

namespace {

using collisionstest::CollisionsTest;
using PairSet = std::set<std::pair<OX_ID, OX_ID>>;

// Puts the smaller ID first, so that (7, 3) and (3, 7) become the same entry of a PairSet
// whichever way round the index or Bullet reports the pair.
std::pair<OX_ID, OX_ID> Ordered(OX_ID a, OX_ID b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

class ObstacleIndexTest : public CollisionsTest
{
protected:
    // An entity whose world box is the one given.
    OX3dEntity* Obstacle(const NuVector& low, const NuVector& high, const char* name = "obstacle")
    {
        // The entity stands at the centre of the wanted box and its local box is given relative to
        // that centre. For (0, 0, 0) to (1, 1, 1) that is position 0.5 and a local box from -0.5
        // to 0.5 on each axis. A later SetPosition therefore names the new centre, not a corner.
        OX3dEntity* entity = Entity(name, (low + high) * 0.5f);
        const NuBbox box((low - high) * 0.5f, (high - low) * 0.5f);
        entity->SetBoundingBox(&box, 1);
        return entity;
    }

    // Copies a result into a vector, so that comparisons check the order of the entities as well
    // as which ones are there.
    std::vector<OX3dEntity*> Listed(const XArray<OX3dEntity*>& list)
    {
        return std::vector<OX3dEntity*>(list.begin(), list.end());
    }

    // Checks what must hold between queries whatever was added, moved or removed. It does not look
    // at the order of the endpoints; ExpectSorted does that.
    void ExpectInvariants()
    {
        std::set<OX3dEntity*> entities;
        std::map<const ObstacleProxy*, int> endpoints[3];
        for (int index = 0; index < index_.GetProxyCount(); ++index) {
            const ObstacleProxy* proxy = index_.GetProxy(index);
            EXPECT_TRUE(entities.insert(proxy->Entity).second) << "one proxy per entity";
            EXPECT_EQ(proxy->Marks, 0) << "marks between queries";
        }
        for (int axis = 0; axis < 3; ++axis) {
            // The size and the counts are both needed. The size alone would pass with one proxy
            // listed three times and another once, the counts alone with a proxy missing from the
            // axis altogether.
            EXPECT_EQ(index_.GetEndpoints(axis).Size(), 2 * index_.GetProxyCount());
            for (const ObstacleEndpoint& endpoint : index_.GetEndpoints(axis))
                ++endpoints[axis][endpoint.Proxy];
            for (const auto& [proxy, count] : endpoints[axis])
                EXPECT_EQ(count, 2) << "axis " << axis;
        }
    }

    // Equal neighbours are allowed, since touching boxes share endpoint values. Value is followed
    // as a pointer, so this reads the boxes as they are now. A NaN endpoint fails any such
    // comparison, so this check suits only boxes made of numbers.
    void ExpectSorted()
    {
        for (int axis = 0; axis < 3; ++axis) {
            const XArray<ObstacleEndpoint>& endpoints = index_.GetEndpoints(axis);
            for (int at = 1; at < endpoints.Size(); ++at)
                EXPECT_LE(*endpoints[at - 1].Value, *endpoints[at].Value);
        }
    }

    ObstacleIndex index_;
};

TEST_F(ObstacleIndexTest, TouchingBoxesFollowTheTouchingRule)
{
    OX3dEntity* first = Obstacle(NuVector(0, 0, 0), NuVector(1, 1, 1), "first");
    OX3dEntity* second = Obstacle(NuVector(1, 0, 0), NuVector(2, 1, 1), "second");
    index_.Add(first, 0);
    index_.Add(second, 0);
    // The first box's Max x is the second's Min x.
    EXPECT_EQ(Listed(index_.QueryBox(first->GetBoundingBox(0))), (std::vector<OX3dEntity*>{ first, second }));
    // The rule is one-sided. A box is found if its Min is at most the query's Max and its Max is
    // strictly above the query's Min. Here the first box's Max x of 1 is not above the query's Min
    // x of 1, so it is left out, while the query above took in the second box at the same touching
    // value.
    EXPECT_EQ(Listed(index_.QueryBox(second->GetBoundingBox(0))), (std::vector<OX3dEntity*>{ second }));
    ExpectInvariants();
}

TEST_F(ObstacleIndexTest, EntityQueriesAreASupersetOfBoxQueries)
{
    OX3dEntity* entity = Obstacle(NuVector(0, 0, 0), NuVector(1, 1, 1), "entity");
    OX3dEntity* beyond = Obstacle(NuVector(5, 5, 5), NuVector(6, 6, 6), "beyond");
    OX3dEntity* before = Obstacle(NuVector(-3, -3, -3), NuVector(-2, -2, -2), "before");
    for (OX3dEntity* obstacle : { entity, beyond, before })
        index_.Add(obstacle, 0);
    // An entity query tests only that the other box's Max lies above the entity's Min on each
    // axis. The box at 5 to 6 passes although it is far away, the one ending at -2 fails against
    // 0, and the entity itself is left out.
    EXPECT_EQ(Listed(index_.QueryEntity(entity)), (std::vector<OX3dEntity*>{ beyond }));
    // The box query also bounds the other side, so the box starting at 5 is dropped against a Max
    // of 1. The entity's own box is not treated specially and is found.
    EXPECT_EQ(Listed(index_.QueryBox(entity->GetBoundingBox(0))), (std::vector<OX3dEntity*>{ entity }));
    EXPECT_TRUE(index_.QueryEntity(Entity("not indexed")).IsEmpty());
    ExpectInvariants();
}

TEST_F(ObstacleIndexTest, PairsOverlapOnAllThreeAxes)
{
    OX3dEntity* a = Obstacle(NuVector(0, 0, 0), NuVector(2, 2, 2), "a");
    OX3dEntity* b = Obstacle(NuVector(1, 1, 1), NuVector(3, 3, 3), "b");
    // Overlaps a on x and y only.
    OX3dEntity* c = Obstacle(NuVector(1, 1, 5), NuVector(3, 3, 6), "c");
    for (OX3dEntity* obstacle : { a, b, c })
        index_.Add(obstacle, 0);
    // On z, c spans 5 to 6 while a ends at 2 and b at 3, so a and b are the only pair that meets
    // on all three axes.
    const XArray<ObstaclePair>& pairs = index_.ComputePairs();
    ASSERT_EQ(pairs.Size(), 1);
    EXPECT_EQ(Ordered(pairs[0].First, pairs[0].Second), Ordered(a->GetID(), b->GetID()));
    // The counter is emptied each time.
    EXPECT_EQ(index_.ComputePairs().Size(), 1);
}

TEST_F(ObstacleIndexTest, AddingTwiceKeepsOneProxyAndRemovingUnknownsDoesNothing)
{
    OX3dEntity* entity = Obstacle(NuVector(0, 0, 0), NuVector(1, 1, 1));
    index_.Add(entity, 1);
    // The second Add must change neither count; a second proxy would put the obstacle twice into
    // the endpoint lists and the query results.
    index_.Add(entity, 1);
    EXPECT_EQ(index_.GetProxyCount(), 1);
    EXPECT_EQ(index_.GetMovingCount(), 1);
    index_.Remove(Entity("unknown"));
    index_.Remove(nullptr);
    EXPECT_EQ(index_.GetProxyCount(), 1);
    ExpectInvariants();
    index_.Remove(entity);
    EXPECT_EQ(index_.GetProxyCount(), 0);
    EXPECT_EQ(index_.GetMovingCount(), 0);
    // The box reaches far around the removed obstacle, so an endpoint or a proxy left behind by
    // Remove would show up here.
    EXPECT_TRUE(index_.QueryBox(NuBbox(NuVector(-9, -9, -9), NuVector(9, 9, 9))).IsEmpty());
    EXPECT_TRUE(index_.ComputePairs().IsEmpty());
}

TEST_F(ObstacleIndexTest, MovingBoxesGrowUntilReset)
{
    OX3dEntity* moving = Obstacle(NuVector(0, 0, 0), NuVector(1, 1, 1), "moving");
    OX3dEntity* fixed = Obstacle(NuVector(10, 0, 0), NuVector(11, 1, 1), "fixed");
    index_.Add(moving, 1);
    index_.Add(fixed, 0);
    // This is a centre, so both obstacles now occupy (4, 0, 0) to (5, 1, 1). The index does not
    // know yet; it learns of it through the calls below, and for the fixed obstacle only through
    // Refresh.
    const NuVector step(4.5f, 0.5f, 0.5f);
    moving->SetPosition(&step);
    fixed->SetPosition(&step);
    index_.GrowMovingBoxes();
    ExpectSorted();
    // The moving box covers where it was and where it is; the fixed one keeps its box.
    EXPECT_EQ(index_.GetProxy(0)->Box, NuBbox(NuVector(0, 0, 0), NuVector(5, 1, 1)));
    EXPECT_EQ(index_.GetProxy(1)->Box, NuBbox(NuVector(10, 0, 0), NuVector(11, 1, 1)));
    // Resetting drops the stretch already covered: the box of 0 to 5 on x shrinks to the present 4
    // to 5.
    index_.ResetMovingBoxes();
    EXPECT_EQ(index_.GetProxy(0)->Box, NuBbox(NuVector(4, 0, 0), NuVector(5, 1, 1)));
    index_.Refresh();
    EXPECT_EQ(index_.GetProxy(1)->Box, NuBbox(NuVector(4, 0, 0), NuVector(5, 1, 1)));
    ExpectSorted();
    // Both boxes are now identical, so their endpoints tie on each axis and the pair must still be
    // found exactly once.
    EXPECT_EQ(index_.ComputePairs().Size(), 1);
}

TEST_F(ObstacleIndexTest, HierarchicalObstaclesUseTheBoxOfTheirChildren)
{
    OX3dEntity* parent = Obstacle(NuVector(0, 0, 0), NuVector(1, 1, 1), "parent");
    OX3dEntity* child = Obstacle(NuVector(5, 0, 0), NuVector(6, 1, 1), "child");
    parent->AddChild(child, 1);
    // The flag is set before Add, so that the box the index takes is the hierarchical one. The
    // result joins the parent's 0 to 1 and the child's 5 to 6 into 0 to 6 on x; the 6 also shows
    // that the child kept its world position under the parent.
    parent->SetEntityFlags(parent->GetEntityFlags() | OX_3DENTITY_HIERARCHICALOBSTACLE);
    index_.Add(parent, 0);
    EXPECT_EQ(index_.GetProxy(0)->Box, NuBbox(NuVector(0, 0, 0), NuVector(6, 1, 1)));
}

TEST_F(ObstacleIndexTest, ClearReleasesTheProxiesAndEmptyListsForgetsThem)
{
    // Half of the obstacles are added as moving, so the zero moving count expected below is a real
    // change.
    for (int count = 0; count < 250; ++count)
        index_.Add(Obstacle(NuVector(float(count), 0, 0), NuVector(count + 0.5f, 1, 1)), count % 2);
    EXPECT_EQ(index_.GetPoolBlockCount(), 3);
    // EmptyLists drops the proxies but keeps the three blocks for later adds; Clear is what gives
    // the blocks back.
    index_.EmptyLists();
    EXPECT_EQ(index_.GetProxyCount(), 0);
    EXPECT_EQ(index_.GetMovingCount(), 0);
    EXPECT_EQ(index_.GetPoolBlockCount(), 3);
    index_.Clear();
    EXPECT_EQ(index_.GetPoolBlockCount(), 0);
}

// The index's boxes mirrored into Bullet's broad phase.
class BulletSweep
{
public:
    // The bounds must hold the obstacles, which start between 100 and 166 on each axis, and the
    // 2000 handles exceed the 300 obstacles there can be. Over a range of 512 the 32-bit endpoints
    // are finer than the spacing of floats near 100, so rounding to them should not turn a gap
    // into an overlap.
    BulletSweep() : m_Sweep(btVector3(0, 0, 0), btVector3(512, 512, 512), 2000) {}
    ~BulletSweep()
    {
        // The body of a destructor runs before the members are destroyed, so the sweep is still
        // alive to take its proxies back.
        for (auto& [entity, proxy] : m_Proxies)
            m_Sweep.destroyProxy(proxy, nullptr);
    }

    // Brings Bullet to the index's present set of boxes: new entities get a proxy, known ones are
    // moved, and those no longer indexed are destroyed. Proxies are looked up by entity, so an
    // obstacle removed and added again between two calls simply keeps its Bullet proxy.
    void Mirror(const ObstacleIndex& index)
    {
        std::set<OX3dEntity*> present;
        for (int at = 0; at < index.GetProxyCount(); ++at) {
            const ObstacleProxy& proxy = *index.GetProxy(at);
            present.insert(proxy.Entity);
            const btVector3 low(proxy.Box.Min.x, proxy.Box.Min.y, proxy.Box.Min.z);
            const btVector3 high(proxy.Box.Max.x, proxy.Box.Max.y, proxy.Box.Max.z);
            auto found = m_Proxies.find(proxy.Entity);
            // Group 1 against mask -1 accepts any other proxy of this sweep, so no pair is
            // filtered out. The entity is stored as the client object, which Pairs casts back to
            // get the IDs.
            if (found == m_Proxies.end())
                m_Proxies[proxy.Entity] = m_Sweep.createProxy(low, high, 0, proxy.Entity, 1, -1, nullptr);
            else
                m_Sweep.setAabb(found->second, low, high, nullptr);
        }
        // erase returns the next iterator, so the loop steps forward itself only over the entries
        // it keeps.
        for (auto it = m_Proxies.begin(); it != m_Proxies.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            m_Sweep.destroyProxy(it->second, nullptr);
            it = m_Proxies.erase(it);
        }
    }

    PairSet Pairs()
    {
        PairSet pairs;
        btOverlappingPairCache* cache = m_Sweep.getOverlappingPairCache();
        for (int at = 0; at < cache->getNumOverlappingPairs(); ++at) {
            const btBroadphasePair& pair = cache->getOverlappingPairArrayPtr()[at];
            pairs.insert(Ordered(static_cast<OX3dEntity*>(pair.m_pProxy0->m_clientObject)->GetID(),
                                 static_cast<OX3dEntity*>(pair.m_pProxy1->m_clientObject)->GetID()));
        }
        return pairs;
    }

private:
    bt32BitAxisSweep3 m_Sweep;
    std::map<OX3dEntity*, btBroadphaseProxy*> m_Proxies;
};

// Both ends count as inside: 0 to 1 and 1 to 2 overlap here. This is the rule for pairs, unlike
// the box query, which needs a Max strictly above the query's Min.
bool OverlapsOn(const NuBbox& a, const NuBbox& b, int axis)
{
    return a.Min[axis] <= b.Max[axis] && b.Min[axis] <= a.Max[axis];
}

TEST_F(ObstacleIndexTest, RandomAddsRemovesAndMovesMatchBruteForceAndBullet)
{
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> place(100.0f, 160.0f);
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    std::uniform_real_distribution<float> nudge(-0.6f, 0.6f);
    std::uniform_int_distribution<int> action(0, 9);
    std::vector<OX3dEntity*> outside;
    std::vector<OX3dEntity*> inside;
    for (int count = 0; count < 300; ++count) {
        const NuVector low(place(random), place(random), place(random));
        outside.push_back(Obstacle(low, low + NuVector(size(random), size(random), size(random))));
    }
    BulletSweep bullet;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Mostly adds at first, then removes and moves.
        for (int change = 0; change < 20; ++change) {
            const int what = action(random);
            // Of the ten values, 0 to 5 add, 6 and 7 remove, 8 and 9 move. With nothing inside,
            // any value adds; with nothing left outside, 0 to 5 fall through to the removal.
            if ((what < 6 || inside.empty()) && !outside.empty()) {
                std::uniform_int_distribution<size_t> pick(0, outside.size() - 1);
                const size_t at = pick(random);
                // Of the usual adding values 0 to 5, 0 and 3 add the obstacle as moving, the other
                // four as fixed.
                index_.Add(outside[at], what % 3 == 0);
                inside.push_back(outside[at]);
                outside.erase(outside.begin() + static_cast<long>(at));
            } else if (what < 8 && !inside.empty()) {
                std::uniform_int_distribution<size_t> pick(0, inside.size() - 1);
                const size_t at = pick(random);
                index_.Remove(inside[at]);
                outside.push_back(inside[at]);
                inside.erase(inside.begin() + static_cast<long>(at));
            } else {
                // Fixed obstacles are nudged too, so their boxes in the index go stale until the
                // next Refresh. The checks below compare against the index's boxes and not the
                // entities' positions, so this does not upset them.
                for (OX3dEntity* entity : inside) {
                    NuVector position;
                    entity->GetPosition(&position);
                    position = position + NuVector(nudge(random), nudge(random), nudge(random));
                    entity->SetPosition(&position);
                }
            }
        }
        if (round % 5 == 4)
            index_.Refresh();
        // The growth comes before the checks, because queries and pairs are meant to see moving
        // obstacles over the whole stretch travelled in this round.
        index_.GrowMovingBoxes();
        ExpectSorted();
        ExpectInvariants();
        EXPECT_GT(index_.GetPoolBlockCount(), 0);

        // Brute force over the index's own boxes, in insertion order.
        std::vector<const ObstacleProxy*> proxies;
        for (int at = 0; at < index_.GetProxyCount(); ++at)
            proxies.push_back(index_.GetProxy(at));
        for (int query = 0; query < 8 && !proxies.empty(); ++query) {
            // Steps of 37 spread the probes over the list: with 50 proxies they are 0, 37, 24, 11,
            // 48, 35, 22 and 9.
            const ObstacleProxy& probe = *proxies[static_cast<size_t>(query * 37) % proxies.size()];
            // This is the entity's present box, which may differ from its box in the index if it
            // was moved. The Max is then only ever raised, so the query box does not turn inside
            // out.
            NuBbox box = probe.Entity->GetBoundingBox(0);
            box.Max = box.Max + NuVector(std::fabs(nudge(random)));
            std::vector<OX3dEntity*> touching;
            std::vector<OX3dEntity*> open;
            std::set<OX3dEntity*> overlapping;
            for (const ObstacleProxy* proxy : proxies) {
                bool touches = true;
                bool opens = proxy != &probe;
                for (int axis = 0; axis < 3; ++axis) {
                    // The one-sided rule of TouchingBoxesFollowTheTouchingRule: at most on the
                    // upper side, strictly above on the lower.
                    touches = touches && proxy->Box.Min[axis] <= box.Max[axis] && proxy->Box.Max[axis] > box.Min[axis];
                    // Only the lower side is tested and against the probe's box in the index,
                    // which is what makes an entity query a superset rather than an exact answer.
                    opens = opens && proxy->Box.Max[axis] > probe.Box.Min[axis];
                }
                if (touches)
                    touching.push_back(proxy->Entity);
                if (opens)
                    open.push_back(proxy->Entity);
                if (proxy != &probe && OverlapsOn(proxy->Box, probe.Box, 0) && OverlapsOn(proxy->Box, probe.Box, 1) &&
                    OverlapsOn(proxy->Box, probe.Box, 2))
                    overlapping.insert(proxy->Entity);
            }
            EXPECT_EQ(Listed(index_.QueryBox(box)), touching);
            const std::vector<OX3dEntity*> superset = Listed(index_.QueryEntity(probe.Entity));
            EXPECT_EQ(superset, open);
            for (OX3dEntity* entity : overlapping)
                EXPECT_NE(std::find(superset.begin(), superset.end(), entity), superset.end());
            // Repeated after each query, since marks left standing would spoil the counting of the
            // next one.
            ExpectInvariants();
        }

        PairSet expected;
        for (size_t first = 0; first < proxies.size(); ++first)
            for (size_t second = first + 1; second < proxies.size(); ++second)
                if (OverlapsOn(proxies[first]->Box, proxies[second]->Box, 0) &&
                    OverlapsOn(proxies[first]->Box, proxies[second]->Box, 1) &&
                    OverlapsOn(proxies[first]->Box, proxies[second]->Box, 2))
                    expected.insert(Ordered(proxies[first]->Entity->GetID(), proxies[second]->Entity->GetID()));
        PairSet pairs;
        // The IDs are ordered before the insertion, so a pair listed once each way round is caught
        // as a duplicate too.
        for (const ObstaclePair& pair : index_.ComputePairs())
            EXPECT_TRUE(pairs.insert(Ordered(pair.First, pair.Second)).second) << "a pair listed twice";
        EXPECT_EQ(pairs, expected);
        // Mirrored before the reset below, so that Bullet sees the same grown boxes the pairs were
        // computed from.
        bullet.Mirror(index_);
        EXPECT_EQ(pairs, bullet.Pairs());
        // Ends the round's stretch, so that the growth of the next round starts from the present
        // boxes.
        index_.ResetMovingBoxes();
    }
    EXPECT_GT(index_.GetPoolBlockCount(), 1);
}

// The one-sweep pair computation against the count over three sweeps, pair
// for pair and in the same first-second order, where endpoints tie (boxes
// on a coarse lattice, flat ones among them) and where boxes are not
// numbers (a Max may then lie before its Min in a list).
TEST_F(ObstacleIndexTest, OneSweepFindsThePairsTheThreeSweepsCount)
{
    std::mt19937 random(73u);
    // Whole corners from 0 to 6 and sizes from 0 to 2 make many of the 120 boxes share endpoint
    // values; a size of 0 gives a flat box whose Min and Max tie with each other.
    std::uniform_int_distribution<int> corner(0, 6);
    std::uniform_int_distribution<int> size(0, 2);
    std::uniform_int_distribution<int> step(-1, 1);
    std::uniform_int_distribution<int> kind(0, 19);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<OX3dEntity*> entities;
    for (int count = 0; count < 120; ++count) {
        NuVector low(static_cast<float>(corner(random)), static_cast<float>(corner(random)),
                     static_cast<float>(corner(random)));
        NuVector high = low + NuVector(static_cast<float>(size(random)), static_cast<float>(size(random)),
                                       static_cast<float>(size(random)));
        // About one box in twenty. Obstacle works out both the centre and the local box from this
        // corner, so the NaN reaches the entity's y position and both y ends of its local box.
        if (kind(random) == 0)
            high.y = nan;
        entities.push_back(Obstacle(low, high));
        index_.Add(entities.back(), count % 4 == 0);
    }
    using Listing = std::multiset<std::pair<OX_ID, OX_ID>>;
    // A multiset of unordered IDs is stricter than a PairSet: a pair listed twice, or as (7, 3) in
    // one list and (3, 7) in the other, makes the comparison fail.
    const auto listing = [](const XArray<ObstaclePair>& pairs) {
        Listing listed;
        for (const ObstaclePair& pair : pairs)
            listed.insert({ pair.First, pair.Second });
        return listed;
    };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Each third entity moves, by whole steps on x and z, so the ties of the lattice survive
        // the moves. Only those whose number also divides by 4 were added as moving; the others
        // keep their old box until a Refresh.
        for (size_t at = 0; at < entities.size(); at += 3) {
            NuVector position;
            entities[at]->GetPosition(&position);
            position = position + NuVector(static_cast<float>(step(random)), 0.0f, static_cast<float>(step(random)));
            entities[at]->SetPosition(&position);
        }
        // Rounds 6, 13, 20 and 27 remove the entities of those numbers. They stay in the vector,
        // and 6 and 27 even go on moving, outside the index.
        if (round % 7 == 6)
            index_.Remove(entities[static_cast<size_t>(round)]);
        if (round % 3 == 2)
            index_.Refresh();
        index_.GrowMovingBoxes();
        // Both computations run on the same grown boxes with nothing changed in between, and the
        // first result is copied out before the second is asked for.
        const Listing counted = listing(index_.ComputePairsByCounting());
        const Listing swept = listing(index_.ComputePairs());
        // Two empty lists would be equal as well, so this keeps the comparison from passing on
        // nothing.
        EXPECT_FALSE(counted.empty());
        EXPECT_EQ(swept, counted);
        index_.ResetMovingBoxes();
    }
}

} // namespace

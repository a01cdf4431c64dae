#include "ObstacleIndex.h"

#include <algorithm>

#include "OX3dEntity.h"

namespace {

constexpr uint16_t AllAxes = 0x7;

const float* Coordinate(ObstacleProxy* proxy, int axis, int isMax)
{
    const NuVector& corner = isMax ? proxy->Box.Max : proxy->Box.Min;
    return &corner.x + axis;
}

// Grows box to contain other.
void Enclose(NuBbox& box, const NuBbox& other)
{
    box.Max = Maximize(box.Max, other.Max);
    box.Min = Minimize(box.Min, other.Min);
}

// Insertion sort: linear on the nearly sorted lists of one frame after the
// other, and it never swaps equal values.
void SortByValue(XArray<ObstacleEndpoint>& endpoints)
{
    ObstacleEndpoint* begin = endpoints.Begin();
    const int count = endpoints.Size();
    for (int index = 1; index < count; ++index) {
        const float value = *begin[index].Value;
        if (*begin[index - 1].Value <= value)
            continue;
        const ObstacleEndpoint moved = begin[index];
        int hole = index;
        while (hole > 0 && *begin[hole - 1].Value > value) {
            begin[hole] = begin[hole - 1];
            --hole;
        }
        begin[hole] = moved;
    }
}

} // namespace

NuBbox ObstacleIndex::CurrentBox(OX3dEntity& entity)
{
    if (entity.GetEntityFlags() & OX_3DENTITY_HIERARCHICALOBSTACLE)
        return entity.GetHierarchicalBox(0);
    return entity.GetBoundingBox(0);
}

ObstacleProxy* ObstacleIndex::ProxyOf(OX3dEntity* entity) const
{
    ObstacleProxy* proxy = nullptr;
    m_ProxyOfEntity.LookUp(entity, proxy);
    return proxy;
}

void ObstacleIndex::InsertEndpoint(int axis, ObstacleProxy* proxy, int isMax)
{
    XArray<ObstacleEndpoint>& endpoints = m_Endpoints[axis];
    const ObstacleEndpoint endpoint = { proxy, Coordinate(proxy, axis, isMax), static_cast<uint32_t>(isMax) };
    // After every endpoint whose value is at most its own.
    const float value = *endpoint.Value;
    const ObstacleEndpoint* position =
        std::upper_bound(endpoints.Begin(), endpoints.End(), value,
                         [](float wanted, const ObstacleEndpoint& other) { return wanted < *other.Value; });
    endpoints.Insert(static_cast<int>(position - endpoints.Begin()), endpoint);
}

void ObstacleIndex::Add(OX3dEntity* entity, int moving)
{
    if (!entity || ProxyOf(entity))
        return;
    ObstacleProxy* proxy = m_Pool.Take();
    if (!proxy)
        return;
    proxy->Box = CurrentBox(*entity);
    proxy->Entity = entity;
    m_Proxies.PushBack(proxy);
    m_ProxyOfEntity.Insert(entity, proxy);
    for (int axis = 0; axis < 3; ++axis) {
        InsertEndpoint(axis, proxy, 0);
        InsertEndpoint(axis, proxy, 1);
    }
    if (moving) {
        proxy->Moving = 1;
        m_Moving.PushBack(proxy);
    }
}

void ObstacleIndex::RemoveEndpoints(ObstacleProxy* proxy)
{
    for (XArray<ObstacleEndpoint>& endpoints : m_Endpoints) {
        ObstacleEndpoint* kept =
            std::remove_if(endpoints.Begin(), endpoints.End(),
                           [proxy](const ObstacleEndpoint& endpoint) { return endpoint.Proxy == proxy; });
        endpoints.Resize(static_cast<int>(kept - endpoints.Begin()));
    }
}

void ObstacleIndex::Remove(OX3dEntity* entity)
{
    ObstacleProxy* proxy = entity ? ProxyOf(entity) : nullptr;
    if (!proxy)
        return;
    m_Proxies.Remove(proxy);
    if (proxy->Moving)
        m_Moving.Remove(proxy);
    RemoveEndpoints(proxy);
    m_ProxyOfEntity.Remove(entity);
    m_PairCounter.Remove(proxy);
    m_Pool.Release(proxy);
}

void ObstacleIndex::EmptyLists()
{
    m_Proxies.Resize(0);
    m_Moving.Resize(0);
    for (XArray<ObstacleEndpoint>& endpoints : m_Endpoints)
        endpoints.Resize(0);
    m_ProxyOfEntity.Clear();
    m_PairCounter.Clear();
}

void ObstacleIndex::Clear()
{
    EmptyLists();
    m_Pool.Clear();
}

void ObstacleIndex::SortEndpoints()
{
    for (XArray<ObstacleEndpoint>& endpoints : m_Endpoints)
        SortByValue(endpoints);
}

void ObstacleIndex::Refresh()
{
    for (ObstacleProxy* proxy : m_Proxies)
        proxy->Box = CurrentBox(*proxy->Entity);
    SortEndpoints();
}

void ObstacleIndex::GrowMovingBoxes()
{
    for (ObstacleProxy* proxy : m_Moving)
        Enclose(proxy->Box, CurrentBox(*proxy->Entity));
    SortEndpoints();
}

void ObstacleIndex::ResetMovingBoxes()
{
    for (ObstacleProxy* proxy : m_Moving)
        proxy->Box = CurrentBox(*proxy->Entity);
}

void ObstacleIndex::ClearMarks()
{
    for (ObstacleProxy* proxy : m_Proxies)
        proxy->Marks = 0;
}

void ObstacleIndex::CollectMarked()
{
    for (ObstacleProxy* proxy : m_Proxies) {
        if (proxy->Marks == AllAxes)
            m_Results.PushBack(proxy->Entity);
        proxy->Marks = 0;
    }
}

const XArray<OX3dEntity*>& ObstacleIndex::QueryBox(const NuBbox& box)
{
    m_Results.Resize(0);
    for (int axis = 0; axis < 3; ++axis) {
        const uint16_t bit = static_cast<uint16_t>(1u << axis);
        const float low = (&box.Min.x)[axis];
        const float high = (&box.Max.x)[axis];
        const ObstacleEndpoint* endpoint = m_Endpoints[axis].Begin();
        const ObstacleEndpoint* end = m_Endpoints[axis].End();
        const ObstacleEndpoint* first = endpoint;
        // Intervals open at the box's Min: a Max equal to it closes one.
        for (; endpoint != end && *endpoint->Value <= low; ++endpoint) {
            if (endpoint->IsMax)
                endpoint->Proxy->Marks &= static_cast<uint16_t>(~bit);
            else
                endpoint->Proxy->Marks |= bit;
        }
        // Intervals that start inside the box, up to its Max included.
        for (; endpoint != end && *endpoint->Value <= high; ++endpoint)
            if (!endpoint->IsMax)
                endpoint->Proxy->Marks |= bit;
        if (endpoint == first) {
            ClearMarks();
            return m_Results;
        }
    }
    CollectMarked();
    return m_Results;
}

const XArray<OX3dEntity*>& ObstacleIndex::QueryEntity(OX3dEntity* entity)
{
    m_Results.Resize(0);
    ObstacleProxy* own = entity ? ProxyOf(entity) : nullptr;
    if (!own)
        return m_Results;
    for (int axis = 0; axis < 3; ++axis) {
        const uint16_t bit = static_cast<uint16_t>(1u << axis);
        const ObstacleEndpoint* endpoint = m_Endpoints[axis].Begin();
        const ObstacleEndpoint* end = m_Endpoints[axis].End();
        for (; endpoint != end && endpoint->Proxy != own; ++endpoint) {
            if (endpoint->IsMax)
                endpoint->Proxy->Marks &= static_cast<uint16_t>(~bit);
            else
                endpoint->Proxy->Marks |= bit;
        }
        if (endpoint != end)
            ++endpoint;
        for (; endpoint != end; ++endpoint)
            if (!endpoint->IsMax && endpoint->Proxy != own)
                endpoint->Proxy->Marks |= bit;
    }
    own->Marks = 0;
    CollectMarked();
    return m_Results;
}

// The lists are put in ascending order once the three axes are walked.
void ObstacleIndex::CountPartner(ObstacleProxy* first, ObstacleProxy* second)
{
    if (second < first)
        std::swap(first, second);
    m_PairCounter[first].PushBack(second);
}

void ObstacleIndex::Deactivate(ObstacleProxy* proxy)
{
    for (int index = 0; index < m_Active.Size(); ++index)
        if (m_Active[index] == proxy) {
            m_Active[index] = m_Active.Back();
            m_Active.Resize(m_Active.Size() - 1);
            return;
        }
}

void ObstacleIndex::AddPair(ObstacleProxy* first, ObstacleProxy* second)
{
    if (second < first)
        std::swap(first, second);
    m_Pairs.PushBack({ first->Entity->GetID(), second->Entity->GetID() });
}

namespace {

// Whether a sweep of the list finds the proxy on its active list when it
// reaches the endpoint at the place given (another proxy's): its Min came
// before, and its Max not between the two.
bool ActiveAt(const ObstacleProxy& proxy, int axis, uint32_t place)
{
    const uint32_t opens = proxy.Place[axis][0];
    const uint32_t closes = proxy.Place[axis][1];
    return opens < place && (closes > place || closes < opens);
}

// How often the sweep of the axis's list meets the pair: at the Max of
// each while the other is active.
int MeetingsOn(const ObstacleProxy& a, const ObstacleProxy& b, int axis)
{
    return (ActiveAt(b, axis, a.Place[axis][1]) ? 1 : 0) + (ActiveAt(a, axis, b.Place[axis][1]) ? 1 : 0);
}

// For two proxies whose Min lies before their Max on an axis: whether each
// opens before the other closes.
bool MeetOn(const ObstacleProxy& a, const ObstacleProxy& b, int axis)
{
    return a.Place[axis][0] < b.Place[axis][1] && b.Place[axis][0] < a.Place[axis][1];
}

} // namespace

const XArray<ObstaclePair>& ObstacleIndex::ComputePairs()
{
    m_Pairs.Resize(0);
    for (int axis = 0; axis < 3; ++axis) {
        const XArray<ObstacleEndpoint>& endpoints = m_Endpoints[axis];
        for (int place = 0; place < endpoints.Size(); ++place)
            endpoints[place].Proxy->Place[axis][endpoints[place].IsMax ? 1 : 0] = static_cast<uint32_t>(place);
    }
    m_Odd.Resize(0);
    for (ObstacleProxy* proxy : m_Proxies) {
        proxy->Odd = 0;
        for (int axis = 0; axis < 3; ++axis)
            proxy->Odd |= proxy->Place[axis][1] < proxy->Place[axis][0] ? 1u : 0u;
        if (proxy->Odd)
            m_Odd.PushBack(proxy);
    }
    // A pair of ordinary proxies meets once on an axis where they overlap
    // and never elsewhere: the x sweep finds the candidates.
    m_Active.Resize(0);
    for (const ObstacleEndpoint& endpoint : m_Endpoints[0]) {
        ObstacleProxy* proxy = endpoint.Proxy;
        if (proxy->Odd)
            continue;
        if (!endpoint.IsMax) {
            m_Active.PushBack(proxy);
            continue;
        }
        Deactivate(proxy);
        for (ObstacleProxy* other : m_Active)
            if (MeetOn(*proxy, *other, 1) && MeetOn(*proxy, *other, 2))
                AddPair(proxy, other);
    }
    // A proxy whose Max lies before its Min (a box that is not a number)
    // stays active to the end of that list and may meet a partner twice
    // there: its pairs are the ones met exactly three times in all.
    for (int index = 0; index < m_Odd.Size(); ++index) {
        ObstacleProxy* odd = m_Odd[index];
        for (ObstacleProxy* other : m_Proxies) {
            if (other == odd || (other->Odd && other < odd))
                continue;
            if (MeetingsOn(*odd, *other, 0) + MeetingsOn(*odd, *other, 1) + MeetingsOn(*odd, *other, 2) == 3)
                AddPair(odd, other);
        }
    }
    return m_Pairs;
}

const XArray<ObstaclePair>& ObstacleIndex::ComputePairsByCounting()
{
    m_Pairs.Resize(0);
    for (const XArray<ObstacleEndpoint>& endpoints : m_Endpoints) {
        m_Active.Resize(0);
        for (const ObstacleEndpoint& endpoint : endpoints) {
            if (!endpoint.IsMax) {
                m_Active.PushBack(endpoint.Proxy);
                continue;
            }
            Deactivate(endpoint.Proxy);
            for (ObstacleProxy* other : m_Active)
                CountPartner(endpoint.Proxy, other);
        }
    }
    for (auto it = m_PairCounter.Begin(); it != m_PairCounter.End(); ++it) {
        XArray<ObstacleProxy*>& partners = *it;
        ObstacleProxy* first = it.GetKey();
        std::sort(partners.Begin(), partners.End());
        for (int index = 0; index < partners.Size();) {
            int run = 1;
            while (index + run < partners.Size() && partners[index + run] == partners[index])
                ++run;
            if (run == 3)
                m_Pairs.PushBack({ first->Entity->GetID(), partners[index]->Entity->GetID() });
            index += run;
        }
        partners.Resize(0);
    }
    return m_Pairs;
}

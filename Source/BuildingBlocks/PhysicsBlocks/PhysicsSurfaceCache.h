#pragma once
// The compiled collision surfaces, shared by every entity physicalized with
// the same surface name (exact, case-sensitive) and the same scale: a
// surface is compiled from scaled points, so another scale needs its own.
#include <memory>

#include "NuVector.h"
#include "XHashFun.h"
#include "XNodeHashTable.h"
#include "XString.h"

namespace OxPlatform {
class PhysicsSurface;
}

struct PhysicsSurfaceKey
{
    XString Name;
    NuVector Scale;

    friend bool operator==(const PhysicsSurfaceKey& left, const PhysicsSurfaceKey& right)
    {
        return XEqual<XString>()(left.Name, right.Name) && left.Scale.x == right.Scale.x &&
               left.Scale.y == right.Scale.y && left.Scale.z == right.Scale.z;
    }
};

template <>
struct XHashFun<PhysicsSurfaceKey>
{
    uint32_t operator()(const PhysicsSurfaceKey& key) const { return XHashString(key.Name.CStr()); }
};

class PhysicsSurfaceCache
{
public:
    static constexpr int InitialBuckets = 64;

    PhysicsSurfaceCache() : m_Surfaces(InitialBuckets) {}

    std::shared_ptr<const OxPlatform::PhysicsSurface> Find(const char* name, const NuVector& scale) const;
    void Insert(const char* name, const NuVector& scale, std::shared_ptr<const OxPlatform::PhysicsSurface> surface);
    int Size() const { return m_Surfaces.Size(); }

private:
    XNodeHashTable<std::shared_ptr<const OxPlatform::PhysicsSurface>, PhysicsSurfaceKey> m_Surfaces;
};

#pragma once
// The cast from an object to a scene interface or implementation once its
// class test has decided. The scene interfaces are virtual bases of their
// implementations, so only dynamic_cast reaches them; but the distance from
// the object's OXObject part to the class asked for is the same for every
// object of one dynamic type, so each cast keeps the last type it met with
// that distance, and objects of that type after the first cost a type
// comparison instead of a search of the class hierarchy. Blocks of many
// objects of a few classes (ray tests, floor queries) cast in a loop.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "OXObject.h"

namespace OXSceneCastDetail {

// The type's address in the low 48 bits, the distance in the high 16: one
// word, so that threads share it without a lock and a reader never sees the
// type of one store with the distance of another. A type or a distance that
// does not fit is not kept.
constexpr unsigned TypeBits = 48;
constexpr uint64_t TypeMask = (uint64_t(1) << TypeBits) - 1;

inline uint64_t Pack(const std::type_info* type, std::ptrdiff_t offset)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(type);
    if ((address & ~TypeMask) != 0 || offset < INT16_MIN || offset > INT16_MAX)
        return 0;
    return address | (uint64_t(static_cast<uint16_t>(static_cast<int16_t>(offset))) << TypeBits);
}

inline bool Matches(uint64_t word, const std::type_info* type)
{
    return word != 0 && (word & TypeMask) == reinterpret_cast<uintptr_t>(type);
}

inline std::ptrdiff_t Offset(uint64_t word) { return static_cast<int16_t>(static_cast<uint16_t>(word >> TypeBits)); }

// The last type each cast met. A miss, or a store lost to another thread's,
// only searches again.
template <class T>
inline std::atomic<uint64_t> Last{ 0 };

// The search, apart from the kept type's test so that the test is taken
// inline where objects are cast in a loop.
template <class T>
[[gnu::noinline]] T* Search(OXObject* object, const std::type_info* type)
{
    T* found = dynamic_cast<T*>(object);
    if (found)
        Last<T>.store(Pack(type, reinterpret_cast<char*>(found) - reinterpret_cast<char*>(object)),
                      std::memory_order_relaxed);
    return found;
}

} // namespace OXSceneCastDetail

template <class T>
inline T* OXSceneCast(OXObject* object)
{
    namespace Detail = OXSceneCastDetail;
    const std::type_info* type = &typeid(*object);
    const uint64_t word = Detail::Last<T>.load(std::memory_order_relaxed);
    if (Detail::Matches(word, type)) [[likely]]
        return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + Detail::Offset(word));
    return Detail::Search<T>(object, type);
}

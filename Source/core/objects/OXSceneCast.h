#pragma once
// The cast from an object to a scene interface or implementation once its
// class test has decided. The scene interfaces are virtual bases of their
// implementations, so only dynamic_cast reaches them; but the distance from
// the object's OXObject part to the class asked for is the same for every
// object of one dynamic type, so each cast keeps the last type it met with
// that distance, and objects of that type after the first cost a type
// comparison instead of a search of the class hierarchy. Blocks of many
// objects of a few classes (ray tests, floor queries) cast in a loop.
#include <cstddef>
#include <typeinfo>

#include "OXObject.h"

template <class T>
T* OXSceneCast(OXObject* object)
{
    struct LastType
    {
        const std::type_info* Type = nullptr;
        std::ptrdiff_t Offset = 0;
    };
    // Per thread, so that no lock is needed; a miss only searches again.
    thread_local LastType last;
    const std::type_info* type = &typeid(*object);
    if (type == last.Type)
        return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + last.Offset);
    T* found = dynamic_cast<T*>(object);
    if (found) {
        last.Type = type;
        last.Offset = reinterpret_cast<char*>(found) - reinterpret_cast<char*>(object);
    }
    return found;
}

#pragma once
// Hash and equality functors of the hash-table templates. A table's bucket is
// hash & (bucket count - 1); owners may give their own key types their own
// XHashFun and XEqual specialisations.
#include "OXGUID.h"
#include "XString.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// h = h * 5 + byte over the text up to its terminator, in 32-bit arithmetic.
inline uint32_t XHashString(const char* text)
{
    uint32_t hash = 0;
    if (text)
        for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte)
            hash = hash * 5 + *byte;
    return hash;
}

// Integers of 32 bits or less hash as themselves; wider ones as their low
// word XOR their high word.
template <class K>
struct XHashFun
{
    uint32_t operator()(const K& key) const
    {
        static_assert(std::is_integral_v<K> || std::is_enum_v<K>,
                      "this key type needs an XHashFun specialisation of its own");
        if constexpr (sizeof(K) <= 4) {
            return static_cast<uint32_t>(key);
        } else {
            const uint64_t value = static_cast<uint64_t>(key);
            return static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32);
        }
    }
};

// Pointers: low 32 bits XOR high 32 bits of the address.
template <class P>
struct XHashFun<P*>
{
    uint32_t operator()(P* key) const
    {
        const uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
        return static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32);
    }
};

template <>
struct XHashFun<OXGUID>
{
    uint32_t operator()(const OXGUID& key) const { return key.d1; }
};

template <>
struct XHashFun<XString>
{
    uint32_t operator()(const XString& key) const { return XHashString(key.CStr()); }
};

template <class K>
struct XEqual
{
    bool operator()(const K& left, const K& right) const { return left == right; }
};

// Case-sensitive; a string without text equals only another one without text.
template <>
struct XEqual<XString>
{
    bool operator()(const XString& left, const XString& right) const
    {
        if (left.Length() == 0 || right.Length() == 0)
            return left.Length() == right.Length();
        return std::strcmp(left.CStr(), right.CStr()) == 0;
    }
};

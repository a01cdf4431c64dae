#pragma once
// The programs the Calculators of every context have compiled, held by the
// library rather than in a behaviour's saved locals: a copy of a behaviour
// would share an address kept there, and a file would carry it.
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "CalculatorExpression.h"
#include "OXDefines.h"

class OXBehavior;
class OXContext;

class CalculatorPrograms
{
public:
    // The one table of the library.
    static CalculatorPrograms& Shared();

    // The program compiled for this behaviour, or null when none is held for
    // it: a behaviour made since (a copy, or one that took the id of a
    // destroyed one) has none.
    const CalculatorProgram* Find(OXBehavior& behavior) const;
    // An empty program held for the behaviour from now on, in place of its
    // previous one.
    CalculatorProgram& Replace(OXBehavior& behavior);
    void Drop(OXBehavior& behavior);
    size_t Count() const { return m_Programs.size(); }

private:
    struct Key
    {
        OXContext* Context;
        OX_ID Id;
        bool operator==(const Key& other) const { return Context == other.Context && Id == other.Id; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const
        {
            return std::hash<const void*>()(key.Context) ^ (static_cast<size_t>(key.Id) * 0x9E3779B97F4A7C15ull);
        }
    };
    static Key KeyOf(OXBehavior& behavior);

    // A destroyed behaviour's program stays until its id comes back: ids are
    // reused, so the table never outgrows the ids a context hands out.
    std::unordered_map<Key, std::unique_ptr<CalculatorProgram>, KeyHash> m_Programs;
};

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
    // The programs held for the behaviour's context.
    size_t Count(OXContext* context) const;

private:
    struct ContextPrograms
    {
        std::unordered_map<OX_ID, std::unique_ptr<CalculatorProgram>> ById;
        // The count at which the programs of destroyed behaviours are dropped.
        size_t SweepAt = 64;
    };

    // Drops the programs whose behaviour is gone, when they may have piled up.
    static void Sweep(OXContext* context, ContextPrograms& programs);

    std::unordered_map<OXContext*, ContextPrograms> m_Contexts;
};

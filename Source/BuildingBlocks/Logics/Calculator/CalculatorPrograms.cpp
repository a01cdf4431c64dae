#include "CalculatorPrograms.h"

#include <algorithm>

#include "OXBehavior.h"
#include "OXContext.h"

// The behaviour's application data names the program held for it: that data
// goes with the object when it is destroyed, so an id taken again never
// finds the program of the behaviour that had it before.

namespace {

bool HoldsProgram(OXBehavior* behavior, const CalculatorProgram* program)
{
    return behavior && behavior->GetAppData() == program;
}

} // namespace

CalculatorPrograms& CalculatorPrograms::Shared()
{
    static CalculatorPrograms programs;
    return programs;
}

const CalculatorProgram* CalculatorPrograms::Find(OXBehavior& behavior) const
{
    const auto context = m_Contexts.find(behavior.GetOXContext());
    if (context == m_Contexts.end())
        return nullptr;
    const auto found = context->second.ById.find(behavior.GetID());
    if (found == context->second.ById.end() || !HoldsProgram(&behavior, found->second.get()))
        return nullptr;
    return found->second.get();
}

CalculatorProgram& CalculatorPrograms::Replace(OXBehavior& behavior)
{
    ContextPrograms& programs = m_Contexts[behavior.GetOXContext()];
    std::unique_ptr<CalculatorProgram>& held = programs.ById[behavior.GetID()];
    held = std::make_unique<CalculatorProgram>();
    CalculatorProgram& program = *held;
    behavior.SetAppData(&program);
    Sweep(behavior.GetOXContext(), programs);
    return program;
}

void CalculatorPrograms::Drop(OXBehavior& behavior)
{
    const auto context = m_Contexts.find(behavior.GetOXContext());
    if (context == m_Contexts.end())
        return;
    const auto found = context->second.ById.find(behavior.GetID());
    if (found == context->second.ById.end())
        return;
    if (HoldsProgram(&behavior, found->second.get()))
        behavior.SetAppData(nullptr);
    context->second.ById.erase(found);
}

size_t CalculatorPrograms::Count(OXContext* context) const
{
    const auto found = m_Contexts.find(context);
    return found == m_Contexts.end() ? 0 : found->second.ById.size();
}

// Each sweep leaves at most half the next threshold: compiles pay for it.
void CalculatorPrograms::Sweep(OXContext* context, ContextPrograms& programs)
{
    if (!context || programs.ById.size() < programs.SweepAt)
        return;
    for (auto entry = programs.ById.begin(); entry != programs.ById.end();) {
        if (HoldsProgram(OXBehavior::Cast(context->GetObjectA(entry->first)), entry->second.get()))
            ++entry;
        else
            entry = programs.ById.erase(entry);
    }
    programs.SweepAt = std::max<size_t>(64, programs.ById.size() * 2);
}

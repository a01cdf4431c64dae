#include "CalculatorPrograms.h"

#include "OXBehavior.h"

// The behaviour's application data names the program held for it: that data
// goes with the object when it is destroyed, so an id taken again never
// finds the program of the behaviour that had it before.

CalculatorPrograms& CalculatorPrograms::Shared()
{
    static CalculatorPrograms programs;
    return programs;
}

CalculatorPrograms::Key CalculatorPrograms::KeyOf(OXBehavior& behavior)
{
    return Key{ behavior.GetOXContext(), behavior.GetID() };
}

const CalculatorProgram* CalculatorPrograms::Find(OXBehavior& behavior) const
{
    const auto found = m_Programs.find(KeyOf(behavior));
    if (found == m_Programs.end() || behavior.GetAppData() != found->second.get())
        return nullptr;
    return found->second.get();
}

CalculatorProgram& CalculatorPrograms::Replace(OXBehavior& behavior)
{
    std::unique_ptr<CalculatorProgram>& held = m_Programs[KeyOf(behavior)];
    held = std::make_unique<CalculatorProgram>();
    behavior.SetAppData(held.get());
    return *held;
}

void CalculatorPrograms::Drop(OXBehavior& behavior)
{
    const auto found = m_Programs.find(KeyOf(behavior));
    if (found == m_Programs.end())
        return;
    if (behavior.GetAppData() == found->second.get())
        behavior.SetAppData(nullptr);
    m_Programs.erase(found);
}

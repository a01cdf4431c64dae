#pragma once
// A named text value of a configuration section. Typed access converts the
// text on every call, always in the C locale.
#include "XString.h"

class NuConfigurationSection;

class NuConfigurationEntry
{
public:
    NuConfigurationEntry(const char* name, NuConfigurationSection* parent, const char* value);

    const char* GetName() const { return m_Name.CStr(); }
    const char* GetValue() const { return m_Value.CStr(); }
    NuConfigurationSection* GetParent() const { return m_Parent; }

    void SetValue(const char* value);
    void SetValue(int value);
    void SetValue(unsigned int value);
    void SetValue(long value);
    void SetValue(unsigned long value);
    void SetValue(float value);

    // Read as scanf does ("%f", "%d", "%ld", "%u", "%lu"): leading blanks
    // skipped, trailing text ignored. 1 when a number was read; otherwise 0
    // and `value` is left as it was.
    int GetValueAsFloat(float& value) const;
    int GetValueAsInteger(int& value) const;
    int GetValueAsLong(long& value) const;
    int GetValueAsUnsignedInteger(unsigned int& value) const;
    int GetValueAsUnsignedLong(unsigned long& value) const;

private:
    XString m_Name;
    NuConfigurationSection* m_Parent;
    XString m_Value;
};

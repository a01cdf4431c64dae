#pragma once
// The grid manager's layer types: entry i of each column belongs to layer
// type i. Names keep their address while the table grows, since callers
// hold on to the text GetTypeName answers.
#include <memory>
#include <vector>

#include "NuColor.h"
#include "OXDefines.h"

class LayerTypeTable
{
public:
    int Count() const { return static_cast<int>(m_Names.size()); }
    bool Holds(int type) const { return type >= 0 && type < Count(); }

    // A new last entry with no name yet; its index.
    int Append(const NuColor& color, OXGUID parameterType, int attributeType);
    void Clear();

    const char* Name(int type) const { return m_Names[Index(type)].get(); }
    void SetName(int type, const char* name);
    NuColor& Color(int type) { return m_Colors[Index(type)]; }
    OXGUID& ParameterType(int type) { return m_ParameterTypes[Index(type)]; }
    int& AttributeType(int type) { return m_AttributeTypes[Index(type)]; }

private:
    static size_t Index(int type) { return static_cast<size_t>(type); }

    std::vector<std::unique_ptr<char[]>> m_Names;
    std::vector<NuColor> m_Colors;
    std::vector<OXGUID> m_ParameterTypes;
    std::vector<int> m_AttributeTypes;
};

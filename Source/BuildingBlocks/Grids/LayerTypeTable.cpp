/*
 * Keeps the columns of the layer-type table equally long: Append adds to each and Clear empties
 * each, so one index is valid in all of them. A new entry's name is null until SetName is called.
 */
#include "LayerTypeTable.h"

#include <cstring>

int LayerTypeTable::Append(const NuColor& color, OXGUID parameterType, int attributeType)
{
    m_Names.emplace_back();
    m_Colors.push_back(color);
    m_ParameterTypes.push_back(parameterType);
    m_AttributeTypes.push_back(attributeType);
    return Count() - 1;
}

void LayerTypeTable::Clear()
{
    m_Names.clear();
    m_Colors.clear();
    m_ParameterTypes.clear();
    m_AttributeTypes.clear();
}

// The type must be one the table holds, as it is not checked. The old text is released only after
// the copy is made, so name may point to it, but pointers to it end here.
void LayerTypeTable::SetName(int type, const char* name)
{
    const size_t length = std::strlen(name);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), name, length + 1);
    m_Names[Index(type)] = std::move(copy);
}

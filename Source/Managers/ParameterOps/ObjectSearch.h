#pragma once
// The search of an object's parts by part of their name, shared by the
// animation, body-part, object-animation and script searches.
#include <cstring>

#include "OXObject.h"

// The first item, in index order, whose name holds the text (case-sensitive);
// items without a name are skipped. Without a text nothing matches.
template <class Owner, class ItemAt>
OXObject* FindByNamePart(Owner& owner, int count, const char* text, ItemAt itemAt)
{
    if (!text)
        return nullptr;
    for (int index = 0; index < count; ++index) {
        OXObject* item = itemAt(owner, index);
        const char* name = item ? item->GetName() : nullptr;
        if (name && std::strstr(name, text))
            return item;
    }
    return nullptr;
}

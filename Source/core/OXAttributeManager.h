#pragma once
// Keeps the attribute types and categories of one context and the objects that carry each attribute.
#include "OXBaseManager.h"

class OXAttributeManager : public OXBaseManager
{
public:
    explicit OXAttributeManager(OXContext* context);
    ~OXAttributeManager() override;
};

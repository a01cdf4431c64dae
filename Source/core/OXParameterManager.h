#pragma once
// Keeps the registry of parameter types and operations of one context.
#include "OXBaseManager.h"

class OXParameterManager : public OXBaseManager
{
public:
    explicit OXParameterManager(OXContext* context);
    ~OXParameterManager() override;
};

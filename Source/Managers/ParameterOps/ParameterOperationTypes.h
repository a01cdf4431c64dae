#pragma once
// The standard parameter operations' types by name, in registration order.
#include "OXParameterOperationGuids.h"

struct ParameterOperationType
{
    const char* Name;
    OXGUID Guid;
};

// The 180 types in registration order.
constexpr int ParameterOperationTypeCount = 180;
extern const ParameterOperationType ParameterOperationTypes[ParameterOperationTypeCount];

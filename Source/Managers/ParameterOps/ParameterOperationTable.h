#pragma once
// The typed functions bound to the operation types: one binding per
// signature (operation, result type, operand 1 type, operand 2 type), an
// operand the function does not read typed "None".
#include <span>

#include "OXParameterOperationRegistry.h"

class OXContext;

struct ParameterOperationBinding
{
    OXGUID Operation;
    OXGUID Result;
    OXGUID First;
    OXGUID Second;
    OXOperationFunction Function;
};

// In the order of the operation types; one signature is listed twice with
// the same function, which changes nothing.
std::span<const ParameterOperationBinding> ParameterOperationBindings();

// Binds every function with the context's parameter manager. A failed
// binding leaves that one signature without a function.
void RegisterParameterOperationFunctions(OXContext* context);

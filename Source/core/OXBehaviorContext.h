#pragma once
// The record handed to every building-block function, kept inside each
// context and refilled before each call.
#include <cstdint>

class OXBehavior;
class OXContext;
class OXLevel;
class OXScene;
class OXRenderContext;
class OXParameterManager;
class OXMessageManager;
class OXAttributeManager;
class OXTimeManager;

struct OXBehaviorContext
{
    OXBehavior* Behavior = nullptr;
    float DeltaTime = 0.0f; // milliseconds
    OXContext* Context = nullptr;
    OXLevel* CurrentLevel = nullptr;
    OXScene* CurrentScene = nullptr;
    OXScene* PreviousScene = nullptr;
    OXRenderContext* CurrentRenderContext = nullptr;
    OXParameterManager* ParameterManager = nullptr;
    OXMessageManager* MessageManager = nullptr;
    OXAttributeManager* AttributeManager = nullptr;
    OXTimeManager* TimeManager = nullptr;
    int CallbackMessage = 0;
    void* CallbackArg = nullptr;
};

#pragma once
// Builds a script for a composition that a test saves and a player plays:
// blocks made from their prototypes, their inputs fed from locals of the
// script (saved with it), links between pins with their delays, and the
// script's "Start" input linked to the blocks that begin with it.
#include <cstdint>

#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

class ScriptBuilder
{
public:
    // The script is the owner's from the start: the blocks' callbacks act
    // only on blocks that have an owner.
    ScriptBuilder(OXContext* context, OXBeObject* owner, const char* name) : m_Context(context)
    {
        m_Script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Script->CreateInput("Start");
        m_Attached = owner->AddScript(m_Script) == OX_OK;
    }

    // False once the script or one of its blocks could not be made.
    bool IsAttached() const { return m_Attached; }

    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK || m_Script->AddSubBehavior(block) != OX_OK) {
            m_Attached = false;
            return nullptr;
        }
        return block;
    }

    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        Source(block, input)->SetValue(&value, static_cast<int>(sizeof(T)));
    }
    void Text(OXBehavior* block, int input, const char* text) { Source(block, input)->SetStringValue(text); }
    void Object(OXBehavior* block, int input, OXObject* object) { Value(block, input, object->GetID()); }

    void Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        m_Script->AddSubBehaviorLink(link);
    }
    void Start(OXBehavior* block, int input = 0)
    {
        if (block)
            Link(m_Script->GetInput(0), block->GetInput(input));
    }

private:
    OXParameterLocal* Source(OXBehavior* block, int input)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        if (auto* existing = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return existing;
        OXParameterLocal* source = m_Script->CreateLocalParameter(parameter->GetName(), parameter->GetType());
        OXBehavior::SetInputParameterDefaultValue(parameter, source);
        parameter->SetDirectSource(source);
        return source;
    }

    OXContext* m_Context;
    OXBehavior* m_Script;
    bool m_Attached = false;
};

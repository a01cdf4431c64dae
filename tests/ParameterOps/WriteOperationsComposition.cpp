// Writes the composition in which the player shows parameter operations at
// work: a level holding two entities and one object whose script, when it
// starts, has value writers read the results of operations on the script's
// local parameters: a Float, a Boolean, an Integer, a 2D vector, a colour
// and an object. The player prints each writer's name and the text of its
// value.
#include <cstdio>
#include <initializer_list>

#include "Nu2DVector.h"
#include "NuColor.h"

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "ROX3dEntity.h"
#include "ROXClassRegistration.h"
#include "ParameterOperandTypes.h"
#include "ParameterOperationTypes.h"
#include "ParameterOps.h"
#include "TestCompositionFile.h"
#include "ValueWriterBlocks.h"

namespace {

// A "Value Writer" of the test library whose input reads valueType.
OXBehavior* CreateValueWriter(OXContext* context, const char* name, OXGUID valueType)
{
    OXBehavior* writer = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    if (!writer)
        return nullptr;
    if (writer->InitFromGuid(ValueWriterGuid) != OX_OK) {
        context->DestroyObject(writer);
        return nullptr;
    }
    writer->SetName(name);
    if (OXParameterIn* value = writer->GetInputParameter(0))
        value->SetGUID(valueType, 0, nullptr);
    return writer;
}

class ScriptBuilder
{
public:
    ScriptBuilder(OXContext* context, OXBehavior* script) : m_Context(context), m_Script(script) {}

    template <class T>
    OXParameterLocal* Local(const char* name, OXGUID type, const T& value)
    {
        OXParameterLocal* local = m_Script->CreateLocalParameter(name, type);
        if (local)
            local->SetValue(&value, static_cast<int>(sizeof(T)));
        return local;
    }

    // An operation of the script on two locals (the second may be none), read
    // by a writer that the script's start activates.
    bool Show(const char* writerName, OXGUID operation, OXGUID resultType, OXParameter* first, OXParameter* second)
    {
        auto* object = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
        if (!object || !first)
            return false;
        object->Reconstruct(nullptr, operation, resultType, first->GetGUID(),
                            second ? second->GetGUID() : OpType::None);
        object->GetFirstOperand()->SetDirectSource(first);
        if (second)
            object->GetSecondOperand()->SetDirectSource(second);
        m_Script->AddParameterOperation(object);

        OXBehavior* writer = CreateValueWriter(m_Context, writerName, resultType);
        auto* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        if (!writer || !link || !object->GetOperationFunction())
            return false;
        if (writer->GetInputParameter(0)->SetDirectSource(object->GetResult()) != OX_OK)
            return false;
        m_Script->AddSubBehavior(writer);
        link->SetInBehaviorIO(m_Script->GetInput(0));
        link->SetOutBehaviorIO(writer->GetInput(0));
        m_Script->AddSubBehaviorLink(link);
        return true;
    }

private:
    OXContext* m_Context;
    OXBehavior* m_Script;
};

int WriteComposition(OXContext* context, const char* path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Operations Level"));
    ROX3dEntity* parent = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Parent Entity"));
    ROX3dEntity* child = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Child Entity"));
    OXBeObject* calculator = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Calculator"));
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Operations Script"));
    if (!level || !parent || !child || !calculator || !script)
        return 1;
    parent->AddChild(child);
    script->UseGraph();
    script->SetType(1);
    script->CreateInput("Start");

    ScriptBuilder builder(context, script);
    OXParameterLocal* a = builder.Local("a", OpType::Float, 1.5f);
    OXParameterLocal* b = builder.Local("b", OpType::Float, 2.5f);
    OXParameterLocal* three = builder.Local("three", OpType::Integer, int32_t(3));
    OXParameterLocal* minusSeven = builder.Local("minus seven", OpType::Integer, int32_t(-7));
    OXParameterLocal* point = builder.Local("point", OpType::Vector2D, Nu2DVector(1.0f, 1.0f));
    OXParameterLocal* centre = builder.Local("centre", OpType::Vector2D, Nu2DVector(2.0f, 0.0f));
    OXParameterLocal* warm = builder.Local("warm", OpType::Color, NuColor(0.8f, 0.5f, 0.0f, 1.0f));
    OXParameterLocal* glow = builder.Local("glow", OpType::Color, NuColor(0.5f, 0.2f, 0.0f, 1.0f));
    OXParameterLocal* entity = builder.Local("entity", OpType::Entity3D, child->GetID());
    const bool built = builder.Show("product", OXOP_MULTIPLICATION, OpType::Float, a, b) &&
                       builder.Show("a below three", OXOP_INFERIOR, OpType::Boolean, a, three) &&
                       builder.Show("remainder", OXOP_MODULO, OpType::Integer, minusSeven, three) &&
                       builder.Show("mirrored point", OXOP_SYMMETRY, OpType::Vector2D, point, centre) &&
                       builder.Show("colour sum", OXOP_ADDITION, OpType::Color, warm, glow) &&
                       builder.Show("parent", OXOP_GET_PARENT, OpType::Entity3D, entity, nullptr);
    if (!built || calculator->AddScript(script) != OX_OK)
        return 1;
    for (OXBeObject* object : std::initializer_list<OXBeObject*>{ calculator, parent, child })
        level->AddObject(object);

    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{ level, calculator, parent, child })
        saved.InsertRear(object);
    const OXERROR written = SaveTestComposition(context, path, saved);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 3) {
        std::printf("usage: WriteOperationsComposition <composition> <folder of the value writer library>\n");
        return 2;
    }
    OXStartUp();
    RegisterRenderEngineClasses();
    OXGetPluginManager()->ParsePlugins(arguments[2]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    InitParameterOps(context);
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}

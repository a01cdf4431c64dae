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
#include "GraphBuilder.h"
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

// An operation of the script on two locals (the second may be none), read
// by a writer that the script's start activates.
bool Show(compose::GraphBuilder& script, const char* writerName, OXGUID operation, OXGUID resultType,
          OXParameter* first, OXParameter* second)
{
    OXParameterOperation* object = script.Operation(operation, resultType, first, second);
    OXBehavior* writer = CreateValueWriter(script.Context(), writerName, resultType);
    if (!object || !writer || !object->GetOperationFunction())
        return false;
    if (writer->GetInputParameter(0)->SetDirectSource(object->GetResult()) != OX_OK)
        return false;
    script.Graph()->AddSubBehavior(writer);
    script.Start(writer);
    return script.IsComplete();
}

int WriteComposition(OXContext* context, const char* path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Operations Level"));
    ROX3dEntity* parent = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Parent Entity"));
    ROX3dEntity* child = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Child Entity"));
    OXBeObject* calculator = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Calculator"));
    if (!level || !parent || !child || !calculator)
        return 1;
    parent->AddChild(child);

    compose::GraphBuilder builder(context, calculator, "Operations Script");
    OXParameterLocal* a = builder.LocalValue("a", OpType::Float, 1.5f);
    OXParameterLocal* b = builder.LocalValue("b", OpType::Float, 2.5f);
    OXParameterLocal* three = builder.LocalValue("three", OpType::Integer, int32_t(3));
    OXParameterLocal* minusSeven = builder.LocalValue("minus seven", OpType::Integer, int32_t(-7));
    OXParameterLocal* point = builder.LocalValue("point", OpType::Vector2D, Nu2DVector(1.0f, 1.0f));
    OXParameterLocal* centre = builder.LocalValue("centre", OpType::Vector2D, Nu2DVector(2.0f, 0.0f));
    OXParameterLocal* warm = builder.LocalValue("warm", OpType::Color, NuColor(0.8f, 0.5f, 0.0f, 1.0f));
    OXParameterLocal* glow = builder.LocalValue("glow", OpType::Color, NuColor(0.5f, 0.2f, 0.0f, 1.0f));
    OXParameterLocal* entity = builder.LocalValue("entity", OpType::Entity3D, child->GetID());
    const bool built = Show(builder, "product", OXOP_MULTIPLICATION, OpType::Float, a, b) &&
                       Show(builder, "a below three", OXOP_INFERIOR, OpType::Boolean, a, three) &&
                       Show(builder, "remainder", OXOP_MODULO, OpType::Integer, minusSeven, three) &&
                       Show(builder, "mirrored point", OXOP_SYMMETRY, OpType::Vector2D, point, centre) &&
                       Show(builder, "colour sum", OXOP_ADDITION, OpType::Color, warm, glow) &&
                       Show(builder, "parent", OXOP_GET_PARENT, OpType::Entity3D, entity, nullptr);
    if (!built)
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

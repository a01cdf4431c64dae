// Writes the composition in which the player shows the controller blocks
// reading keys that a test block pushes into SDL's queue: on "Typist", a
// "Key Waiter" on Space starts an "Input String" whose end on Return has
// the typed text written to the console; on the entity "Walker", which is
// no character, a "Keyboard Controller" posts the joystick messages of the
// held keys and a counter writes each "Joy_Left" the entity received.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "KeyScriptBlocks.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "GraphBuilder.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXInputManager.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "ROX3dEntity.h"
#include "ROXClassRegistration.h"
#include "TestCompositionFile.h"

namespace {

constexpr OXGUID KeyWaiterGuid(0x016D010B, 0x017D010B);
constexpr OXGUID InputStringGuid(0x693E7E4B, 0x100104C4);
constexpr OXGUID KeyboardControllerGuid(0x43F1D000, 0x1A2B3C4D);
constexpr int SpaceKey = 57;
// Space starts the typing, H and I are typed, Return ends it; keypad 4 is
// held from frame 6 to frame 10.
constexpr const char* KeyScriptText = "2 +57;3 -57;4 +35 -35 +23 -23;5 +28 -28;6 +75;10 -75";

bool BuildTypist(OXContext* context, OXBeObject* typist)
{
    compose::GraphBuilder builder(context, typist, "Typing Script");
    OXBehavior* keys = builder.Block(KeyScriptGuid);
    OXBehavior* waiter = builder.Block(KeyWaiterGuid);
    OXBehavior* editor = builder.Block(InputStringGuid);
    OXBehavior* writer = builder.Block(TextWriterGuid);
    if (!keys || !waiter || !editor || !writer)
        return false;
    builder.Text(keys, 0, KeyScriptText);
    builder.Value(waiter, 0, SpaceKey);
    builder.Wire(writer, 0, editor, 0);
    builder.Start(keys);
    builder.Start(waiter);
    builder.Link(waiter->GetOutput(0), editor->GetInput(0));
    builder.Link(editor->GetOutput(1), writer->GetInput(0));
    return builder.IsComplete();
}

bool BuildWalker(OXContext* context, OXBeObject* walker)
{
    compose::GraphBuilder builder(context, walker, "Walking Script");
    OXBehavior* controller = builder.Block(KeyboardControllerGuid);
    OXBehavior* counter = builder.Block(MessageCounterGuid);
    if (!controller || !counter)
        return false;
    builder.Text(counter, 0, "Joy_Left");
    builder.Start(controller);
    builder.Start(counter);
    return builder.IsComplete();
}

int WriteComposition(OXContext* context, const char* path)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Keys Level"));
    OXBeObject* typist = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Typist"));
    ROX3dEntity* walker = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Walker"));
    if (!level || !typist || !walker || !BuildTypist(context, typist) || !BuildWalker(context, walker))
        return 1;
    OXObjectArray saved;
    for (OXObject* object : std::initializer_list<OXObject*>{ level, typist, walker })
        saved.InsertRear(object);
    level->AddObject(typist);
    level->AddObject(walker);
    const OXERROR written = SaveTestComposition(context, path, saved);
    std::printf("saved %d objects to %s: %d\n", saved.GetCount(), path, written);
    return written == OX_OK ? 0 : 1;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteKeyboardComposition <composition> <folder of the block libraries> "
                    "<folder of the managers>\n");
        return 2;
    }
    OXStartUp();
    RegisterRenderEngineClasses();
    OXGetPluginManager()->ParsePlugins(arguments[2]);
    OXGetPluginManager()->ParsePlugins(arguments[3]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    const int result = WriteComposition(context, arguments[1]);
    OXCloseContext(context);
    OXShutdown();
    return result;
}

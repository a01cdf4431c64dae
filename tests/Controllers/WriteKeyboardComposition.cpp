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
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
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

class ScriptBuilder
{
public:
    ScriptBuilder(OXContext* context, const char* name) : m_Context(context)
    {
        m_Script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        if (!m_Script)
            return;
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Script->CreateInput("Start");
    }

    OXBehavior* Script() const { return m_Script; }

    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK)
            return nullptr;
        m_Script->AddSubBehavior(block);
        return block;
    }

    // A local of the script as the input's source.
    void Feed(OXBehavior* block, int input, OXGUID type, const void* value, int size)
    {
        OXParameterLocal* local = m_Script->CreateLocalParameter("value", type);
        local->SetValue(value, size);
        block->GetInputParameter(input)->SetDirectSource(local);
    }
    void FeedText(OXBehavior* block, int input, const char* text)
    {
        Feed(block, input, OXTYPE_STRING, text, static_cast<int>(std::string(text).size()) + 1);
    }

    void Link(OXBehaviorIO* from, OXBehaviorIO* to)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        m_Script->AddSubBehaviorLink(link);
    }
    void Start(OXBehavior* block) { Link(m_Script->GetInput(0), block->GetInput(0)); }

private:
    OXContext* m_Context;
    OXBehavior* m_Script = nullptr;
};

bool BuildTypist(OXContext* context, OXBeObject* typist)
{
    ScriptBuilder builder(context, "Typing Script");
    OXBehavior* keys = builder.Block(KeyScriptGuid);
    OXBehavior* waiter = builder.Block(KeyWaiterGuid);
    OXBehavior* editor = builder.Block(InputStringGuid);
    OXBehavior* writer = builder.Block(TextWriterGuid);
    if (!keys || !waiter || !editor || !writer)
        return false;
    builder.FeedText(keys, 0, KeyScriptText);
    builder.Feed(waiter, 0, OXTYPE_KEYBOARDKEY, &SpaceKey, static_cast<int>(sizeof(SpaceKey)));
    writer->GetInputParameter(0)->SetDirectSource(editor->GetOutputParameter(0));
    builder.Start(keys);
    builder.Start(waiter);
    builder.Link(waiter->GetOutput(0), editor->GetInput(0));
    builder.Link(editor->GetOutput(1), writer->GetInput(0));
    return typist->AddScript(builder.Script()) == OX_OK;
}

bool BuildWalker(OXContext* context, OXBeObject* walker)
{
    ScriptBuilder builder(context, "Walking Script");
    OXBehavior* controller = builder.Block(KeyboardControllerGuid);
    OXBehavior* counter = builder.Block(MessageCounterGuid);
    if (!controller || !counter)
        return false;
    builder.FeedText(counter, 0, "Joy_Left");
    builder.Start(controller);
    builder.Start(counter);
    return walker->AddScript(builder.Script()) == OX_OK;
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

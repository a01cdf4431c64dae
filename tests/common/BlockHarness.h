#pragma once
// What block tests do with the blocks of a context (BlockDriver: scripts,
// blocks made from their prototypes, input parameters fed from sources of
// their own, outputs and locals read, runs by input name), and a harness
// that runs building blocks of a library loaded as the engine loads it: the
// render engine from the build tree's "RenderEngines" folder, the block
// libraries by path, one context. Each block is made from its prototype
// inside a script of an owner entity; its input parameters are fed from
// sources of their own that start with the prototype's defaults, and each
// run reports the function's result and the state of the "In" and "Out"
// pins.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorIO.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"

namespace blockharness {

using Names = std::vector<std::string>;

// What one run of a block by input names did: the outputs that fired, in
// order, and the function's result.
struct NamedRun
{
    Names Fired;
    int Result = 0;
};

class BlockDriver
{
public:
    explicit BlockDriver(OXContext* made = nullptr) : context(made) {}

    // A script of its own for the object.
    OXBehavior* Script(OXBeObject* scriptOwner)
    {
        OXBehavior* created = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        EXPECT_NE(created, nullptr);
        if (!created)
            return nullptr;
        created->UseGraph();
        created->SetType(1);
        EXPECT_EQ(scriptOwner->AddScript(created), OX_OK);
        return created;
    }

    // A block made from the prototype of the declaration, in the script.
    OXBehavior* Block(OXGUID guid, OXBehavior* into)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_NE(block, nullptr);
        if (!block)
            return nullptr;
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(into->AddSubBehavior(block), OX_OK);
        return block;
    }

    // The source of an input parameter, made on first use with the input's
    // type (or the one given); it starts with the prototype's default value
    // when the driver's sources hold defaults.
    OXParameterLocal* Source(OXBehavior* block, int input, OXGUID type = OXGUID())
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        EXPECT_NE(parameter, nullptr) << "input parameter " << input;
        if (!parameter)
            return nullptr;
        if (auto* source = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return source;
        const int sourceType =
            type.IsValid() ? context->GetParameterManager()->ParameterGuidToType(type) : parameter->GetType();
        OXParameterLocal* source = context->CreateOXParameterLocal("source", sourceType, 0);
        if (sourcesHoldDefaults)
            OXBehavior::SetInputParameterDefaultValue(parameter, source);
        EXPECT_EQ(parameter->SetDirectSource(source), OX_OK);
        return source;
    }

    template <class T>
    void Feed(OXBehavior* block, int input, const T& value)
    {
        if (OXParameterLocal* source = Source(block, input)) {
            EXPECT_EQ(source->SetValue(&value, static_cast<int>(sizeof(T))), OX_OK);
        }
    }

    void FeedObject(OXBehavior* block, int input, OXObject* object)
    {
        const OX_ID id = object ? object->GetID() : 0;
        Feed(block, input, id);
    }

    void FeedText(OXBehavior* block, int input, const char* text)
    {
        if (OXParameterLocal* source = Source(block, input))
            source->SetStringValue(text);
    }

    template <class T>
    T Output(OXBehavior* block, int index)
    {
        T value{};
        EXPECT_EQ(block->GetOutputParameterValue(index, &value), OX_OK) << "output parameter " << index;
        return value;
    }

    template <class T>
    T Local(OXBehavior* block, int index)
    {
        T value{};
        EXPECT_EQ(block->GetLocalParameterValue(index, &value), OX_OK);
        return value;
    }

    template <class T>
    void SetLocal(OXBehavior* block, int index, const T& value)
    {
        EXPECT_EQ(block->SetLocalParameterValue(index, &value, static_cast<int>(sizeof(T))), OX_OK);
    }

    int InputIndex(OXBehavior* block, const std::string& name)
    {
        for (int index = 0; index < block->GetInputCount(); ++index)
            if (name == block->GetInput(index)->GetName())
                return index;
        ADD_FAILURE() << "no input " << name;
        return -1;
    }

    // One call of the block's function with the inputs named activated; the
    // outputs that fired are cleared as the graph would after following them.
    NamedRun RunNamed(OXBehavior* block, const Names& inputs = {})
    {
        for (const std::string& input : inputs)
            block->ActivateInput(InputIndex(block, input), 1);
        NamedRun run;
        run.Result = block->ExecuteFunction();
        for (int index = 0; index < block->GetOutputCount(); ++index) {
            if (!block->IsOutputActive(index))
                continue;
            run.Fired.push_back(block->GetOutput(index)->GetName());
            block->ActivateOutput(index, 0);
        }
        return run;
    }

    Names PinNames(OXBehavior* block, bool outputs)
    {
        Names names;
        const int count = outputs ? block->GetOutputCount() : block->GetInputCount();
        for (int index = 0; index < count; ++index) {
            OXBehaviorIO* pin = outputs ? block->GetOutput(index) : block->GetInput(index);
            names.push_back(pin->GetName() ? pin->GetName() : "");
        }
        return names;
    }

    Names InputParameterNames(OXBehavior* block)
    {
        Names names;
        for (int index = 0; index < block->GetInputParameterCount(); ++index) {
            const char* name = block->GetInputParameter(index)->GetName();
            names.push_back(name ? name : "");
        }
        return names;
    }

    Names OutputParameterNames(OXBehavior* block)
    {
        Names names;
        for (int index = 0; index < block->GetOutputParameterCount(); ++index) {
            const char* name = block->GetOutputParameter(index)->GetName();
            names.push_back(name ? name : "");
        }
        return names;
    }

    OXContext* context = nullptr;
    // Whether a source made for an input starts with the prototype's default.
    bool sourcesHoldDefaults = true;
};

// What one run of a block did.
struct BlockRun
{
    int Result = -1;
    bool InActive = false;
    bool OutActive = false;
    // Every pin as the function left it.
    std::vector<bool> Inputs;
    std::vector<bool> Outputs;
};

class BlockHarness : public ::testing::Test, public BlockDriver
{
protected:
    // The block libraries to load, by path.
    virtual std::vector<std::string> Libraries() const { return {}; }
    // Registers the block libraries: by default loads each of Libraries().
    virtual void RegisterLibraries(OXPluginManager& plugins)
    {
        for (const std::string& library : Libraries())
            ASSERT_EQ(plugins.RegisterPlugin(library.c_str()), OX_OK) << library;
    }
    // The window the context is made for, asked once before it is made.
    virtual void* MainWindow() { return nullptr; }
    // Whether the context has the build tree's render engine.
    virtual bool WithRenderEngine() const { return true; }
    // The object whose script holds the blocks: by default an entity "Owner".
    virtual OXBeObject* MakeScriptOwner() { return Entity("Owner"); }

    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        if (WithRenderEngine()) {
            ASSERT_EQ(plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        }
        RegisterLibraries(*plugins);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(OXCreateContext(&context, MainWindow(), 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        scriptOwner = MakeScriptOwner();
        ASSERT_NE(scriptOwner, nullptr);
        owner = OX3dEntity::Cast(scriptOwner);
        script = Script(scriptOwner);
        ASSERT_NE(script, nullptr);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    OX3dEntity* Entity(const char* name, const NuVector& position = NuVector(), OX_CLASSID classId = OXCID_3DENTITY)
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(classId, name));
        EXPECT_NE(entity, nullptr) << name;
        if (entity)
            entity->SetPosition(&position);
        return entity;
    }

    // A block made from the prototype of the declaration, in the owner's
    // script or in another.
    OXBehavior* Block(OXGUID guid, OXBehavior* into = nullptr)
    {
        return BlockDriver::Block(guid, into ? into : script);
    }

    // A script of its own for another owner, for blocks that act on objects
    // of another class than the owner's.
    OXBehavior* ScriptOf(OXBeObject* other) { return Script(other); }

    // Aims the block at an object other than its owner through a target
    // parameter fed from a source of its own.
    void Aim(OXBehavior* block, OXObject* object)
    {
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        OXParameterIn* target = block->GetTargetParameter();
        ASSERT_NE(target, nullptr);
        OXParameterLocal* aim = context->CreateOXParameterLocal("aim", target->GetType(), 0);
        ASSERT_EQ(target->SetDirectSource(aim), OX_OK);
        const OX_ID id = object ? object->GetID() : 0;
        aim->SetValue(&id, static_cast<int>(sizeof(id)));
    }

    // Every input parameter gets a source holding its default.
    void FeedDefaults(OXBehavior* block)
    {
        for (int input = 0; input < block->GetInputParameterCount(); ++input)
            Source(block, input);
    }

    // One run with "In" active; the pins are read as the function left them.
    BlockRun Run(OXBehavior* block) { return RunWith(block, { 0 }); }

    // One run with the given input pins active and every output pin clear.
    BlockRun RunWith(OXBehavior* block, std::initializer_list<int> activeInputs)
    {
        for (int input = 0; input < block->GetInputCount(); ++input)
            block->ActivateInput(input, 0);
        for (int input : activeInputs)
            block->ActivateInput(input, 1);
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        BlockRun run;
        run.Result = block->ExecuteFunction();
        for (int input = 0; input < block->GetInputCount(); ++input)
            run.Inputs.push_back(block->IsInputActive(input) != 0);
        for (int output = 0; output < block->GetOutputCount(); ++output)
            run.Outputs.push_back(block->IsOutputActive(output) != 0);
        run.InActive = !run.Inputs.empty() && run.Inputs[0];
        run.OutActive = !run.Outputs.empty() && run.Outputs[0];
        return run;
    }

    // The frame time the next runs see, in milliseconds.
    void SetDeltaTime(float milliseconds) { context->GetBehaviorContext().DeltaTime = milliseconds; }

    // The script's owner, and the same as a 3D entity (null when it is none).
    OXBeObject* scriptOwner = nullptr;
    OX3dEntity* owner = nullptr;
    OXBehavior* script = nullptr;
    std::vector<std::string> console;
};

} // namespace blockharness

/*
 * Runs a set of small blocks, each a function that is called with an OXBehaviorContext, reads its
 * pins through BlockAccess, computes, and writes its outputs. The Create functions at the end
 * declare the pins, and the Run functions address them by number, so the order of the Declare
 * calls and those numbers must change together. What has to last from one run to the next sits in
 * the block's own parameters: the counter in a local, the child iterator in its Index output. The
 * substring search also has a callback that adds or removes pins when its setting is edited.
 */
#include "LogicBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "BlockAccess.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"

namespace {

// Without a current scene nothing is activated, yet the block still answers Done.
int RunActivateObject(const OXBehaviorContext& context)
{
    enum { ObjectParameter = 0, ResetParameter, AllScriptsParameter };
    BlockAccess block(context);
    OXScene* scene = context.Context ? context.Context->GetCurrentScene() : nullptr;
    // Switch comes before the object is checked, so it takes effect even when the run then ends in
    // ParameterError.
    block.Switch(0, 0);
    OXBeObject* object = OXBeObject::Cast(context.Behavior->GetInputParameterObject(ObjectParameter));
    if (!object)
        return BlockAccess::ParameterError;
    if (scene)
        scene->Activate(object, 0);
    // The reset flag counts only past this point: the object itself is activated with 0, and the
    // flag goes to its scripts alone.
    if (!block.BoolInput(AllScriptsParameter, false))
        return BlockAccess::Done;
    const int reset = block.BoolInput(ResetParameter, false) ? 1 : 0;
    for (int index = 0; index < object->GetScriptCount(); ++index)
        if (scene)
            scene->Activate(object->GetScript(index), reset);
    return BlockAccess::Done;
}

// Hands out one child per run. With three children, Reset gives index 0, two runs of Next give 1
// and 2, and a third finds no child and fires Finished.
int RunChildrenIterator(const OXBehaviorContext& context)
{
    enum { ResetInput = 0, NextInput };
    enum { FinishedOutput = 0, NotFinishedOutput };
    enum { CountOutput = 0, ChildOutput, IndexOutput };
    BlockAccess block(context);
    OX3dEntity* entity = block.Target();
    if (!entity)
        return BlockAccess::TargetError;
    // The last index handed out is read back from the output it was written to, so anything else
    // written there would move the iteration.
    int index = block.Output(IndexOutput, 0);
    const int count = entity->GetChildrenCount();
    if (block.Take(ResetInput)) {
        index = 0;
        // Reset alone writes this output, while the end test uses the count fetched in the current
        // run. Children added or removed between runs are therefore noticed, though the output
        // keeps its value from Reset.
        block.SetOutput(CountOutput, count);
    } else {
        context.Behavior->ActivateInput(NextInput, 0);
        ++index;
    }
    OX3dEntity* child = index < count ? entity->GetChild(index) : nullptr;
    if (child) {
        context.Behavior->SetOutputParameterObject(ChildOutput, child);
        block.SetOutput(IndexOutput, index);
        block.Fire(NotFinishedOutput);
    } else {
        // Child and Index stay as they were, so a further Next arrives at the same index past the
        // end and fires Finished again, unless children were added meanwhile.
        block.Fire(FinishedOutput);
    }
    return BlockAccess::Done;
}

int RunConvertBox(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const NuBbox box(block.Input(0, NuVector()), block.Input(1, NuVector()));
    block.SetOutput(0, box);
    block.Fire(0);
    return BlockAccess::Done;
}

int RunConvertPixelHomogen(const OXBehaviorContext& context)
{
    enum { SettingPixelToHomogen = 0 };
    enum { XOutput = 0, YOutput, VectorOutput };
    BlockAccess block(context);
    block.Switch(0, 0);
    OXRenderContext* renderContext = context.CurrentRenderContext;
    const float width = renderContext ? static_cast<float>(renderContext->GetWidth()) : 0.0f;
    const float height = renderContext ? static_cast<float>(renderContext->GetHeight()) : 0.0f;
    // Without a render context of some size there is nothing to convert by.
    if (width <= 0.0f || height <= 0.0f)
        return BlockAccess::Done;
    const Nu2DVector position = block.Input(0, Nu2DVector());
    // The setting is numbered among the locals: as the only one declared it is local 0.
    const bool toHomogen = block.BoolLocal(SettingPixelToHomogen, true);
    // At 800 by 600 the pixel (400, 150) becomes (0.5, 0.25); with the setting off, (0.5, 0.25)
    // becomes (400, 150).
    const Nu2DVector result = toHomogen ? Nu2DVector(position.x / width, position.y / height)
                                        : Nu2DVector(position.x * width, position.y * height);
    block.SetOutput(XOutput, result.x);
    block.SetOutput(YOutput, result.y);
    block.SetOutput(VectorOutput, result);
    return BlockAccess::Done;
}

// The inputs are handled in a fixed order and none excludes another: Initialize and Count Up in
// the same run leave the count one above Start, wrapped if that exceeds Max.
int RunCounter(const OXBehaviorContext& context)
{
    enum { InitializeInput = 0, CountUpInput, CountDownInput };
    enum { StartParameter = 0, MinParameter, MaxParameter };
    BlockAccess block(context);
    int start = block.Input(StartParameter, 0);
    const int minimum = block.Input(MinParameter, 0);
    const int maximum = block.Input(MaxParameter, 9);
    int count = block.Local(0, 0);
    // Min replaces an out-of-range Start for this run only. The parameter itself is not corrected,
    // so the console message comes back on every run, whichever input caused it.
    if (start < minimum || start > maximum) {
        start = minimum;
        if (context.Context)
            context.Context->OutputToConsoleExBeep("BF_Counter: Start value invalid!");
    }
    if (block.Take(InitializeInput)) {
        count = start;
        // Each output has the same number as its input, which is why an input constant is used to
        // fire it.
        block.Fire(InitializeInput);
    }
    if (block.Take(CountUpInput)) {
        // With Min 0 and Max 9, counting up from 9 gives 10, which wraps to 0; counting down from
        // 0 gives -1, which wraps to 9.
        if (++count > maximum)
            count = minimum;
        block.Fire(CountUpInput);
    }
    if (block.Take(CountDownInput)) {
        if (--count < minimum)
            count = maximum;
        block.Fire(CountDownInput);
    }
    // The next run starts from the local; the output is written for readers and is not read back
    // here.
    block.SetLocal(0, count);
    block.SetOutput(0, count);
    return BlockAccess::Done;
}

int RunFindSubString(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    context.Behavior->ActivateInput(0, 0);
    OXObject* object = context.Behavior->GetInputParameterObject(0);
    const char* name = object ? object->GetName() : nullptr;
    // Parameter 0 is the object, so the texts start at 1, and text n belongs to output n. The
    // first match ends the search: for the name Hall_Lamp and the texts Door and Lamp, output 2
    // fires and the ID is 2.
    for (int index = 1; name && index < context.Behavior->GetInputParameterCount(); ++index) {
        if (!block.HasInput(index))
            continue;
        const std::string text = block.TextInput(index);
        // The comparison is case-sensitive, and strstr finds an empty text in every name.
        if (std::strstr(name, text.c_str())) {
            block.Fire(index);
            block.SetOutput(0, index);
            return BlockAccess::Done;
        }
    }
    // Output 0 and ID 0 mean no match, which also covers a missing object or one without a name.
    block.Fire(0);
    block.SetOutput(0, 0);
    return BlockAccess::Done;
}

// Formats a numbered pin name into a fixed buffer, without allocating. snprintf cuts a longer
// result to 31 characters and terminates it; the format must take exactly one int.
struct IndexedName
{
    char Text[32];
    IndexedName(const char* format, int index) { std::snprintf(Text, sizeof(Text), format, index); }
};

// The string inputs and their outputs follow "String Count", 1 to 9.
void RebuildSubStringPins(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const int count = std::clamp(block.Local(0, 1), 1, 9);
    // The clamped number is written back so that the setting agrees with the pins built: 12
    // becomes 9, and 0 becomes 1.
    block.SetLocal(0, count);
    // Removing from the end keeps the numbers of the pins that remain. The one on top of count is
    // the object, so a count of 3 means 4 input parameters.
    while (behavior.GetInputParameterCount() > count + 1)
        block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    while (behavior.GetInputParameterCount() < count + 1) {
        const IndexedName name("String %d", behavior.GetInputParameterCount());
        // A failed creation leaves the number of parameters unchanged, so without the break this
        // loop would not end.
        if (!behavior.CreateInputParameter(name.Text, OXTYPE_STRING))
            break;
    }
    // Here the extra one is the None output at 0, which keeps text n and output n paired.
    while (behavior.GetOutputCount() > count + 1)
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
    while (behavior.GetOutputCount() < count + 1) {
        const IndexedName name("StringOut %d", behavior.GetOutputCount());
        behavior.AddOutput(name.Text);
    }
}

int FindSubStringCallback(const OXBehaviorContext& context)
{
    // The callback is registered for all messages, so it has to pick out the one that follows an
    // edit of the settings.
    if (context.CallbackMessage == OXCB_SETTINGSEDITED && context.Behavior) {
        BlockAccess block(context);
        RebuildSubStringPins(block);
    }
    return 0;
}

int RunGetFullAngle(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const float angle = FullAngle(block.Input(0, Nu2DVector()), block.Input(1, Nu2DVector()));
    block.SetOutput(0, angle);
    // The factor is 180 divided by pi: 1.5707964 rad goes out as 90 degrees.
    block.SetOutput(1, angle * 57.295776f);
    block.Fire(0);
    return BlockAccess::Done;
}

// A zero vector comes back unchanged, which avoids a division by zero. FullAngle then gets a dot
// product of 0 and answers pi/2.
Nu2DVector Normalized(Nu2DVector v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length != 0.0f ? Nu2DVector(v.x / length, v.y / length) : v;
}

} // namespace

float FullAngle(Nu2DVector a, Nu2DVector b)
{
    a = Normalized(a);
    b = Normalized(b);
    // Rounding can push the dot product of two unit vectors of the same direction slightly above
    // 1, where acos would give NaN, hence the cap.
    float angle = std::acos(std::min(a.x * b.x + a.y * b.y, 1.0f));
    // acos covers only 0 to pi, so the sign of the cross product picks the side. From (1, 0) to
    // (0, 1) it is 1, and pi/2 becomes 3 pi/2, or 270 degrees; from (1, 0) to (0, -1) it is -1,
    // and the angle stays at 90 degrees.
    if (b.y * a.x - b.x * a.y > 0.0f)
        angle = 6.2831855f - angle;
    return angle;
}

OXERROR CreateActivateObjectPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Activate Object", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Reset Scripts?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Activate All Scripts", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunActivateObject);
    });
}

OXERROR CreateChildrenIteratorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF ChildrenIterator", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Reset");
        prototype.DeclareInput("Next");
        prototype.DeclareOutput("Finished");
        prototype.DeclareOutput("Not Finished");
        prototype.DeclareOutParameter("Childrencount", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Child", OXTYPE_BEOBJECT);
        prototype.DeclareOutParameter("Index", OXTYPE_INT, "0");
        // The run function takes its entity from Target and not from an input parameter, so the
        // block has to accept a target.
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunChildrenIterator);
    });
}

OXERROR CreateConvertBoxPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ConvertBox", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("Vector Min", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Vector Max", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("BBox", OXTYPE_BOX);
        prototype.SetFunction(RunConvertBox);
    });
}

OXERROR CreateConvertPixelHomogenPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF ConvertPixel-Homogen", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("Position", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareOutParameter("X", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Y", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("2D Vector", OXTYPE_2DVECTOR);
        prototype.DeclareSetting("Pixel to homogen?:", OXTYPE_BOOL, "true");
        prototype.SetFunction(RunConvertPixelHomogen);
    });
}

OXERROR CreateCounterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_Counter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Initialize");
        prototype.DeclareInput("Count Up");
        prototype.DeclareInput("Count Down");
        prototype.DeclareOutput("Initialize OUT");
        prototype.DeclareOutput("Count Up OUT");
        prototype.DeclareOutput("Count Down OUT");
        prototype.DeclareInParameter("Start", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Min", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Max", OXTYPE_INT, "9");
        prototype.DeclareOutParameter("current count", OXTYPE_INT);
        // RunCounter keeps its state here as local 0; a local declared ahead of this one would
        // shift that number.
        prototype.DeclareLocalParameter("Count", OXTYPE_INT, "0");
        prototype.SetFunction(RunCounter);
    });
}

OXERROR CreateFindSubStringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Find SubString", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In0");
        prototype.DeclareOutput("None");
        // The pins declared here match a String Count of 1. RebuildSubStringPins continues the
        // same naming pattern for higher counts.
        prototype.DeclareOutput("StringOut 1");
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("String 1", OXTYPE_STRING);
        prototype.DeclareOutParameter("String ID", OXTYPE_INT);
        prototype.DeclareSetting("String Count", OXTYPE_INT, "1");
        prototype.SetFunction(RunFindSubString);
        prototype.SetBehaviorCallbackFct(FindSubStringCallback, AllCallbackMessages);
    });
}

OXERROR CreateGetFullAnglePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GetFullAngle", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("Vector A", OXTYPE_2DVECTOR);
        prototype.DeclareInParameter("Vector B", OXTYPE_2DVECTOR);
        prototype.DeclareOutParameter("Angle RAD", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Angle Degree", OXTYPE_FLOAT);
        prototype.SetFunction(RunGetFullAngle);
    });
}

#include "TestBlocks.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXRenderContext.h"
#include "SegmentTests.h"

namespace {

enum ComparisonOperator { Equal = 1, NotEqual = 2, Less = 3, LessOrEqual = 4, Greater = 5, GreaterOrEqual = 6 };

// ---------------------------------------------------------------------------
// Test: floats by value, texts by the C library's byte order, any other
// type by its first 32 bits.

struct Operand
{
    bool IsText = false;
    const char* Text = nullptr;
    float Value = 0.0f;
};

// Inline: each run reads two operands and the float route is a few loads.
[[gnu::always_inline]] inline Operand ReadOperand(BlockAccess& block, OXParameterManager& types, int index)
{
    Operand operand;
    OXParameterIn* input = block.Behavior().GetInputParameter(index);
    const OXParameterTypeDesc* description = input ? input->GetTypeDescription() : nullptr;
    const int type = description ? description->TypeIndex : -1;
    // An input holds only a registered type's description, so a float input
    // is one without looking its type up.
    if ((description && description->TypeGuid == OXTYPE_FLOAT) ||
        types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_FLOAT))) {
        operand.Value = block.Input<float>(index, 0.0f);
    } else if (types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_STRING))) {
        operand.IsText = true;
        operand.Text = block.InputText(index);
    } else {
        const int32_t word = block.Input<int32_t>(index, 0);
        const bool boolean = types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_BOOL));
        operand.Value = boolean ? (word != 0 ? 1.0f : 0.0f) : static_cast<float>(word);
    }
    return operand;
}

// Whether the comparison holds; never for an operator outside the enumeration.
[[gnu::always_inline]] inline bool Holds(int operation, float a, float b)
{
    switch (operation) {
    case Equal:
        return a == b;
    case NotEqual:
        return !(a == b);
    case Less:
        return a < b;
    case LessOrEqual:
        return a <= b;
    case Greater:
        return a > b;
    case GreaterOrEqual:
        return a >= b;
    default:
        return false;
    }
}

// An operand without text orders before every text.
bool TextsHold(int operation, const char* a, const char* b)
{
    int order = 0;
    if (!a || !b)
        order = (a ? 1 : 0) - (b ? 1 : 0);
    else
        order = std::strcmp(a, b);
    return Holds(operation, static_cast<float>(order), 0.0f);
}

// Whether ReadOperand takes the input as a float by its description alone.
[[gnu::always_inline]] inline bool IsFloatOperand(BlockAccess& block, int index)
{
    OXParameterIn* input = block.Behavior().GetInputParameter(index);
    const OXParameterTypeDesc* description = input ? input->GetTypeDescription() : nullptr;
    return description && description->TypeGuid == OXTYPE_FLOAT;
}

// IsFloatOperand of both operands with one test of the type: a type has one
// registered description, which two float inputs share. Operands of two
// descriptions answer false and take the route that tells them apart.
[[gnu::always_inline]] inline bool AreFloatOperands(BlockAccess& block)
{
    const OXBehavior& behavior = block.Behavior();
    if (behavior.GetInputParameterCount() < 3) [[unlikely]]
        return false;
    const OXParameterIn* first = behavior.GetInputParameter(1);
    const OXParameterIn* second = behavior.GetInputParameter(2);
    if (!first || !second) [[unlikely]]
        return false;
    const OXParameterTypeDesc* description = first->GetTypeDescription();
    return description && description == second->GetTypeDescription() && description->TypeGuid == OXTYPE_FLOAT;
}

// Operators beyond the enumeration's are left without an output, as those
// of 0 and below; a side that is not a text counts as no text.
int Compare(BlockAccess& block, int operation, const Operand& a, const Operand& b)
{
    if (operation < Equal || operation > GreaterOrEqual)
        return BlockAccess::Done;
    const bool holds = a.IsText || b.IsText ? TextsHold(operation, a.Text, b.Text) : Holds(operation, a.Value, b.Value);
    block.Fire(holds ? 0 : 1);
    return BlockAccess::Done;
}

// The run after the input is consumed, every input read by index.
[[gnu::noinline]] int FinishTestByIndex(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.KeepFirstInputSources(3);
    const int operation = block.Input<int>(0, Equal);
    OXParameterManager& types = *context.ParameterManager;
    // Two floats, the usual case, are compared without their operands' records.
    if (IsFloatOperand(block, 1)) [[likely]] {
        const float a = block.Input<float>(1, 0.0f);
        if (IsFloatOperand(block, 2)) [[likely]] {
            const float b = block.Input<float>(2, 0.0f);
            if (operation >= Equal && operation <= GreaterOrEqual)
                block.Fire(Holds(operation, a, b) ? 0 : 1);
            return BlockAccess::Done;
        }
        Operand first;
        first.Value = a;
        return Compare(block, operation, first, ReadOperand(block, types, 2));
    }
    const Operand a = ReadOperand(block, types, 1);
    return Compare(block, operation, a, ReadOperand(block, types, 2));
}

int RunTest(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    // Two floats held in their sources, the usual case, are read in one go
    // with the operator: none of the three reads runs anything. The other
    // route is out of line, so that this one keeps what it holds in few
    // registers.
    if (AreFloatOperands(block)) [[likely]] {
        int operation = Equal;
        float a = 0.0f;
        float b = 0.0f;
        if (block.PeekHeldInputs(operation, a, b)) [[likely]] {
            if (operation >= Equal && operation <= GreaterOrEqual)
                block.Fire(Holds(operation, a, b) ? 0 : 1);
            return BlockAccess::Done;
        }
    }
    return FinishTestByIndex(context);
}

// Operands keep a type the test reads; others become floats.
int TestCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXParameterManager& types = *context.ParameterManager;
    const OXGUID kept[] = { OXTYPE_FLOAT, OXTYPE_STRING, OXTYPE_INT, OXTYPE_OBJECT };
    for (int index = 1; index <= 2; ++index) {
        OXParameterIn* input = context.Behavior->GetInputParameter(index);
        if (!input)
            continue;
        bool keep = false;
        for (const OXGUID& type : kept)
            keep = keep || types.IsDerivedFrom(input->GetType(), types.ParameterGuidToType(type));
        if (!keep)
            input->SetGUID(OXTYPE_FLOAT, 1);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Proximity: a state machine over in and out of range, whose outputs are
// those its setting enables, in flag order, then "Else".

enum ProximityFlag { InRange = 1, OutRange = 2, EnterRange = 4, ExitRange = 8, AllFlags = 15 };
enum ProximityState { StateOut = 0, StateIn = 1, StateUnknown = 2 };
enum ProximityInputs { ProximityDistance = 0, ProximityA = 1, ProximityB = 2, ProximityBarycenter = 3 };
enum ProximityLocals { LastState = 0, EnabledOutputs = 1 };

struct ProximityOutput
{
    const char* Name;
    int Flag;
};
constexpr ProximityOutput ProximityOutputs[] = {
    { "In Range", InRange }, { "Out Range", OutRange }, { "Enter Range", EnterRange }, { "Exit Range", ExitRange }
};

NuVector CentreOf(OX3dEntity& entity, bool barycenter)
{
    NuVector centre;
    if (!barycenter)
        entity.GetPosition(&centre);
    else if (OXIsChildClassOf(&entity, OXCID_CHARACTER))
        centre = entity.GetBoundingBox(0).GetCenter();
    else
        entity.GetBaryCenter(&centre);
    return centre;
}

int RunProximity(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(InPin);
    const float range = block.Input<float>(ProximityDistance, 1.0f);
    const bool barycenter = block.Input<int>(ProximityBarycenter, 0) != 0;
    OX3dEntity* a = OX3dEntity::Cast(behavior.GetInputParameterObject(ProximityA));
    OX3dEntity* b = OX3dEntity::Cast(behavior.GetInputParameterObject(ProximityB));
    // Without both entities there is no distance: nothing fires and the
    // last state stays for when they are back.
    if (!a || !b)
        return BlockAccess::Done;
    const float distance = (CentreOf(*a, barycenter) - CentreOf(*b, barycenter)).Magnitude();
    block.StoreOutput(0, distance);
    const int enabled = block.Local<int>(EnabledOutputs, AllFlags);
    const int last = block.Local<int>(LastState, StateUnknown);
    int event = 0;
    if (range > distance) {
        event = last == StateOut && (enabled & EnterRange) ? EnterRange : InRange;
        block.StoreLocal(LastState, static_cast<int>(StateIn));
    } else {
        event = last == StateIn && (enabled & ExitRange) ? ExitRange : OutRange;
        block.StoreLocal(LastState, static_cast<int>(StateOut));
    }
    // The enabled outputs before the event's own; past them all, "Else".
    int output = 0;
    for (const ProximityOutput& candidate : ProximityOutputs)
        if ((enabled & candidate.Flag) && (candidate.Flag < event || !(enabled & event)))
            ++output;
    block.Fire(output);
    return BlockAccess::Done;
}

// The flags of the outputs present, in flag order, up to the first missing.
int PresentOutputs(OXBehavior& behavior)
{
    int flags = 0;
    int output = 0;
    for (const ProximityOutput& candidate : ProximityOutputs) {
        if (output >= behavior.GetOutputCount())
            break;
        const char* name = behavior.GetOutput(output) ? behavior.GetOutput(output)->GetName() : nullptr;
        if (name && std::strcmp(name, candidate.Name) == 0) {
            flags |= candidate.Flag;
            ++output;
        }
    }
    return flags;
}

int ProximityCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int enabled = block.Local<int>(EnabledOutputs, AllFlags);
    if (PresentOutputs(behavior) == enabled)
        return 0;
    while (behavior.GetOutputCount() > 0)
        if (behavior.DeleteOutput(behavior.GetOutputCount() - 1) != OX_OK)
            return 0;
    for (const ProximityOutput& candidate : ProximityOutputs)
        if (enabled & candidate.Flag)
            behavior.AddOutput(candidate.Name);
    if ((enabled & (InRange | OutRange)) != (InRange | OutRange))
        behavior.AddOutput("Else");
    return 0;
}

// ---------------------------------------------------------------------------
// Object Between: the first candidate, in list order, whose box the segment
// meets, or with faces one of whose triangles the segment crosses.

enum BetweenInputs { BetweenFirst = 0, BetweenSecond = 1, BetweenPrecision = 2, BetweenObstaclesOnly = 3 };
enum BetweenOutputs { Yes = 0, No = 1 };
enum PrecisionLevel { BoundingBoxPrecision = 1, FacePrecision = 2 };

NuVector WorldPosition(OX3dEntity* entity)
{
    NuVector position;
    if (entity)
        entity->GetPosition(&position);
    return position;
}

bool CrossesFaces(OX3dEntity& candidate, const NuVector& start, const NuVector& end)
{
    OXMesh* mesh = candidate.GetCurrentMesh();
    if (!mesh)
        return false;
    NuVector localStart;
    NuVector localEnd;
    candidate.InverseTransform(&localStart, &start);
    candidate.InverseTransform(&localEnd, &end);
    const int vertexCount = mesh->GetVertexCount();
    for (int face = 0; face < mesh->GetFaceCount(); ++face) {
        int corners[3] = { -1, -1, -1 };
        mesh->GetFaceVertexIndex(face, &corners[0], &corners[1], &corners[2]);
        NuVector positions[3];
        bool valid = true;
        for (int corner = 0; corner < 3; ++corner) {
            valid = valid && corners[corner] >= 0 && corners[corner] < vertexCount;
            if (valid)
                mesh->GetVertexPosition(corners[corner], &positions[corner]);
        }
        if (valid && SegmentCrossesTriangle(localStart, localEnd, positions[0], positions[1], positions[2]))
            return true;
    }
    return false;
}

int RunObjectBetween(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(InPin);
    OX3dEntity* first = OX3dEntity::Cast(behavior.GetInputParameterObject(BetweenFirst));
    OX3dEntity* second = OX3dEntity::Cast(behavior.GetInputParameterObject(BetweenSecond));
    const int precision = block.Input<int>(BetweenPrecision, FacePrecision);
    const bool obstaclesOnly = block.Input<int>(BetweenObstaclesOnly, 1) != 0;
    // A missing end stands at the origin.
    const NuVector start = WorldPosition(first);
    const NuVector end = WorldPosition(second);

    // Copied: the lists belong to the attribute manager and the context.
    XObjectPointerArray candidates;
    if (obstaclesOnly) {
        if (OXAttributeManager* attributes = context.AttributeManager)
            candidates = attributes->GetAttributeListPtr(attributes->GetAttributeTypeByName("Fixed Obstacle"));
    } else {
        candidates = context.Context->GetObjectListByType(OXCID_3DOBJECT, 1);
    }
    for (OXObject* object : candidates) {
        // A carrier of "Fixed Obstacle" need not be an entity at all.
        OX3dEntity* candidate = OX3dEntity::Cast(object);
        if (!candidate || candidate == first || candidate == second)
            continue;
        if (!SegmentMeetsBox(start, end, candidate->GetBoundingBox(0)))
            continue;
        if (precision == FacePrecision && !CrossesFaces(*candidate, start, end))
            continue;
        block.SetOutputObject(0, candidate);
        block.Fire(Yes);
        behavior.ActivateOutput(No, 0);
        return BlockAccess::Done;
    }
    block.Fire(No);
    behavior.ActivateOutput(Yes, 0);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Is In View Frustum

// The parameter type of the render-object class.
constexpr OXGUID RenderObjectType(0x65706358, 0x63627B50);
enum ViewOutputs { Inside = 0, Outside = 1 };
enum ViewResults { ViewExtents = 0, ViewFullyInside = 1 };

struct Visibility
{
    bool Inside = false;
    bool FullyInside = false;
    NuRect Extents;
};

Visibility Of3dEntity(OX3dEntity& entity, OXRenderContext* view, bool hierarchy)
{
    Visibility visibility;
    visibility.Inside = (hierarchy ? entity.IsInViewFrustumHierarchic(view) : entity.IsInViewFrustum(view, 0)) != 0;
    visibility.FullyInside = entity.IsAllInsideFrustum() != 0;
    entity.GetRenderExtents(visibility.Extents);
    return visibility;
}

Visibility Of2dEntity(OX2dEntity& entity, OXRenderContext* view)
{
    Visibility visibility;
    NuRect& r = visibility.Extents;
    entity.GetRect(r);
    // Nothing is in the view of no render context.
    if (!view)
        return visibility;
    NuRect v;
    view->GetViewRect(&v);
    visibility.Inside = !(r.left >= v.right || v.left > r.right || r.top >= v.bottom || v.top > r.bottom);
    visibility.FullyInside =
        visibility.Inside && r.left >= v.left && r.right <= v.right && r.top >= v.top && r.bottom <= v.bottom;
    return visibility;
}

int RunIsInViewFrustum(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(InPin);
    OXObject* object = behavior.GetInputParameterObject(0);
    const bool hierarchy = block.Input<int>(1, 1) != 0;
    Visibility visibility;
    if (OX3dEntity* entity = OX3dEntity::Cast(object))
        visibility = Of3dEntity(*entity, context.CurrentRenderContext, hierarchy);
    else if (OX2dEntity* flat = OX2dEntity::Cast(object))
        visibility = Of2dEntity(*flat, context.CurrentRenderContext);
    else
        return BlockAccess::Done;
    if (behavior.GetVersion() == ViewFrustumVersion)
        block.StoreOutput(ViewFullyInside, visibility.FullyInside ? 1 : 0);
    if (!visibility.Inside) {
        block.Fire(Outside);
        return BlockAccess::Done;
    }
    const NuRect& extents = visibility.Extents;
    OXParameterOut* first = behavior.GetOutputParameter(ViewExtents);
    if (first && first->GetGUID() == OXTYPE_RECT) {
        block.StoreOutput(ViewExtents, extents);
    } else {
        // Behaviours of older versions give the corners as two 2D vectors.
        block.StoreOutput(0, Nu2DVector(extents.left, extents.top));
        block.StoreOutput(1, Nu2DVector(extents.right, extents.bottom));
    }
    block.Fire(Inside);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateIsInViewFrustumPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Is In View Frustum", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Inside", "Outside");
        prototype.DeclareInParameter("Object", RenderObjectType);
        prototype.DeclareInParameter("Test Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Extents", OXTYPE_RECT);
        prototype.DeclareOutParameter("Fully Inside", OXTYPE_BOOL);
        prototype.SetFunction(RunIsInViewFrustum);
    });
}

OXERROR CreateObjectBetweenPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Object Between", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Yes", "No");
        prototype.DeclareInParameter("Object 1", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareInParameter("Object 2", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareInParameter("Intersection Precision Level", LOGICS_TYPE_INTERSECTIONPRECISION, "Face");
        prototype.DeclareInParameter("Test Only Obstacles", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Obstacle", LOGICS_CLASSTYPE_3DENTITY);
        prototype.SetFunction(RunObjectBetween);
    });
}

OXERROR CreateProximityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Proximity", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        for (const ProximityOutput& output : ProximityOutputs)
            prototype.DeclareOutput(output.Name);
        prototype.DeclareInParameter("Distance", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Object A", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareInParameter("Object B", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareInParameter("Barycenter", OXTYPE_BOOL);
        prototype.DeclareOutParameter("Current Distance", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "2");
        prototype.DeclareSetting("Use Ouputs:", LOGICS_TYPE_PROXIMITY, "In Range,Out Range,Enter Range,Exit Range");
        prototype.SetBehaviorFlags(LogicsCreatesOutputs);
        prototype.SetFunction(RunProximity);
        prototype.SetBehaviorCallbackFct(ProximityCallback);
    });
}

OXERROR CreateTestPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Test", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Test", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
        prototype.DeclareInParameter("A", OXTYPE_FLOAT);
        prototype.DeclareInParameter("B", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsVariableInputParameters);
        prototype.SetFunction(RunTest);
        prototype.SetBehaviorCallbackFct(TestCallback);
    });
}

// Boolean results: logic, comparisons, equality of texts, matrices and
// lists, content equality, class and hierarchy tests, the objects' own state
// queries and box collisions.
#include <cstring>

#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXGroup.h"
#include "OXMesh.h"
#include "OXWaveSound.h"
#include "OperandAccess.h"
#include "ParameterOperationFunctions.h"
#include "XObjectArray.h"

namespace {

// An Integer meets a Float as a float.
OperandPair<float> FloatInteger(OXParameterIn* first, OXParameterIn* second)
{
    // The local fixes the order of the reads: the first operand, then the second. The other
    // readers here do the same.
    const float a = ReadFloat(first);
    // A float has 24 bits of precision, so large integers are rounded: 16777217 becomes
    // 16777216.0f. The ordering operations inherit this, while IntegerEqualsFloat avoids it.
    return { a, static_cast<float>(ReadInteger(second)) };
}

// Mirror of FloatInteger for the opposite operand order, with the same rounding of large integers.
OperandPair<float> IntegerFloat(OXParameterIn* first, OXParameterIn* second)
{
    const float a = static_cast<float>(ReadInteger(first));
    return { a, ReadFloat(second) };
}

// Reduces both operands to plain bools before anything is compared, so two different integers that
// both count as true are equal to each other. Both operands are read even where the first alone
// would decide the result.
OperandPair<bool> Booleans(OXParameterIn* first, OXParameterIn* second)
{
    const bool a = IsTrueByLowByte(ReadInteger(first));
    return { a, IsTrueByLowByte(ReadInteger(second)) };
}

bool IntegerEqualsFloat(OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    // Neither conversion to double loses anything, so the comparison is exact: 16777217 and
    // 16777216.0f differ here, though they would be equal in single precision. NaN equals no
    // integer.
    return static_cast<double>(a) == static_cast<double>(ReadFloat(second));
}

bool MatricesIdentical(OXParameterIn* first, OXParameterIn* second)
{
    const NuMatrix a = ReadMatrix(first);
    const NuMatrix b = ReadMatrix(second);
    // Compares bits, not numbers: 0.0 and -0.0 differ, and a NaN matches a NaN with the same bits.
    // There is no tolerance, so two matrices computed along different paths can differ by their
    // last rounding.
    return std::memcmp(&a, &b, sizeof(NuMatrix)) == 0;
}

// A missing list holds nothing, which lets callers pass a null list straight through.
bool ListHolds(const XObjectArray* list, OX_ID id) { return list && list->IsHere(id); }

// Boxes touch inclusively.
bool BoxesOverlap(const NuBbox& a, const NuBbox& b)
{
    // Boxes overlap only if their ranges meet on all three axes, so one separating axis settles
    // the answer. Ranges 0 to 1 and 1 to 2 meet at 1. The comparison is negated as a whole so that
    // a NaN bound counts as separated.
    for (int axis = 0; axis < 3; ++axis)
        if (!(a.Max[axis] >= b.Min[axis] && b.Max[axis] >= a.Min[axis]))
            return false;
    return true;
}

bool BoxHolds(const NuBbox& box, const NuVector& point)
{
    // As in BoxesOverlap, the negation makes a NaN coordinate fall outside. A box whose Min
    // exceeds its Max on some axis holds no point at all.
    for (int axis = 0; axis < 3; ++axis)
        if (!(box.Min[axis] <= point[axis] && point[axis] <= box.Max[axis]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Content equality of data arrays

bool SameStructure(OXDataArray& a, OXDataArray& b)
{
    // SameContents relies on this check: it walks both arrays with the row and column counts of
    // the first and reads both cells by the first array's column type. Column names take no part.
    if (a.GetRowCount() != b.GetRowCount() || a.GetColumnCount() != b.GetColumnCount())
        return false;
    for (int column = 0; column < a.GetColumnCount(); ++column) {
        if (a.GetColumnType(column) != b.GetColumnType(column))
            return false;
        // Two parameter columns can share the array type and still hold different kinds of
        // parameter, so their guids must agree as well.
        if (a.GetColumnType(column) == OX_ARRAYTYPE_PARAMETER &&
            a.GetColumnParameterGuid(column) != b.GetColumnParameterGuid(column))
            return false;
    }
    return true;
}

bool SameTexts(const char* a, const char* b)
{
    // Two missing texts are the same, but a missing text differs from an empty one.
    if (!a || !b)
        return !a && !b;
    return std::strcmp(a, b) == 0;
}

// Values of different sizes differ: the first array's size would read past
// the second's value.
bool SameParameterValues(OXParameterOut* a, OXParameterOut* b)
{
    // Missing parameters follow the rule of SameTexts: equal when both are missing, different when
    // one is.
    if (!a || !b)
        return !a && !b;
    const int size = a->GetDataSize();
    if (size != b->GetDataSize())
        return false;
    const void* first = a->GetReadDataPtr(1);
    const void* second = b->GetReadDataPtr(1);
    // Must precede memcmp, which may not be given a null pointer.
    if (!first || !second)
        return !first && !second;
    return std::memcmp(first, second, static_cast<size_t>(size)) == 0;
}

bool SameCells(OX_ARRAYTYPE type, uint64_t a, uint64_t b)
{
    using namespace OXDataCells;
    // The column type decides how the 64-bit cell is read. Floats compare as numbers, so 0.0
    // equals -0.0 and a NaN cell makes an array differ even from itself, whereas parameter values
    // compare byte by byte.
    switch (type) {
    case OX_ARRAYTYPE_FLOAT: return FloatOf(a) == FloatOf(b);
    case OX_ARRAYTYPE_STRING: return SameTexts(StringOf(a), StringOf(b));
    case OX_ARRAYTYPE_PARAMETER: return SameParameterValues(CellParameter(a), CellParameter(b));
    // The remaining types are settled by Low32 of each cell alone.
    default: return Low32(a) == Low32(b);
    }
}

bool SameContents(OXDataArray& a, OXDataArray& b)
{
    // Has to come first, because the loops below index both arrays with the dimensions of a.
    // Arrays without rows are equal as soon as their structure agrees.
    if (!SameStructure(a, b))
        return false;
    for (int column = 0; column < a.GetColumnCount(); ++column) {
        const OX_ARRAYTYPE type = a.GetColumnType(column);
        for (int row = 0; row < a.GetRowCount(); ++row) {
            const uint64_t* first = a.GetElement(row, column);
            const uint64_t* second = b.GetElement(row, column);
            // A cell that cannot be fetched counts as a difference, even when it is absent from
            // both arrays.
            if (!first || !second || !SameCells(type, *first, *second))
                return false;
        }
    }
    return true;
}

bool SameMembers(OXGroup& a, OXGroup& b)
{
    // With equal counts, one direction is enough for groups that list each member once: if both
    // have 2 members and both members of a are in b, b has no room for another.
    if (a.GetObjectCount() != b.GetObjectCount())
        return false;
    for (int index = 0; index < a.GetObjectCount(); ++index) {
        OXBeObject* member = a.GetObjectA(index);
        // A null entry is passed over here, though it has already counted towards the size.
        if (member && !member->IsInGroup(&b))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Logic

void OpAnd_Boolean_Boolean_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<bool> operands = Booleans(first, second);
    // Both operands were read by Booleans, so the short circuit skips no read.
    WriteBoolean(result, operands.a && operands.b);
}

void OpOr_Boolean_Boolean_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<bool> operands = Booleans(first, second);
    WriteBoolean(result, operands.a || operands.b);
}

void OpXor_Boolean_Boolean_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<bool> operands = Booleans(first, second);
    // On operands already reduced to bool, inequality is exclusive or, so this gives the same
    // answers as OpNotEqual_Boolean_Boolean_Boolean.
    WriteBoolean(result, operands.a != operands.b);
}

void OpNot_Boolean_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Uses the same truth test as Booleans, so Not agrees with the two-operand logic on what
    // counts as true.
    WriteBoolean(result, !IsTrueByLowByte(ReadInteger(first)));
}

void OpEqual_Boolean_Boolean_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<bool> operands = Booleans(first, second);
    WriteBoolean(result, operands.a == operands.b);
}

void OpNotEqual_Boolean_Boolean_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<bool> operands = Booleans(first, second);
    WriteBoolean(result, operands.a != operands.b);
}

void OpRandom_Boolean(OXContext*, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    // The lowest bit decides: an odd random number gives true, an even one false.
    WriteBoolean(result, (NuRand() & 1) != 0);
}

void OpConvert_Boolean_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // NaN differs from zero and so converts to true, while -0.0 equals zero and converts to false.
    // Small fractions are not truncated first: 0.25 gives true.
    WriteBoolean(result, ReadFloat(first) != 0.0f);
}

void OpConvert_Boolean_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The whole integer is tested against zero here, not through IsTrueByLowByte as in the logic
    // operations.
    WriteBoolean(result, ReadInteger(first) != 0);
}

// ---------------------------------------------------------------------------
// Comparisons: single precision where a Float takes part, so any NaN gives 0.

void OpInferior_Boolean_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<float> operands = ReadOperands(first, second, 0.0f);
    WriteBoolean(result, operands.a < operands.b);
}

void OpInferior_Boolean_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The integer is widened rather than the float truncated: 2.5 against 3 compares 2.5 with 3.0
    // and gives true.
    const OperandPair<float> operands = FloatInteger(first, second);
    WriteBoolean(result, operands.a < operands.b);
}

void OpInferior_Boolean_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<float> operands = IntegerFloat(first, second);
    WriteBoolean(result, operands.a < operands.b);
}

void OpInferior_Boolean_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Two integers are compared without passing through float, so 16777216 is below 16777217 here,
    // while the mixed forms see them as equal.
    const OperandPair<int32_t> operands = ReadOperands(first, second, int32_t(0));
    WriteBoolean(result, operands.a < operands.b);
}

void OpInferiorOrEqual_Boolean_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<float> operands = ReadOperands(first, second, 0.0f);
    // Written with <= and not as the negation of Superior: for a NaN operand Superior is false,
    // and negating it would give true.
    WriteBoolean(result, operands.a <= operands.b);
}

void OpInferiorOrEqual_Boolean_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    const OperandPair<float> operands = FloatInteger(first, second);
    // Rounding shows at the limit: 16777217 is read as 16777216.0f, so a Float of 16777216 counts
    // as equal and the result is true.
    WriteBoolean(result, operands.a <= operands.b);
}

void OpInferiorOrEqual_Boolean_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    const OperandPair<float> operands = IntegerFloat(first, second);
    // The integer is the left operand here; -3 against -2.5 compares -3.0 with -2.5 and gives
    // true.
    WriteBoolean(result, operands.a <= operands.b);
}

void OpInferiorOrEqual_Boolean_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    const OperandPair<int32_t> operands = ReadOperands(first, second, int32_t(0));
    WriteBoolean(result, operands.a <= operands.b);
}

void OpSuperior_Boolean_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<float> operands = ReadOperands(first, second, 0.0f);
    WriteBoolean(result, operands.a > operands.b);
}

void OpSuperior_Boolean_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<float> operands = FloatInteger(first, second);
    // With 2.5 against 2 the fraction counts, and the result is true.
    WriteBoolean(result, operands.a > operands.b);
}

void OpSuperior_Boolean_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<float> operands = IntegerFloat(first, second);
    // Operand order matters: this asks whether the integer exceeds the float, so 3 against 2.5
    // gives true and 2 against 2.5 gives false.
    WriteBoolean(result, operands.a > operands.b);
}

void OpSuperior_Boolean_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<int32_t> operands = ReadOperands(first, second, int32_t(0));
    WriteBoolean(result, operands.a > operands.b);
}

void OpSuperiorOrEqual_Boolean_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<float> operands = ReadOperands(first, second, 0.0f);
    // Equal operands give true, 0.0 against -0.0 included, but a NaN gives false even against
    // itself.
    WriteBoolean(result, operands.a >= operands.b);
}

void OpSuperiorOrEqual_Boolean_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    const OperandPair<float> operands = FloatInteger(first, second);
    WriteBoolean(result, operands.a >= operands.b);
}

void OpSuperiorOrEqual_Boolean_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    const OperandPair<float> operands = IntegerFloat(first, second);
    // Because of the rounding in IntegerFloat, 16777217 and a Float of 16777216 satisfy both this
    // test and OpInferiorOrEqual_Boolean_Integer_Float.
    WriteBoolean(result, operands.a >= operands.b);
}

void OpSuperiorOrEqual_Boolean_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    const OperandPair<int32_t> operands = ReadOperands(first, second, int32_t(0));
    // Signed comparison over the full 32-bit range; no subtraction is involved, so the extremes
    // cannot overflow.
    WriteBoolean(result, operands.a >= operands.b);
}

// Double precision holds every 32-bit integer exactly.
void OpEqual_Boolean_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Equality is exact where the ordering tests round: 16777217 against 16777216.0f is neither
    // inferior nor superior, yet not equal either.
    WriteBoolean(result, IntegerEqualsFloat(first, second));
}

void OpNotEqual_Boolean_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The exact opposite of the equality above, so a NaN operand gives true here.
    WriteBoolean(result, !IntegerEqualsFloat(first, second));
}

// ---------------------------------------------------------------------------
// Values and lists

void OpEqual_Boolean_String_String(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const char* a = ReadOperandText(first);
    const char* b = ReadOperandText(second);
    // A missing text equals nothing, not even another missing text, unlike SameTexts for array
    // cells. The comparison is byte by byte and so case sensitive.
    WriteBoolean(result, a && b && std::strcmp(a, b) == 0);
}

void OpContainString_Boolean_String_String(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const char* a = ReadOperandText(first);
    const char* b = ReadOperandText(second);
    // The first text is searched for the second: "abcdef" contains "cd", but not the reverse. An
    // empty second text is found in any text, since strstr then returns the start of the first.
    WriteBoolean(result, a && b && std::strstr(a, b) != nullptr);
}

void OpEqual_Boolean_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    WriteBoolean(result, MatricesIdentical(first, second));
}

void OpNotEqual_Boolean_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Shares MatricesIdentical with the equality above, so exactly one of the two is true for the
    // same pair of matrices.
    WriteBoolean(result, !MatricesIdentical(first, second));
}

// Order and repetitions are not compared.
void OpEqual_Boolean_Collection_Collection(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const XObjectArray* a = ReadOperandList(first);
    const XObjectArray* b = ReadOperandList(second);
    // A missing list counts as empty, so it equals an empty list or another missing one.
    const int countA = a ? a->Size() : 0;
    const int countB = b ? b->Size() : 0;
    // The counts include repetitions: {1, 2} and {2, 1} are equal, but {1, 1, 2} and {1, 2}
    // already fail here with 3 against 2.
    bool equal = countA == countB;
    // The body runs only if countA is above zero, which means a is not null when it is
    // dereferenced. The loop ends at the first id that b lacks.
    for (int index = 0; equal && index < countA; ++index)
        equal = ListHolds(b, (*a)[index]);
    WriteBoolean(result, equal);
}

void OpIsIn_Boolean_Collection_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const XObjectArray* list = ReadOperandList(first);
    OXObject* object = ReadOperandObject(context, second);
    // A missing object or list gives false, and the result is still written, unlike in the object
    // tests further down.
    WriteBoolean(result, object && list && list->FindObject(object));
}

void OpIsContentEqual_Boolean_Array_Array(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    OXDataArray* a = ReadObject<OXDataArray>(context, first);
    OXDataArray* b = ReadObject<OXDataArray>(context, second);
    // SameContents takes references, so missing arrays are settled first: two missing arrays are
    // equal, one missing array differs from any existing one, even an empty one.
    if (!a || !b) {
        WriteBoolean(result, !a && !b);
        return;
    }
    WriteBoolean(result, SameContents(*a, *b));
}

void OpIsContentEqual_Boolean_Group_Group(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    OXGroup* a = ReadObject<OXGroup>(context, first);
    OXGroup* b = ReadObject<OXGroup>(context, second);
    // The same rule as for arrays: a missing group equals only another missing group, not an empty
    // one.
    if (!a || !b) {
        WriteBoolean(result, !a && !b);
        return;
    }
    WriteBoolean(result, SameMembers(*a, *b));
}

// ---------------------------------------------------------------------------
// Objects: nothing is written without them.

void OpIsDerivedFrom_Boolean_BasicObject_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                     OXParameterIn* second)
{
    OXObject* a = ReadOperandObject(context, first);
    OXObject* b = ReadOperandObject(context, second);
    // The second object only supplies its class; nothing else about it matters. The class is
    // tested in one direction, from the first object to the second's class.
    if (a && b)
        WriteBoolean(result, OXIsChildClassOf(a, b->GetClassID()) != 0);
}

// Only the exact classes qualify.
void OpIsBodyPartOf_Boolean_BodyPart_Character(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    OXObject* a = ReadOperandObject(context, first);
    OXObject* b = ReadOperandObject(context, second);
    if (!a || !b)
        return;
    // An existing object of another class becomes null here and leads to a written false, whereas
    // a missing object has already returned without writing.
    OXBodyPart* part = a->GetClassID() == OXCID_BODYPART ? OXBodyPart::Cast(a) : nullptr;
    OXCharacter* character = b->GetClassID() == OXCID_CHARACTER ? OXCharacter::Cast(b) : nullptr;
    // The test of character is needed: without it, a part belonging to no character would match an
    // object of the wrong class, null being equal to null.
    WriteBoolean(result, part && character && part->GetCharacter() == character);
}

void OpIsChildOf_Boolean_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    OX3dEntity* child = ReadObject<OX3dEntity>(context, first);
    OX3dEntity* parent = ReadObject<OX3dEntity>(context, second);
    if (!child || !parent)
        return;
    // Starts at the parent, not at the entity itself, and climbs until it meets the wanted entity
    // or runs out of parents. For a hand below an arm below a body, asking about the body visits
    // the arm, then the body, and gives true. Indirect descent therefore counts.
    OX3dEntity* ancestor = child->GetParent();
    while (ancestor && ancestor != parent)
        ancestor = ancestor->GetParent();
    WriteBoolean(result, ancestor != nullptr);
}

// The state queries write the object's own answer, which may be another
// non-zero value than 1.
void OpIsActive_Boolean_BehavioralObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    // The conversion to int32_t keeps the value returned, where WriteBoolean would take a bool and
    // reduce it to true or false.
    if (OXBeObject* object = ReadObject<OXBeObject>(context, first))
        WriteResult(result, int32_t(object->IsActiveInCurrentScene()));
}

void OpIsActive_Boolean_Script(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXBehavior* script = ReadObject<OXBehavior>(context, first))
        WriteResult(result, int32_t(script->IsActive()));
}

void OpIsVisible_Boolean_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Read as a plain object and not through ReadObject<OX3dEntity>, so whatever object the
    // operand names is asked for its visibility.
    if (OXObject* object = ReadOperandObject(context, first))
        WriteResult(result, int32_t(object->IsVisible()));
}

void OpIsPlaying_Boolean_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, int32_t(sound->IsPlaying()));
}

void OpIsPaused_Boolean_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, int32_t(sound->IsPaused()));
}

void OpIsLooping_Boolean_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // What is reported is the loop mode, whether or not the sound is playing at the moment.
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, int32_t(sound->GetLoopMode()));
}

void OpIsStreaming_Boolean_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, int32_t(sound->GetFileStreaming()));
}

// ---------------------------------------------------------------------------
// Spatial tests, inclusive of the boxes' faces

void OpIsCollision_Boolean_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    OX3dEntity* a = ReadObject<OX3dEntity>(context, first);
    OX3dEntity* b = ReadObject<OX3dEntity>(context, second);
    if (!a || !b)
        return;
    // Only the bounding boxes are compared, so two entities can collide by this test while their
    // meshes do not touch. The first box is copied before the second is requested, which keeps it
    // independent of that call.
    const NuBbox boxA = a->GetBoundingBox(0);
    WriteBoolean(result, BoxesOverlap(boxA, b->GetBoundingBox(0)));
}

void OpIsCollision_Boolean_Box_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const NuBbox a = ReadBox(first);
    // Sharing a single face, edge or corner is enough: a box ending at x = 1 collides with one
    // starting there if the other axes meet too.
    WriteBoolean(result, BoxesOverlap(a, ReadBox(second)));
}

void OpIsCollision_Boolean_Box_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const NuBbox box = ReadBox(first);
    // A point lying exactly on a face counts as inside.
    WriteBoolean(result, BoxHolds(box, ReadVector(second)));
}

// The vertices are taken in the mesh's own frame, not moved by the entity.
void OpIsCollision_Boolean_Box_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn* second)
{
    const NuBbox box = ReadBox(first);
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, second);
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    // Without an entity or a current mesh the result keeps its former value; a mesh without
    // vertices, by contrast, gets a written false from the end of the function.
    if (!mesh)
        return;
    const int count = mesh->GetVertexCount();
    for (int vertex = 0; vertex < count; ++vertex) {
        NuVector position;
        mesh->GetVertexPosition(vertex, &position);
        // One vertex inside the box is enough and ends the search. Only vertices are tested, so a
        // triangle that crosses the box with all its corners outside does not count.
        if (BoxHolds(box, position)) {
            WriteBoolean(result, true);
            return;
        }
    }
    WriteBoolean(result, false);
}

void OpIsIn_Boolean_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                    OXParameterIn* second)
{
    const NuVector point = ReadVector(first);
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, second);
    OXMesh* mesh = entity ? entity->GetCurrentMesh() : nullptr;
    const NuBbox* box = mesh ? mesh->GetLocalBox() : nullptr;
    // Entity, mesh and local box must all exist, or the result is left as it was. A non-null box
    // also guarantees that entity can be dereferenced below.
    if (!box)
        return;
    // The point is brought into the entity's own frame, so the test follows the entity's rotation
    // and scale instead of using a world-aligned box. For an unrotated, unscaled entity at x = 10,
    // a point at x = 10.5 becomes 0.5, which lies within a local range of -1 to 1.
    WriteBoolean(result, BoxHolds(*box, NuMultiplyVector(entity->GetInverseWorldMatrix(), point)));
}

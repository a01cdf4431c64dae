/*
 * Moves values between parameter operations and their operands and results. A read resolves the
 * input to its source parameter, takes that source's data pointer and falls back to null, false or
 * a default when a step fails. Objects travel as ids: reading looks the id up in the context,
 * writing stores the id or 0. The divisor guards replace a zero and report it under the name of
 * the object that owns the script.
 */
#include "OperandAccess.h"

#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXObject.h"
#include "OXParameterIn.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXTexture.h"

namespace {

NuMatrix ZeroMatrix()
{
    NuMatrix matrix;
    matrix.Clear();
    return matrix;
}

// The behaviour whose script holds the operation that computes result.
OXBehavior* OwningBehavior(OXParameterOut* result)
{
    OXObject* owner = result ? result->GetOwner() : nullptr;
    if (!owner)
        return nullptr;
    // Class ids are compared for equality, which is what justifies the static casts. An operation
    // leads on to its owner behaviour; an owner of another class gives null.
    if (owner->GetClassID() == OXCID_BEHAVIOR)
        return static_cast<OXBehavior*>(owner);
    if (owner->GetClassID() == OXCID_PARAMETEROPERATION)
        return static_cast<OXParameterOperation*>(owner)->GetOwnerBehavior();
    return nullptr;
}

} // namespace

// Built during static initialisation, so initialisers in other source files must not rely on it.
const NuMatrix DefaultMatrix = ZeroMatrix();

OXParameter* OperandSource(OXParameterIn* input) { return input ? input->ResolveSource() : nullptr; }

// The size is not compared here; ReadOperandData is the variant that does so.
const void* ReadOperandPtr(OXParameterIn* input, const void* defaultValue)
{
    OXParameter* source = OperandSource(input);
    const void* data = source ? source->GetReadDataPtr(1) : nullptr;
    return data ? data : defaultValue;
}

const void* ReadOperandData(OXParameterIn* input, int size)
{
    OXParameter* source = OperandSource(input);
    const void* data = source ? source->GetReadDataPtr(1) : nullptr;
    // All or nothing: a request for 12 bytes from an 8-byte source gives null, while a larger
    // source is accepted.
    return data && source->GetDataSize() >= size ? data : nullptr;
}

bool ReadOperandValue(OXParameterIn* input, void* buffer, int size)
{
    OXParameter* source = OperandSource(input);
    const void* data = source ? source->GetReadDataPtr(1) : nullptr;
    if (!data)
        return false;
    const int available = source->GetDataSize();
    // Copies the smaller of the two sizes. A 12-byte source leaves the last 4 bytes of a 16-byte
    // buffer as the caller set them, so the buffer needs its defaults beforehand.
    std::memcpy(buffer, data, static_cast<size_t>(available < size ? available : size));
    return true;
}

OX_ID ReadOperandId(OXParameterIn* input) { return ReadOperand(input, OX_ID(0)); }

const char* ReadOperandText(OXParameterIn* input)
{
    OXParameter* source = OperandSource(input);
    const char* text = source ? static_cast<const char*>(source->GetReadDataPtr(1)) : nullptr;
    const int size = source ? source->GetDataSize() : 0;
    // The terminator must lie within the data size, or a string function would read past the end:
    // "abc" passes with 4 bytes, but three letters in 3 bytes give null.
    if (!text || size <= 0 || !std::memchr(text, 0, static_cast<size_t>(size)))
        return nullptr;
    return text;
}

XObjectArray* ReadOperandList(OXParameterIn* input) { return ReadOperand<XObjectArray*>(input, nullptr); }

OX2dCurve* ReadOperandCurve2D(OXParameterIn* input) { return ReadOperand<OX2dCurve*>(input, nullptr); }

template <>
OXObject* ObjectAs<OXObject>(OXObject* object)
{
    return object;
}

template <>
OXMaterial* ObjectAs<OXMaterial>(OXObject* object)
{
    // The class registry decides first, then the cast adjusts the pointer; failing either gives
    // null.
    return OXIsChildClassOf(object, OXCID_MATERIAL) ? dynamic_cast<OXMaterial*>(object) : nullptr;
}

template <>
OXTexture* ObjectAs<OXTexture>(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_TEXTURE) ? dynamic_cast<OXTexture*>(object) : nullptr;
}

OXObject* ReadOperandObject(OXContext* context, OXParameterIn* input)
{
    const OX_ID id = ReadOperandId(input);
    return id && context ? context->GetObjectA(id) : nullptr;
}

void* ResultData(OXParameterOut* result, int size)
{
    // The size is tested before the write pointer is requested, so a result that is too small gets
    // no partial value.
    if (!result || result->GetDataSize() < size)
        return nullptr;
    return result->GetWriteDataPtr();
}

void WriteObject(OXParameterOut* result, OXObject* object) { WriteObjectId(result, object ? object->GetID() : 0); }

void ReportDivideByZero(OXContext* context, OXParameterOut* result)
{
    if (!context)
        return;
    OXBehavior* behavior = OwningBehavior(result);
    OXObject* owner = behavior ? behavior->GetOwner() : nullptr;
    const char* name = owner ? owner->GetName() : nullptr;
    // A missing behaviour, owner or name still prints the message, with empty brackets.
    context->OutputToConsoleEx("ParamerOperation 'Divide' : Divide by zero! in [%s]\n", name ? name : "");
}

// Returning 1 leaves the dividend as the quotient: 10 / 0 becomes 10. Negative zero equals zero
// and is replaced too; NaN is returned as it is.
float GuardDivisor(OXContext* context, OXParameterOut* result, float divisor)
{
    if (divisor != 0.0f)
        return divisor;
    ReportDivideByZero(context, result);
    return 1.0f;
}

// Integer division by zero is undefined, so callers must divide by the returned value, not by the
// original operand.
int32_t GuardDivisor(OXContext* context, OXParameterOut* result, int32_t divisor)
{
    if (divisor != 0)
        return divisor;
    ReportDivideByZero(context, result);
    return 1;
}

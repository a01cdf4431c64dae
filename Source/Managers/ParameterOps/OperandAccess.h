#pragma once
// How every operation function reads its operands and writes its result.
//
// An operand is read from the parameter that finally feeds its input (the
// direct source, or the source reached through shared inputs; a loop of
// shared inputs has none), with update, so a source that is another
// operation's output computes first. An operand without a value reads as
// its type's default. A source holding fewer bytes than the function reads
// counts as no value: a file can wire any parameter to any input.
#include <cstdint>
#include <cstring>

#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXDefines.h"

class OX2dCurve;
class OXContext;
class OXMaterial;
class OXObject;
class OXParameter;
class OXParameterIn;
class OXParameterOut;
class OXTexture;
class XObjectArray;

// ---------------------------------------------------------------------------
// Defaults of operands without a value

// A quaternion or colour read in place; one copied into a local reads as zeros.
inline constexpr NuQuaternion DefaultQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr NuColor DefaultColor(0.0f, 0.0f, 0.0f, 1.0f);
// The empty box, Max below Min.
inline constexpr NuBbox DefaultBox(NuVector(1000000.0f, 1000000.0f, 1000000.0f),
                                   NuVector(-1000000.0f, -1000000.0f, -1000000.0f));
// Sixteen zeros, not the identity.
extern const NuMatrix DefaultMatrix;

// ---------------------------------------------------------------------------
// Operand readers

// The parameter that gives the input its value, or null.
OXParameter* OperandSource(OXParameterIn* input);
// The source's value in place, updated first; defaultValue without one.
const void* ReadOperandPtr(OXParameterIn* input, const void* defaultValue);
// The source's value in place when it holds at least size bytes, else null.
const void* ReadOperandData(OXParameterIn* input, int size);
// Copies at most size bytes of the source's value into buffer; false, and
// buffer untouched, without a source.
bool ReadOperandValue(OXParameterIn* input, void* buffer, int size);
// The object id the source holds; 0 without one.
OX_ID ReadOperandId(OXParameterIn* input);

// The operand as a T read in place, or the default.
template <class T>
T ReadOperand(OXParameterIn* input, const T& defaultValue)
{
    const void* data = ReadOperandData(input, static_cast<int>(sizeof(T)));
    if (!data)
        return defaultValue;
    T value;
    std::memcpy(static_cast<void*>(&value), data, sizeof(T));
    return value;
}

// The operand copied into zero-filled storage: a missing one reads as zeros.
template <class T>
T CopyOperand(OXParameterIn* input)
{
    T value;
    std::memset(static_cast<void*>(&value), 0, sizeof(T));
    ReadOperandValue(input, &value, static_cast<int>(sizeof(T)));
    return value;
}

// Two operands of one type, operand 1 read first.
template <class T>
struct OperandPair
{
    T a;
    T b;
};

template <class T>
OperandPair<T> ReadOperands(OXParameterIn* first, OXParameterIn* second, const T& defaultValue)
{
    const T a = ReadOperand(first, defaultValue);
    return { a, ReadOperand(second, defaultValue) };
}

template <class T>
OperandPair<T> CopyOperands(OXParameterIn* first, OXParameterIn* second)
{
    const T a = CopyOperand<T>(first);
    return { a, CopyOperand<T>(second) };
}

inline float ReadFloat(OXParameterIn* input) { return ReadOperand(input, 0.0f); }
inline int32_t ReadInteger(OXParameterIn* input) { return ReadOperand(input, int32_t(0)); }
inline NuVector ReadVector(OXParameterIn* input) { return ReadOperand(input, NuVector()); }
inline Nu2DVector ReadVector2D(OXParameterIn* input) { return ReadOperand(input, Nu2DVector()); }
inline NuRect ReadRectangle(OXParameterIn* input) { return ReadOperand(input, NuRect()); }
inline NuBbox ReadBox(OXParameterIn* input) { return ReadOperand(input, DefaultBox); }
inline NuMatrix ReadMatrix(OXParameterIn* input) { return ReadOperand(input, DefaultMatrix); }

// A Boolean operand of the logic operations is true by its low-order byte.
inline bool IsTrueByLowByte(int32_t value) { return (value & 0xFF) != 0; }

// The text of a "String" source; null without one or when its value holds
// no terminating zero.
const char* ReadOperandText(OXParameterIn* input);
// The list of a "Collection" source; null without one.
XObjectArray* ReadOperandList(OXParameterIn* input);
// The curve of a "2D Curve" source; null without one.
OX2dCurve* ReadOperandCurve2D(OXParameterIn* input);

// The object an operand names, as a T when it is of T's class or a derived one.
template <class T>
T* ObjectAs(OXObject* object)
{
    return T::Cast(object);
}
template <>
OXObject* ObjectAs<OXObject>(OXObject* object);
template <>
OXMaterial* ObjectAs<OXMaterial>(OXObject* object);
template <>
OXTexture* ObjectAs<OXTexture>(OXObject* object);

OXObject* ReadOperandObject(OXContext* context, OXParameterIn* input);
template <class T>
T* ReadObject(OXContext* context, OXParameterIn* input)
{
    return ObjectAs<T>(ReadOperandObject(context, input));
}

// ---------------------------------------------------------------------------
// Result writers: the value is replaced in place, the result keeps its type
// and size, and nothing is written into a result too small for the value.

void* ResultData(OXParameterOut* result, int size);

template <class T>
T* ResultAs(OXParameterOut* result)
{
    return static_cast<T*>(ResultData(result, static_cast<int>(sizeof(T))));
}

template <class T>
void WriteResult(OXParameterOut* result, const T& value)
{
    if (void* data = ResultData(result, static_cast<int>(sizeof(T))))
        std::memcpy(data, static_cast<const void*>(&value), sizeof(T));
}

inline void WriteBoolean(OXParameterOut* result, bool value) { WriteResult(result, int32_t(value ? 1 : 0)); }
inline void WriteObjectId(OXParameterOut* result, OX_ID id) { WriteResult(result, id); }
void WriteObject(OXParameterOut* result, OXObject* object);

// ---------------------------------------------------------------------------
// Division by zero

// Prints the console report naming the object that owns the operation's script.
void ReportDivideByZero(OXContext* context, OXParameterOut* result);
// The divisor, or 1 after the report when it is 0 (a NaN is not).
float GuardDivisor(OXContext* context, OXParameterOut* result, float divisor);
int32_t GuardDivisor(OXContext* context, OXParameterOut* result, int32_t divisor);

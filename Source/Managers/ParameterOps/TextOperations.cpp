// "String" results and the conversions between values and texts, which go
// through each parameter type's own text conversion. A text is stored with
// its terminating zero, the result's value resized to fit.
#include <cstring>

#include "OXContext.h"
#include "OXObject.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXSpriteText.h"
#include "OXWaveSound.h"
#include "OperandAccess.h"
#include "ParameterOperationFunctions.h"
#include "XString.h"

namespace {

// Stored without pushing: the engine pushes the result after the function.
void StoreText(OXParameterOut* result, const char* text)
{
    if (result)
        result->OXParameter::SetValue(text, static_cast<int>(std::strlen(text)) + 1);
}

} // namespace

void OpAddition_String_String_String(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const char* a = ReadOperandText(first);
    const char* b = ReadOperandText(second);
    XString joined(a ? a : "");
    joined << (b ? b : "");
    StoreText(result, joined.CStr() ? joined.CStr() : "");
}

void OpGetName_String_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXObject* object = ReadOperandObject(context, first);
    const char* name = object ? object->GetName() : nullptr;
    StoreText(result, name ? name : "");
}

void OpGetSoundFileName_String_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    const char* fileName = sound ? sound->GetSoundFileName() : nullptr;
    if (fileName && result)
        result->SetStringValue(fileName);
}

void OpGetText_String_SpriteText(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXSpriteText* sprite = ReadObject<OXSpriteText>(context, first);
    const char* text = sprite ? sprite->GetText() : nullptr;
    if (text)
        StoreText(result, text);
}

// The source's text form. It is measured with update, which computes a
// source that is an operation, and then written without update into a value
// of exactly that size: computing again could give a longer text.
void OpConvert_String_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (!result)
        return;
    OXParameter* source = OperandSource(first);
    const int size = source ? source->GetStringValue(nullptr, 1) : 0;
    if (size <= 0) {
        result->SetStringValue(nullptr);
        return;
    }
    if (result->OXParameter::SetValue(nullptr, size) != OX_OK || result->GetDataSize() != size)
        return;
    source->GetStringValue(static_cast<char*>(result->GetWriteDataPtr()), 0);
    result->DataChanged();
}

// The result type parses the text; without one it decides itself (most
// types keep their value, a Boolean becomes 0).
void OpConvert_Float_String(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (result)
        result->SetStringValue(ReadOperandText(first));
}

// Feeds outside data to the attribute manager's LoadData and to a
// behavioural object's Load, in the current and the older attribute layouts.
#include <cstddef>
#include <cstdint>

#include "FuzzEngineContext.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXStateChunk.h"

namespace {

// Loads one payload first through the attribute manager and then through a new behavioural object,
// which is saved again. The context is made once and shared by the runs, so each run that gets
// past the size check registers its own types and ends by destroying the object and unregistering
// the types; otherwise they would pile up from one input to the next. The first input byte picks
// the chunk's layout and whether a file goes with it.
OXContext* Context()
{
    static FuzzEngineContext environment;
    return environment.Context();
}

void ForgetAllTypes(OXAttributeManager* attributes)
{
    for (int type = 0; type < attributes->GetAttributeCount(); ++type)
        attributes->UnRegisterAttribute(type);
    attributes->PreClearAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Context();
    if (!context || size < 1 || size > 1 << 16)
        return 0;
    OXAttributeManager* attributes = context->GetAttributeManager();
    const uint8_t mode = data[0];
    const uint8_t* payload = data + 1;
    const int payloadSize = static_cast<int>(size - 1);

    // A type or two for the payload's numbers to name.
    attributes->RegisterNewAttributeType("Floor", OXGUID(), OXCID_BEOBJECT, OX_ATTRIBUT_SYSTEM);
    attributes->RegisterNewAttributeType("Valued", OXGUID(0x47884C3F, 0x432C2C20), OXCID_BEOBJECT, 0);

    OXStateChunk chunk(OXCID_BEOBJECT);
    // Low bits 3 take the payload as a whole chunk buffer; other values wrap it under one
    // identifier, with the high four bits as data version. Mode 0x52 gives identifier 0x10,
    // version 5 and no file.
    if ((mode & 0x3) == 3) {
        chunk.ConvertFromBuffer(payload, payloadSize);
    } else {
        static const uint32_t identifiers[3] = {82, 0x11, 0x10};
        chunk.StartWrite();
        chunk.SetDataVersion(static_cast<int16_t>(mode >> 4));
        chunk.WriteIdentifier(identifiers[mode & 0x3]);
        chunk.WriteBufferNoSize(payloadSize, payload);
        chunk.CloseChunk();
    }

    OXFile file(context);
    OXFile* withFile = (mode & 0x4) ? &file : nullptr;
    attributes->LoadData(&chunk, withFile);
    OXObject* object = context->CreateObject(OXCID_BEOBJECT, "Fuzzed");
    if (OXBeObject* beObject = OXBeObject::Cast(object)) {
        beObject->Load(&chunk, withFile);
        OXStateChunk* saved = beObject->Save(nullptr, 0xFF0);
        DeleteOXStateChunk(saved);
    }
    if (object)
        context->DestroyObject(object, OX_DESTROY_REUSEID);
    ForgetAllTypes(attributes);
    return 0;
}

// Object id and pointer arrays loaded from a hostile chunk buffer, in the
// current and the legacy sequence layouts. Input: a chunk in its buffer form.
#include <cstddef>
#include <cstdint>

#include "FuzzChunkInput.h"
#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObject.h"
#include "OXObjectManager.h"
#include "OXStateChunk.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"
#include "XSObjectArray.h"
#include "XSObjectPointerArray.h"

namespace {

// A context with a few live objects, so that loaded ids can resolve.
class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        auto* manager = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
        for (int index = 0; index < 4; ++index)
            manager->FinishRegisterObject(new OXObject(m_Context));
    }
};

OXContext* FuzzContext()
{
    static FuzzEnvironment environment;
    return environment.Context();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = FuzzContext();
    OXStateChunk chunk;
    if (!ChunkFromFuzzInput(data, size, chunk))
        return 0;

    chunk.StartRead();
    XSObjectArray compactIds;
    compactIds.Load(&chunk);
    chunk.StartRead();
    XObjectArray ids;
    ids.Load(&chunk);
    ids.Check(context);
    chunk.StartRead();
    XSObjectPointerArray compactObjects;
    compactObjects.Load(context, &chunk);
    compactObjects.Load(context, &chunk);
    chunk.StartRead();
    XObjectPointerArray objects;
    objects.Load(context, &chunk);
    for (int index = 0; index < compactIds.Size(); ++index)
        compactIds.GetObjectA(context, index);
    return 0;
}

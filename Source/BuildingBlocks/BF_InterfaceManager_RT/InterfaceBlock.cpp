/*
 * Gives the blocks their common access to the engine: storing declarations, finding the manager,
 * moving parameter values and passing messages to the player. All input reads resolve the pin's
 * source through SourceOf and differ in how they report a missing one: ReadInputBytes returns -1,
 * ReadText null and ReadTextOrEmpty an empty string.
 */
#include "InterfaceBlock.h"

#include <algorithm>
#include <cstring>

#include "BlockDeclaration.h"
#include "InterfaceManager.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

void StoreInterfaceDeclaration(XArray<OXObjectDeclaration*>* declarations, const char* name, const char* description,
                               const char* category, OXGUID guid, OXPrototypeCreateFunction create)
{
    BlockDeclarationFields fields;
    fields.Name = name;
    fields.Description = description;
    fields.Category = category;
    fields.Guid = guid;
    fields.CreatePrototype = create;
    fields.AuthorName = InterfaceAuthorName;
    OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}

InterfaceManager* FindInterfaceManager(OXContext* context)
{
    // The cast is unchecked and relies on the GUID belonging to an InterfaceManager. Callers must
    // test for null, which stands for no context as well as no manager.
    return static_cast<InterfaceManager*>(context ? context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID) : nullptr);
}

namespace {

OXParameter* SourceOf(OXBehavior& block, int index)
{
    OXParameterIn* input = block.GetInputParameter(index);
    return input ? input->ResolveSource() : nullptr;
}

} // namespace

int ReadInputBytes(OXBehavior& block, int index, void* buffer, size_t size)
{
    OXParameter* source = SourceOf(block, index);
    if (!source)
        return -1;
    const void* data = source->GetReadDataPtr(1);
    // A source without data counts as 0 bytes and not as a failure, so ReadInput still reports
    // success. If 4 bytes are wanted and the source has 2, 2 are copied and the buffer's other 2
    // stay.
    const size_t available = data && source->GetDataSize() > 0 ? static_cast<size_t>(source->GetDataSize()) : 0;
    const size_t copied = std::min(size, available);
    // Skipped for zero bytes, when data may be null.
    if (copied)
        std::memcpy(buffer, data, copied);
    return static_cast<int>(copied);
}

const char* ReadText(OXBehavior& block, int index)
{
    OXParameter* source = SourceOf(block, index);
    if (!source)
        return nullptr;
    const char* text = static_cast<const char*>(source->GetReadDataPtr(1));
    // A source without data gives an empty text, so null tells the caller only that there is no
    // source.
    return text ? text : "";
}

std::string ReadTextOrEmpty(OXBehavior& block, int index, size_t limit)
{
    OXParameter* source = SourceOf(block, index);
    const char* text = source ? static_cast<const char*>(source->GetReadDataPtr(1)) : nullptr;
    if (!text)
        return std::string();
    // The value's own size bounds the text even when it holds no zero.
    const size_t size = source->GetDataSize() > 0 ? static_cast<size_t>(source->GetDataSize()) : 0;
    // The smaller of the two bounds wins: a 16-byte value with a limit of 8 gives at most 8
    // characters, and with the default limit at most 16.
    return std::string(text, strnlen(text, std::min(size, limit)));
}

void WriteText(OXBehavior& block, int index, const char* text)
{
    // The size includes the closing zero, so readers of the parameter find a terminated text. The
    // text must not be null.
    block.SetOutputParameterValue(index, text, static_cast<int>(std::strlen(text)) + 1);
}

void PostToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    NuPostMessage(context->GetMainWindow(), message, wParam, lParam);
}

void PostToRenderWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    OXRenderManager* renderManager = context->GetRenderManager();
    // Only the first render context is used, and the count is tested before it is fetched.
    OXRenderContext* renderContext =
        renderManager && renderManager->GetRenderContextCount() > 0 ? renderManager->GetRenderContext(0) : nullptr;
    if (renderContext)
        NuPostMessage(renderContext->GetWindowHandle(), message, wParam, lParam);
}

// Unlike the two posting functions, this waits for the window's procedure and returns its answer,
// so the caller can act on the outcome.
intptr_t SendToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return NuSendMessage(context->GetMainWindow(), message, wParam, lParam);
}

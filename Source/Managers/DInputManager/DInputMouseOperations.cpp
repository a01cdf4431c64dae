/*
 * Registers three mouse operation types with the parameter manager and supplies the four functions
 * that compute their results. Each function fetches the screen position through the context's
 * input manager and copies its result into the output parameter's own memory. Without an input
 * manager the output keeps its former value. The variant with a Boolean operand first converts the
 * position to the player's render window and clamps it there, if the operand is true. Registration
 * names the types first and then attaches the functions by the same GUIDs, which are also used to
 * unregister them.
 */
#include "DInputMouseOperations.h"

#include "Nu2DVector.h"
#include "NuRect.h"
#include "NuWindow.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"

#include <cstring>

namespace {

constexpr OXGUID getMouseXGuid(0x53C51ABE, 0x0EBA68DE);
constexpr OXGUID getMouseYGuid(0x27AF3C9F, 0x0DBC4EB3);
constexpr OXGUID getMousePositionGuid(0x06EA0201, 0x680E3A62);

// The screen position through the input manager; false without one.
bool ScreenMousePosition(OXContext* context, Nu2DVector& position)
{
    // The static cast below relies on whatever is registered under this GUID being an
    // OXInputManager.
    OXBaseManager* manager = context ? context->GetManagerByGuid(INPUT_MANAGER_GUID) : nullptr;
    if (!manager)
        return false;
    // The 1 asks for the absolute position, so no window offset is taken off here;
    // IntoRenderWindow does its own conversion later.
    static_cast<OXInputManager*>(manager)->GetMousePosition(&position, 1);
    return true;
}

void WriteInteger(OXParameterOut* result, int value)
{
    // Copies the bytes of one int, so the output must be of an integer type. A null result or a
    // null data pointer writes nothing.
    if (void* data = result ? result->GetWriteDataPtr() : nullptr)
        std::memcpy(data, &value, sizeof(value));
}

void WritePosition(OXParameterOut* result, const Nu2DVector& position)
{
    // The output must have room for a whole Nu2DVector, which is why the functions using this are
    // registered with OXTYPE_2DVECTOR.
    if (void* data = result ? result->GetWriteDataPtr() : nullptr)
        std::memcpy(data, &position, sizeof(position));
}

// The operand's value, read as an int with an update of its source.
bool OperandIsTrue(OXParameterIn* operand)
{
    OXParameter* source = operand ? operand->ResolveSource() : nullptr;
    if (!source)
        return false;
    // Starts at 0 so that a read which stores nothing counts as false.
    int value = 0;
    source->GetValue(&value, 1);
    return value != 0;
}

// The truncated position in client coordinates of the render context's
// window, held inside its size.
void IntoRenderWindow(OXRenderContext* renderContext, Nu2DVector& position)
{
    // The cast drops the fraction toward zero, 12.9 becoming 12, because the client conversion
    // works on whole pixels.
    OXPOINT point = {static_cast<int32_t>(position.x), static_cast<int32_t>(position.y)};
    NuScreenToClient(renderContext->GetWindowHandle(), &point);
    const int width = renderContext->GetWidth();
    const int height = renderContext->GetHeight();
    // The upper bound comes before the lower one, so a window of width 0 gives -1 and then 0
    // instead of a negative coordinate. At width 640, 700 becomes 639 and -5 becomes 0.
    if (point.x >= width)
        point.x = width - 1;
    if (point.x < 0)
        point.x = 0;
    if (point.y >= height)
        point.y = height - 1;
    if (point.y < 0)
        point.y = 0;
    position = Nu2DVector(static_cast<float>(point.x), static_cast<float>(point.y));
}

} // namespace

void GetMouseX(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    Nu2DVector position;
    if (ScreenMousePosition(context, position))
        WriteInteger(result, static_cast<int>(position.x));
}

void GetMouseY(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    Nu2DVector position;
    if (ScreenMousePosition(context, position))
        WriteInteger(result, static_cast<int>(position.y));
}

void GetMousePosition(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    Nu2DVector position;
    if (ScreenMousePosition(context, position))
        WritePosition(result, position);
}

void GetMousePositionInWindow(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    Nu2DVector position;
    if (!ScreenMousePosition(context, position))
        return;
    // The context is known to be non-null here, since ScreenMousePosition has succeeded. If there
    // is no player render context, the screen position is written unchanged.
    if (OperandIsTrue(first))
        if (OXRenderContext* renderContext = context->GetPlayerRenderContext())
            IntoRenderWindow(renderContext, position);
    WritePosition(result, position);
}

void RegisterMouseOperations(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return;
    parameters->RegisterOperationType(getMousePositionGuid, "Get Mouse Position");
    parameters->RegisterOperationType(getMouseXGuid, "Get Mouse X");
    parameters->RegisterOperationType(getMouseYGuid, "Get Mouse Y");
    parameters->RegisterOperationFunction(getMouseXGuid, OXTYPE_INT, OXTYPE_NONE, OXTYPE_NONE, GetMouseX);
    parameters->RegisterOperationFunction(getMouseYGuid, OXTYPE_INT, OXTYPE_NONE, OXTYPE_NONE, GetMouseY);
    parameters->RegisterOperationFunction(getMousePositionGuid, OXTYPE_2DVECTOR, OXTYPE_NONE, OXTYPE_NONE,
                                          GetMousePosition);
    // Shares its GUID with the function above; the Boolean first operand is what tells the two
    // signatures apart.
    parameters->RegisterOperationFunction(getMousePositionGuid, OXTYPE_2DVECTOR, OXTYPE_BOOL, OXTYPE_NONE,
                                          GetMousePositionInWindow);
}

void UnRegisterMouseOperations(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return;
    // Only the types are unregistered; the functions attached to them get no calls of their own.
    parameters->UnRegisterOperationType(getMousePositionGuid);
    parameters->UnRegisterOperationType(getMouseXGuid);
    parameters->UnRegisterOperationType(getMouseYGuid);
}

/*
 * Keeps the records of windows made from a class in one list behind one mutex. Filing a record
 * also installs the destruction observer, which marks the record, sends Destroy and then erases
 * it. Lookups hand out copies or plain values, so no caller outside holds a pointer into the list.
 * Window procedures and the window table are called with the mutex released, because either may
 * lead back into these functions.
 */
#include "OxWindowRecords.h"

#include "OxWindow.h"
#include "OxWindowStyles.h"
#include "OxWindowUserData.h"

#include <algorithm>
#include <mutex>

namespace OxPlatform {

namespace {

std::mutex recordsMutex;
std::vector<WindowRecord> records; // in creation order
uint32_t lastId = 0;

// The caller must hold recordsMutex, and may use the pointer only until it lets go: adding or
// erasing a record can move the others.
WindowRecord* Find(void* window)
{
    if (!window)
        return nullptr;
    for (WindowRecord& record : records)
        if (record.window == window)
            return &record;
    return nullptr;
}

// Every destruction passes here, whichever call started it, so a window
// always hears Destroy and its record never outlives it (a later window may
// get the same handle).
void OnWindowDestroyed(void* window)
{
    WindowProcedure procedure = nullptr;
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        WindowRecord* record = Find(window);
        if (!record)
            return;
        record->destroying = true;
        procedure = record->procedure;
    }
    // Called without the lock, since std::mutex is not recursive and the procedure may ask for its
    // user data or styles. The record is still filed at this point, so such calls find it.
    if (procedure)
        procedure(window, WindowMessageNumber::Destroy, 0, 0);
    // Searched again by handle, because the list may have changed while the procedure ran.
    std::lock_guard<std::mutex> lock(recordsMutex);
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [window](const WindowRecord& record) { return record.window == window; }),
                  records.end());
}

} // namespace

uint32_t AddWindowRecord(WindowRecord record)
{
    // Installed before the record is filed, so a recorded window is not left unobserved.
    SetWindowDestroyObserver(OnWindowDestroyed);
    std::lock_guard<std::mutex> lock(recordsMutex);
    // A leftover record with the same handle goes first, which keeps one record to a handle.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&record](const WindowRecord& old) { return old.window == record.window; }),
                  records.end());
    // After 0xFFFFFFFF the counter wraps to 0, the answer for no record, so it steps on to 1.
    if (++lastId == 0)
        ++lastId;
    record.id = lastId;
    records.push_back(std::move(record));
    return lastId;
}

bool FindWindowRecord(void* window, WindowRecord& copy)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    const WindowRecord* record = Find(window);
    if (!record)
        return false;
    copy = *record;
    return true;
}

bool HasWindowRecord(void* window)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    return Find(window) != nullptr;
}

uint32_t WindowRecordId(void* window)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    const WindowRecord* record = Find(window);
    return record ? record->id : 0;
}

void* WindowOfRecordId(uint32_t id)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    for (const WindowRecord& record : records)
        if (record.id == id && id != 0)
            return record.window;
    return nullptr;
}

bool ClassHasWindows(const std::string& className)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    for (const WindowRecord& record : records)
        if (record.className == className)
            return true;
    return false;
}

std::vector<void*> TopLevelRecordedWindows()
{
    std::vector<void*> windows;
    std::lock_guard<std::mutex> lock(recordsMutex);
    // Windows whose destruction has begun are left out, though their records still exist until
    // Destroy has been handled.
    for (const WindowRecord& record : records)
        if (!(record.style & WindowStyle::Child) && !record.destroying)
            windows.push_back(record.window);
    return windows;
}

void* RecordedWindowOfNative(void* native)
{
    if (!native)
        return nullptr;
    // The window table is asked outside the records' lock: a destruction
    // holds the table's lock while it comes here.
    for (void* window : TopLevelRecordedWindows())
        if (NativeWindowOf(window) == native)
            return window;
    return nullptr;
}

bool SetWindowRecordStyles(void* window, uint32_t style, uint32_t extendedStyle)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    record->style = style;
    record->extendedStyle = extendedStyle;
    return true;
}

// Test and mark happen under one lock, so when two calls race for the same window only one gets
// true.
bool BeginWindowDestruction(void* window)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    WindowRecord* record = Find(window);
    if (!record || record->destroying)
        return false;
    record->destroying = true;
    return true;
}

// A result of 0 may also be the value kept before, so it does not prove that the record is absent.
intptr_t SetWindowUserData(void* window, intptr_t value)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    WindowRecord* record = Find(window);
    if (!record)
        return 0;
    const intptr_t previous = record->userData;
    record->userData = value;
    return previous;
}

intptr_t GetWindowUserData(void* window)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    const WindowRecord* record = Find(window);
    return record ? record->userData : 0;
}

} // namespace OxPlatform

/*
 * Keeps the process's table of window classes and looks entries up by name. The public functions
 * check their input first, then work on the table under classesMutex. A lookup hands out a copy,
 * so the caller can go on using the class data without the lock.
 */
#include "OxWindowClasses.h"

#include "OxWindowRecords.h"

#include <mutex>
#include <vector>

namespace OxPlatform {

namespace {

std::mutex classesMutex;
std::vector<WindowClassRecord> classes;

// Stops at the first difference or when either name runs out. The final check needs both at their
// end, so "Edit" does not match "EDITOR".
bool SameName(const std::string& first, const char* second)
{
    size_t index = 0;
    for (; index < first.size() && second[index]; ++index) {
        char a = first[index];
        char b = second[index];
        a = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
        b = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
        if (a != b)
            return false;
    }
    return index == first.size() && !second[index];
}

// The caller must hold classesMutex, also while it uses the iterator.
std::vector<WindowClassRecord>::iterator FindClass(const char* name)
{
    for (auto record = classes.begin(); record != classes.end(); ++record)
        if (SameName(record->name, name))
            return record;
    return classes.end();
}

} // namespace

bool RegisterWindowClass(const WindowClassDescription& description)
{
    if (!description.name || !description.name[0] || !description.procedure)
        return false;
    std::lock_guard<std::mutex> lock(classesMutex);
    if (FindClass(description.name) != classes.end())
        return false;
    classes.push_back(WindowClassRecord{description.name, description.styles, description.procedure});
    return true;
}

bool UnregisterWindowClass(const char* name)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(classesMutex);
    const auto record = FindClass(name);
    if (record == classes.end() || ClassHasWindows(record->name))
        return false;
    classes.erase(record);
    return true;
}

bool FindWindowClass(const char* name, WindowClassRecord& record)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(classesMutex);
    const auto found = FindClass(name);
    if (found == classes.end())
        return false;
    record = *found;
    return true;
}

} // namespace OxPlatform

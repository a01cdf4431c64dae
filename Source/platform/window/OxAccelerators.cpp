/*
 * Keeps a process-wide list of accelerator tables and matches key messages against them. A table's
 * address is its handle, and a handle is compared with the listed addresses before use, so an
 * address not in the list is refused without being read. TranslateAccelerator copies the entries
 * under the lock and sends the command after releasing it, so a handler that creates or destroys
 * tables does not deadlock.
 */
#include "OxAccelerators.h"

#include "OxKeyboard.h"
#include "OxMessageQueue.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace OxPlatform {

namespace {

struct AcceleratorTable {
    std::vector<AcceleratorEntry> entries;
};

std::mutex tablesMutex;
// Held by pointer so that a table keeps its address, and with it its handle, while the vector
// grows or shrinks.
std::vector<std::unique_ptr<AcceleratorTable>> tables;

// A copy of the table's entries; false for an unknown table.
bool EntriesOf(void* handle, std::vector<AcceleratorEntry>& entries)
{
    std::lock_guard<std::mutex> lock(tablesMutex);
    for (const std::unique_ptr<AcceleratorTable>& table : tables)
        if (table.get() == handle) {
            entries = table->entries;
            return true;
        }
    return false;
}

// Bits 16 to 22 of lParam hold the scan code, and the extended flag becomes bit 7: scan code 0x1C
// with the flag set gives 0x9C.
unsigned KeyCodeOfMessage(const WindowMessage& message)
{
    const unsigned scanCode = static_cast<unsigned>((message.lParam >> 16) & 0x7F);
    return scanCode | ((message.lParam & KeyExtendedBit) ? 0x80u : 0u);
}

} // namespace

void* CreateAcceleratorTable(const AcceleratorEntry* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto table = std::make_unique<AcceleratorTable>();
    table->entries.assign(entries, entries + count);
    std::lock_guard<std::mutex> lock(tablesMutex);
    tables.push_back(std::move(table));
    // The local pointer is empty after the move, so the handle is read from the list.
    return tables.back().get();
}

bool DestroyAcceleratorTable(void* handle)
{
    std::lock_guard<std::mutex> lock(tablesMutex);
    const auto found = std::find_if(tables.begin(), tables.end(),
                                    [handle](const std::unique_ptr<AcceleratorTable>& table) {
                                        return table.get() == handle;
                                    });
    if (found == tables.end())
        return false;
    // Frees the table and ends its handle; a translation already under way goes on with its own
    // copy.
    tables.erase(found);
    return true;
}

bool TranslateAccelerator(void* window, void* table, const WindowMessage& message)
{
    if (message.message != WindowMessageNumber::SystemKeyDown || (message.lParam & KeyRepeatBit))
        return false;
    std::vector<AcceleratorEntry> entries;
    if (!window || !EntriesOf(table, entries))
        return false;
    const bool altHeld = (message.lParam & KeyAltHeldBit) != 0;
    // Alt held makes no character of its own: the key types what it types
    // with the other modifiers the system sees down.
    const char32_t character = TranslateKey(KeyCodeOfMessage(message), HeldModifiers());
    for (const AcceleratorEntry& entry : entries) {
        if (entry.character != character || entry.alt != altHeld)
            continue;
        // The first match wins, so a later entry with the same character and Alt state is not
        // reached.
        SendWindowMessage(window, WindowMessageNumber::Command, AcceleratorCommandFlag | entry.command, 0);
        return true;
    }
    return false;
}

} // namespace OxPlatform

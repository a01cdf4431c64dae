#pragma once
// Shared by the hash table tests.
#include <vector>

namespace XHashTableTesting {

// The keys in iteration order.
template <class Table>
std::vector<int> KeyOrder(const Table& table)
{
    std::vector<int> keys;
    for (auto it = table.Begin(); it != table.End(); ++it)
        keys.push_back(it.GetKey());
    return keys;
}

} // namespace XHashTableTesting

// Splitting a path and making it again from its parts gives the path back
// with '/' separators, whenever no part had to be cut.
#include "OXPathMaker.h"
#include "OXPathSplitter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024)
        return 0;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string path = raw.substr(0, raw.find('\0'));

    const OXPathSplitter splitter(path.c_str());
    const OXPathMaker maker(splitter.GetDrive(), splitter.GetDir(), splitter.GetName(), splitter.GetExtension());
    const size_t made = std::strlen(maker.GetFileName());
    if (made > 259)
        std::abort();
    for (char& character : path) {
        if (character == '\\')
            character = '/';
    }
    if (path.size() < 255 && path != maker.GetFileName())
        std::abort();
    return 0;
}

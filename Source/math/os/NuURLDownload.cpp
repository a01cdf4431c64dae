/*
 * Turns a URL or plain path into the name of an existing local file and copies that name to the
 * caller. Text with a scheme must be a file URL, which is decoded to a path; other text is taken
 * as a path unchanged. Both then go through the data path layer and the same file and size checks.
 */
#include "NuURLDownload.h"

#include <cstring>
#include <string>

#include "NuDataPath.h"
#include "NuEscapeURL.h"
#include "OxFolders.h"

namespace {

bool IsSchemeCharacter(char character, bool first)
{
    const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    if (first)
        return letter;
    return letter || (character >= '0' && character <= '9') || character == '+' || character == '-' || character == '.';
}

bool IsFileScheme(const char* url)
{
    const char prefix[] = "file://";
    // A URL shorter than the prefix mismatches at its terminator, so the loop reads no further.
    for (size_t index = 0; index + 1 < sizeof prefix; ++index) {
        char character = url[index];
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
        if (character != prefix[index])
            return false;
    }
    return true;
}

bool HasScheme(const char* url)
{
    const char* marker = std::strstr(url, "://");
    if (!marker)
        return false;
    for (const char* character = url; character < marker; ++character)
        if (!IsSchemeCharacter(*character, character == url))
            return false;
    return true;
}

// The path a file URL names: "file://C%3A%5Cdata" and "file:///C:/data" both
// give "C:\data" or "C:/data", which the data path layer takes.
std::string FileUrlPath(const char* url)
{
    XString decoded(url + 7);
    NuUnEscapeUrl(decoded);
    std::string path = decoded.CStr();
    // The slash stays: "localhost/C:/data" becomes "/C:/data", and the next step makes that
    // "C:/data".
    if (path.compare(0, 10, "localhost/") == 0)
        path.erase(0, 9);
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':')
        path.erase(0, 1);
    return path;
}

} // namespace

unsigned NuURLDownloadToCacheFile(const char* url, char* file, int size)
{
    if (!file || size <= 0)
        return NU_E_INVALIDARG;
    file[0] = 0;
    if (!url || !url[0])
        return NU_E_INVALIDARG;
    std::string path;
    if (HasScheme(url)) {
        if (!IsFileScheme(url))
            return NU_INET_E_UNKNOWN_PROTOCOL;
        path = FileUrlPath(url);
    } else {
        path = url;
    }
    const std::string local = NuDataPath::Resolve(path.c_str());
    if (OxPlatform::GetPathKind(local.c_str()) != OxPlatform::PathKind::File)
        return NU_INET_E_RESOURCE_NOT_FOUND;
    // The terminator counts too: a 10-character name needs a size of at least 11.
    if (local.size() + 1 > static_cast<size_t>(size))
        return NU_E_INSUFFICIENT_BUFFER;
    std::memcpy(file, local.c_str(), local.size() + 1);
    return NU_S_OK;
}

#pragma once
// Fetching a URL into the cache. This system has no network: local paths
// and file:// URLs are served (the local file is its own cache copy), every
// other scheme fails with NU_INET_E_UNKNOWN_PROTOCOL.

constexpr unsigned NU_S_OK = 0;
constexpr unsigned NU_E_INVALIDARG = 0x80070057u;
constexpr unsigned NU_E_FAIL = 0x80004005u;
constexpr unsigned NU_E_INSUFFICIENT_BUFFER = 0x8007007Au;
constexpr unsigned NU_INET_E_RESOURCE_NOT_FOUND = 0x800C0005u;
constexpr unsigned NU_INET_E_UNKNOWN_PROTOCOL = 0x800C000Du;

// Writes the local file name of the URL into file (size bytes). A null
// buffer or a size of 0 or less gives NU_E_INVALIDARG and leaves the buffer
// untouched; on any other failure the buffer holds an empty text.
unsigned NuURLDownloadToCacheFile(const char* url, char* file, int size);

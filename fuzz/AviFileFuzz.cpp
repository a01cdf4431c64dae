// The movie reader over any file: the input is written to an anonymous file
// that the reader opens by name, then frames are read forwards and back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "VideoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int descriptor = memfd_create("AviFileFuzz", 0);
    if (descriptor < 0)
        return 0;
    if (size == 0 || write(descriptor, data, size) == static_cast<ssize_t>(size)) {
        const std::string name = "/proc/self/fd/" + std::to_string(descriptor);
        VideoReader reader;
        if (reader.OpenFile(name.c_str()) == 0) {
            OXMovieProperties* frame = nullptr;
            const int frames = reader.GetFrameCount();
            for (const int index : { 1, 2, frames - 1, 0, frames })
                reader.ReadFrame(index, &frame);
            reader.GetMovieLength();
        }
    }
    close(descriptor);
    return 0;
}

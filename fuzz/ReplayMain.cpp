// Runs a fuzz target over every file of the folders (or files) named on the
// command line, so its corpus and kept crash inputs replay as a test. The
// campaign's limits hold here too: an allocation above 1 GiB or an input
// running over 30 s fails the replay, so an input kept for running out of
// memory or time fails again when the bound that mended it goes.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(__SANITIZE_ADDRESS__)
#define OX_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OX_REPLAY_SANITIZED 1
#endif
#endif

namespace {

// The campaign's -malloc_limit_mb and -timeout.
constexpr size_t AllocationLimit = size_t{1024} << 20;
constexpr unsigned TimeLimitSeconds = 30;

char g_CurrentInput[1024] = "(none)";

// Writes without allocating: the reports come from inside malloc and from a
// signal handler.
void Report(const char* first, const char* second, const char* third)
{
    for (const char* text : {first, second, third}) {
        size_t length = 0;
        while (text[length])
            ++length;
        while (length > 0) {
            const ssize_t written = ::write(STDERR_FILENO, text, length);
            if (written <= 0 && errno != EINTR)
                return;
            if (written > 0) {
                text += written;
                length -= static_cast<size_t>(written);
            }
        }
    }
}

void CheckAllocation(size_t size)
{
    if (size <= AllocationLimit)
        return;
    char amount[64];
    std::snprintf(amount, sizeof(amount), "%zu bytes", size);
    Report("replay: an allocation of ", amount, " passes the campaign's limit of 1024 MiB, replaying ");
    Report(g_CurrentInput, "\n", "");
    ::_exit(1);
}

void OnTimeLimit(int)
{
    Report("replay: ", g_CurrentInput, " ran over the campaign's limit of 30 s\n");
    ::_exit(1);
}

#ifndef OX_REPLAY_SANITIZED
// Findings the campaign kept under these prefixes; only the sanitizers see
// the faults of memory, the leaks and the undefined behaviour they found.
bool FoundUnderSanitizers(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return name.rfind("crash-", 0) == 0 || name.rfind("leak-", 0) == 0;
}
#endif

int ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size lets the sanitizers see any overread.
    std::vector<uint8_t> exact(bytes);
    std::snprintf(g_CurrentInput, sizeof(g_CurrentInput), "%s", path.c_str());
    ::alarm(TimeLimitSeconds);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    ::alarm(0);
#ifndef OX_REPLAY_SANITIZED
    if (FoundUnderSanitizers(path))
        std::printf("%s: a sanitizer finding, replayed here for crashes only; its memory fault, leak or undefined "
                    "behaviour shows in the sanitizer tree\n",
                    path.filename().c_str());
#endif
    return 1;
}

} // namespace

#ifdef OX_REPLAY_SANITIZED
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {
void OnSanitizerMalloc(const volatile void*, size_t size) { CheckAllocation(size); }
} // namespace
#else
// Without the sanitizers the C library's allocator is wrapped; every library
// of the process allocates through these.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size)
{
    CheckAllocation(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        CheckAllocation(SIZE_MAX);
    CheckAllocation(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    CheckAllocation(size);
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size)
{
    CheckAllocation(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* allocated = memalign(alignment, size);
    if (!allocated)
        return ENOMEM;
    *block = allocated;
    return 0;
}
}
#endif

int main(int argc, char** argv)
{
#ifdef OX_REPLAY_SANITIZED
    __sanitizer_install_malloc_and_free_hooks(OnSanitizerMalloc, nullptr);
#endif
    ::signal(SIGALRM, OnTimeLimit);
    int replayed = 0;
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        std::error_code error;
        if (std::filesystem::is_regular_file(root, error)) {
            replayed += ReplayFile(root);
            continue;
        }
        if (!std::filesystem::is_directory(root, error)) {
            std::fprintf(stderr, "no corpus at %s\n", argv[i]);
            return 1;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
            if (entry.is_regular_file())
                replayed += ReplayFile(entry.path());
    }
    std::printf("replayed %d inputs within the campaign's limits (1024 MiB an allocation, 30 s an input)\n",
                replayed);
    return 0;
}

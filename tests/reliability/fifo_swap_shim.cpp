// Preloaded into the program: the first time it opens the file whose name
// PARENTMATCH_FIFO_SWAP gives, a FIFO takes that file's place just before,
// as if someone swapped it in after the program looked at the file. A thread
// then opens the FIFO to write and closes it at once, so a program that reads
// the FIFO gets an empty file instead of waiting for ever; it is joined at the
// program's exit, so that no thread is left running then (valgrind counts the
// memory of one as possibly lost).
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> swapped{false};
char fifoPath[4096];
pthread_t writer;
std::atomic<bool> writing{false};

void* openAndClose(void*) {
    const int fd = ::open(fifoPath, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return nullptr;
}

void swapIn(const char* path) {
    const char* wanted = std::getenv("PARENTMATCH_FIFO_SWAP");
    if (wanted == nullptr || path == nullptr) return;
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : path, wanted) != 0) return;
    if (swapped.exchange(true)) return;
    std::snprintf(fifoPath, sizeof fifoPath, "%s", path);
    ::unlink(path);
    if (::mkfifo(path, 0644) != 0) return;
    if (pthread_create(&writer, nullptr, openAndClose, nullptr) == 0) writing = true;
}

// The writer still waits for a reader where the program opened no FIFO, or
// closed it before the writer came: it is given one, then joined.
__attribute__((destructor)) void joinWriter() {
    if (!writing) return;
    const int fd = ::open(fifoPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    pthread_join(writer, nullptr);
    ::close(fd);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
    swapIn(path);
    return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
    swapIn(path);
    return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
    swapIn(path);
    return next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    swapIn(path);
    return next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

}  // extern "C"

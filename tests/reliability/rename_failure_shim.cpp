// Preloaded into the program: a rename onto the name PARENTMATCH_FAIL_RENAME
// gives (the last part of the path) fails with EIO, and with
// PARENTMATCH_FAIL_DIRECTORY_SYNC set every fsync of a directory does, as a
// failing disk would once some reports are already in place.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool refused(const char* to) {
    const char* wanted = std::getenv("PARENTMATCH_FAIL_RENAME");
    if (wanted == nullptr || to == nullptr) return false;
    const char* slash = std::strrchr(to, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : to, wanted) == 0;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned flags) {
    if (refused(to)) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromDirectory, from, toDirectory, to, flags);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    if (refused(to)) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*)>("renameat")(fromDirectory, from,
                                                                         toDirectory, to);
}

int rename(const char* from, const char* to) {
    if (refused(to)) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int fsync(int fd) {
    struct stat status {};
    if (std::getenv("PARENTMATCH_FAIL_DIRECTORY_SYNC") != nullptr && ::fstat(fd, &status) == 0 &&
        S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int)>("fsync")(fd);
}

}  // extern "C"

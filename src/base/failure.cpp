// The failure line and the allocation helper.
#include "base/failure.h"

#include <cerrno>
#include <cstring>

// Ends a run by throwing RunFailure: progFail words an error number, progAlloc marks failed
// storage with its memory cause.
void progFail(const std::string& what, int error) {
    if (error == 0) {
        throw RunFailure(what);
    }
    throw RunFailure(what + ": " + std::strerror(error));
}

void* progAlloc(std::size_t count, std::size_t size, const char* what) {
    // Clears any stale errno; if calloc fails without setting it, ENOMEM supplies the reason.
    errno = 0;
    void* storage = std::calloc(count, size);
    if (storage == nullptr) {
        throw RunFailure(std::string(what) + ": " + std::strerror(errno != 0 ? errno : ENOMEM),
                         RunCause::memory);
    }
    return storage;
}

std::string progMemoryLine() {
    return std::string("cannot allocate storage: ") + std::strerror(ENOMEM);
}

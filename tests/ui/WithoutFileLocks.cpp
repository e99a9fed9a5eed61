// Loaded into the application with LD_PRELOAD: a file system that keeps no locks, as an NFS home
// without its lock daemon, where every flock() fails.

#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}

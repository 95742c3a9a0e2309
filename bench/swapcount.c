/* Preloaded into the desktop qbgame by bench/web.sh: writes the time of every
 * SDL_GL_SwapWindow (CLOCK_MONOTONIC, in nanoseconds) as a line to the file that
 * QB_SWAP_LOG names, then swaps. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    static int fd = -2;
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (fd == -2) {
        const char* path = getenv("QB_SWAP_LOG");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
    }
    real(window);
    if (fd >= 0) {
        struct timespec now;
        char line[32];
        clock_gettime(CLOCK_MONOTONIC, &now);
        int n = snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        if (write(fd, line, (size_t)n) != n) {
            close(fd);
            fd = -1;
        }
    }
}

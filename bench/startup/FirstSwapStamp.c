/* Loaded before a program with LD_PRELOAD: at the program's first
 * SDL_GL_SwapWindow, once the picture is presented, writes the steady clock
 * in nanoseconds to the file that ZAVEL_STAMP_FILE names and ends the
 * program at once, so what is timed is start-up alone. The engine, LOVE and
 * the bare program all present through SDL_GL_SwapWindow. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
    void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real)
        real(window);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = getenv("ZAVEL_STAMP_FILE");
    if (path) {
        FILE* file = fopen(path, "w");
        if (file) {
            fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            fclose(file);
        }
    }
    _exit(0);
}

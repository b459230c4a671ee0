/* Our stand-in for the outside VR video player. It records how it was
 * started, when its folder lets it, and then runs until it is killed:
 * <its folder>/Lumisphere.args holds its arguments, argv[0] first, one per
 * line; <its folder>/Lumisphere.pid its process id. Each file is written
 * under a temporary name and renamed, so a reader never sees half of it. */
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int writeBeside(const char* folder, const char* name, int argc, char** argv, long pid)
{
    char path[PATH_MAX], temporary[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/%s", folder, name) >= (int)sizeof path
        || snprintf(temporary, sizeof temporary, "%s/.%s.%ld", folder, name, pid) >= (int)sizeof temporary)
        return -1;
    FILE* out = fopen(temporary, "w");
    if (out == NULL)
        return -1;
    int failed = 0;
    if (argv != NULL) {
        for (int i = 0; i < argc; ++i)
            failed |= fprintf(out, "%s\n", argv[i]) < 0;
    } else {
        failed |= fprintf(out, "%ld\n", pid) < 0;
    }
    failed |= fclose(out) != 0;
    if (failed || rename(temporary, path) != 0) {
        unlink(temporary);
        return -1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    char self[PATH_MAX];
    ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        char* slash = strrchr(self, '/');
        if (slash != NULL) {
            *slash = '\0';
            long const pid = (long)getpid();
            /* An installed player usually cannot write its folder: it then only runs. */
            (void)writeBeside(self, "Lumisphere.args", argc, argv, pid);
            (void)writeBeside(self, "Lumisphere.pid", 0, NULL, pid);
        }
    }
    for (;;)
        pause();
}

/* A host that loads the library, optionally makes it build its communication model (a name
   selection does, and loads the CAN driver libraries with it), unloads it and prints five
   numbers: the threads of the process before the load, after the call, after the unload, 1 when
   the library is still mapped, and 1 when the IXXAT driver library is.

     zuna_unload_host LIBRARY [use] */
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "ZunaPCmd.h"

static int CountThreads(void)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    for (struct dirent* entry = readdir(tasks); entry; entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}

typedef BOOL(ZUNAPCMD_CALL* Selection)(BOOL, char*, WORD, BOOL*, DWORD*);

static void* Nothing(void* argument)
{
    return argument;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // A first thread makes a sanitizer start its own helper threads now, not during the count.
    pthread_t first;
    if (pthread_create(&first, NULL, Nothing, NULL) != 0 || pthread_join(first, NULL) != 0)
        return 2;
    const int before = CountThreads();
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    int during = CountThreads();
    if (argc > 2 && strcmp(argv[2], "use") == 0)
    {
        Selection select;
        *(void**)&select = dlsym(library, "VCM_GetProtocolStackNameSelection");
        char name[64];
        BOOL end = FALSE;
        DWORD code = 0;
        if (!select || !select(TRUE, name, sizeof name, &end, &code))
            return 3;
        during = CountThreads();
    }
    if (dlclose(library) != 0)
        return 4;
    const int after = CountThreads();
    void* again = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
    void* driver = dlopen("libvcinpl.so", RTLD_NOW | RTLD_NOLOAD);
    printf("%d %d %d %d %d\n", before, during, after, again != NULL, driver != NULL);
    return 0;
}

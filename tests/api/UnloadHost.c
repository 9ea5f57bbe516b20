/* A host that loads the library, optionally uses it, unloads it and prints five numbers: the
   threads of the process before the load, after the use, after the unload, 1 when the library is
   still mapped, and 1 when the IXXAT driver library is.

     zuna_unload_host LIBRARY [use|command|open|thread|again|exit]

   use:     a name selection, which builds the communication model and loads the CAN driver
            libraries with it;
   command: opens "CANopen" on the IXXAT adapter and the drive on it, reads its position (a device
            command), closes the drive and the communication;
   open:    the same, but leaves the drive and the communication open;
   thread:  as open, from a thread of the host that ends only after the unload;
   again:   as open, then loads the library again and opens the same two once more, printing
            their handles after the five numbers: a fresh library counts them from the start;
   exit:    as open, prints "open" and returns from main with the library loaded.
   The drive is a simulated ZUNA2 that the caller names in ZUNASIM_CAN_NODES. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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

static pid_t ThreadId(void)
{
    return (pid_t)syscall(SYS_gettid);
}

/* A join may return while the joined thread is still leaving and listed (under qemu-user as a
   rule): what must come after one is waited for in pauses of 1 ms, up to 10 s. */
static const struct timespec k_Pause = {0, 1000000};
enum { k_Pauses = 10000 };

/* Joins a thread of the host and waits until the system no longer lists it (its id, which the
   thread stored where pThreadId points, is read after the join); 0 on success. */
static int JoinAndAwaitItsEnd(pthread_t thread, const pid_t* pThreadId)
{
    if (pthread_join(thread, NULL) != 0)
        return 1;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d", (int)*pThreadId);
    for (int pauses = 0; access(path, F_OK) == 0; ++pauses)
    {
        if (pauses == k_Pauses)
            return 1;
        nanosleep(&k_Pause, NULL);
    }
    return 0;
}

/* The threads of the process once they are at most limit, else as many as are left after the
   wait. A thread that the unload left running would stay listed, or end the process as its code
   went. */
static int CountThreadsDownTo(int limit)
{
    int count = CountThreads();
    for (int pauses = 0; count > limit && pauses < k_Pauses; ++pauses)
    {
        nanosleep(&k_Pause, NULL);
        count = CountThreads();
    }
    return count;
}

typedef BOOL(ZUNAPCMD_CALL* Selection)(BOOL, char*, WORD, BOOL*, DWORD*);
typedef HANDLE(ZUNAPCMD_CALL* OpenCommunication)(const char*, const char*, const char*, DWORD*);
typedef HANDLE(ZUNAPCMD_CALL* OpenDrive)(const char*, HANDLE, DWORD*);
typedef BOOL(ZUNAPCMD_CALL* GetPositionIs)(HANDLE, int32_t*, DWORD*);
typedef BOOL(ZUNAPCMD_CALL* Close)(HANDLE, DWORD*);

/* Opens the communication and the drive, reads the position and, when asked, closes both; 0 on
   success. */
static int UseDrive(void* library, int closeAll, HANDLE* phCommunication, HANDLE* phDrive)
{
    OpenCommunication openCommunication;
    OpenDrive openDrive;
    GetPositionIs getPosition;
    Close closeDrive, closeCommunication;
    *(void**)&openCommunication = dlsym(library, "VCM_OpenCommunication");
    *(void**)&openDrive = dlsym(library, "VCM_OpenDrive");
    *(void**)&getPosition = dlsym(library, "VCM_GetPositionIs");
    *(void**)&closeDrive = dlsym(library, "VCM_CloseDrive");
    *(void**)&closeCommunication = dlsym(library, "VCM_CloseCommunication");
    if (!openCommunication || !openDrive || !getPosition || !closeDrive || !closeCommunication)
        return 1;
    DWORD code = 0;
    int32_t position = 0;
    *phCommunication = openCommunication("CANopen", "IXXAT_USB-to-CAN compact 0", "CAN0", &code);
    *phDrive = *phCommunication ? openDrive("ZUNA2", *phCommunication, &code) : NULL;
    if (!*phDrive || !getPosition(*phDrive, &position, &code))
    {
        fprintf(stderr, "opening or reading the drive: 0x%08X\n", (unsigned)code);
        return 1;
    }
    if (closeAll && (!closeDrive(*phDrive, &code) || !closeCommunication(*phCommunication, &code)))
        return 1;
    return 0;
}

/* Stores its thread's id where the argument points. */
static void* Nothing(void* argument)
{
    *(pid_t*)argument = ThreadId();
    return NULL;
}

/* The drive used from a thread of the host: it reports on its first pipe and ends once its
   second pipe closes. */
struct SUser
{
    void* library;
    int done[2];
    int end[2];
    int result;
};

static void* UseFromThread(void* argument)
{
    struct SUser* user = argument;
    HANDLE hCommunication = NULL, hDrive = NULL;
    char byte = 0;
    user->result = UseDrive(user->library, 0, &hCommunication, &hDrive);
    if (write(user->done[1], "u", 1) != 1 || read(user->end[0], &byte, 1) < 0)
        user->result = 1;
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // A first thread makes a sanitizer start its own helper threads now, not during the count.
    pthread_t first;
    pid_t firstId = 0;
    if (pthread_create(&first, NULL, Nothing, &firstId) != 0 || JoinAndAwaitItsEnd(first, &firstId) != 0)
        return 2;
    const int before = CountThreads();
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    int during = CountThreads();
    const char* mode = argc > 2 ? argv[2] : "";
    HANDLE hCommunication = NULL, hDrive = NULL;
    if (strcmp(mode, "command") == 0 || strcmp(mode, "open") == 0 || strcmp(mode, "again") == 0 ||
        strcmp(mode, "exit") == 0)
    {
        if (UseDrive(library, strcmp(mode, "command") == 0, &hCommunication, &hDrive) != 0)
            return 3;
        during = CountThreads();
        if (strcmp(mode, "exit") == 0)
        {
            printf("open\n");
            return 0;
        }
    }
    if (strcmp(mode, "thread") == 0)
    {
        struct SUser user = {library, {-1, -1}, {-1, -1}, 1};
        pthread_t thread;
        char byte = 0;
        if (pipe(user.done) != 0 || pipe(user.end) != 0 || pthread_create(&thread, NULL, UseFromThread, &user) != 0 ||
            read(user.done[0], &byte, 1) != 1)
            return 3;
        during = CountThreads();
        if (dlclose(library) != 0)
            return 4;
        close(user.end[1]);
        if (pthread_join(thread, NULL) != 0 || user.result != 0)
            return 3;
        library = NULL;
    }
    if (strcmp(mode, "use") == 0)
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
    if (library && dlclose(library) != 0)
        return 4;
    const int after = CountThreadsDownTo(before);
    void* again = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
    void* driver = dlopen("libvcinpl.so", RTLD_NOW | RTLD_NOLOAD);
    printf("%d %d %d %d %d", before, during, after, again != NULL, driver != NULL);
    if (strcmp(mode, "again") == 0)
    {
        if (again)
            dlclose(again);
        library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (!library || UseDrive(library, 0, &hCommunication, &hDrive) != 0)
            return 3;
        printf(" 0x%lX 0x%lX", (unsigned long)(uintptr_t)hCommunication, (unsigned long)(uintptr_t)hDrive);
        if (dlclose(library) != 0)
            return 4;
    }
    printf("\n");
    return 0;
}

// Files as POSIX descriptors: a handle is the descriptor plus one, so that no
// valid handle is null and INVALID_HANDLE_VALUE stays distinct.
#include "platform/win32/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {
// Turns Win32 file names and open modes into POSIX calls. GetFullPathNameA and CreateFileA both
// pass their name through the separator swap here, so the joining of paths and the call to open
// see forward slashes only. A descriptor from CreateFileA travels as a handle until CloseHandle
// takes the one off again, and no table of open files is kept.
std::string NativeName(const char* name)
{
    std::string native(name);
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}
} // namespace

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName || !*fileName)
        return 0;
    std::string full = NativeName(fileName);
    // A relative name is joined to the working directory as plain text: "data\a.txt" under "/home"
    // gives "/home/data/a.txt". Parts such as ".." stay in the result.
    if (full[0] != '/') {
        char directory[4096];
        if (!getcwd(directory, sizeof directory))
            return 0;
        std::string base(directory);
        if (base.empty() || base.back() != '/')
            base += '/';
        full = base + full;
    }
    // That path has 16 characters and needs 17 bytes, so a 16-byte buffer is left unwritten and 17
    // comes back.
    if (full.size() + 1 > bufferLength || !buffer)
        return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart) {
        char* slash = std::strrchr(buffer, '/');
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, void*, DWORD creation, DWORD, HANDLE)
{
    if (!fileName || !*fileName)
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (creation == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    else if (creation != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    const int fd = open(NativeName(fileName).c_str(), flags, 0644);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // A directory is not a file that CreateFileA opens.
    struct stat info;
    // POSIX lets a directory be opened for reading, so the type is checked on the open descriptor,
    // which must then be closed before failing.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(fd) + 1);
}

BOOL CloseHandle(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    return close(static_cast<int>(reinterpret_cast<LONG_PTR>(handle) - 1)) == 0;
}

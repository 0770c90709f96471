/*
 * win32.h - the Win32 and run-time calls batchmail is written against.
 *
 * On Windows this is <windows.h> and <io.h>: the real registry, file and
 * library calls. On POSIX systems it declares our own stand-ins with the
 * same names, types and documented semantics:
 *
 *   - Paths: both '\' and '/' separate components ('\' is read as '/').
 *   - OpenFile(OF_EXIST) writes the resolved full path (at most 127
 *     characters) into the OFSTRUCT; longer paths are refused.
 *   - CopyFileA, MoveFileExA (MOVEFILE_REPLACE_EXISTING, MOVEFILE_COPY_ALLOWED:
 *     copy and delete when the move crosses file systems), DeleteFileA.
 *   - FindFirstFileA / FindNextFileA / FindClose with the wildcards '*' and
 *     '?' in the last path component (case-sensitive, as the file system).
 *   - _access with the modes 0 (exists), 2 (write), 4 (read), 6.
 *   - LoadLibraryA / GetProcAddress / FreeLibrary over dlopen. "NAME.DLL"
 *     maps to "libname.so", searched beside the executable, then in the
 *     installed library directory, then by the dynamic loader. For
 *     "MAPI32.DLL" the setting BATCHMAIL_MAPI_LIBRARY (a path) wins.
 *   - RegOpenKeyExA / RegQueryValueExA / RegCloseKey over a registry file in
 *     the text format of "Windows Registry Editor Version 5.00" (string,
 *     dword:, hex: and hex(N): values). The file is named by the setting
 *     BATCHMAIL_REGISTRY; without it "batchmail.reg" beside the executable,
 *     then the installed default, are read. A missing file is an empty
 *     registry.
 *   - GetLastError / SetLastError with the ERROR_ codes below (per thread).
 *
 * On both systems it also declares w32_create_temp_file, the one call of
 * ours that has no Win32 counterpart: an atomic, private temporary file.
 */
#ifndef WIN32_WIN32_H
#define WIN32_WIN32_H

#include <stddef.h>
#include <stdio.h>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>

#else /* POSIX stand-ins */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef char CHAR;
typedef const char *LPCSTR;
typedef char *LPSTR;
typedef BYTE *LPBYTE;
typedef DWORD *LPDWORD;
typedef void *HANDLE;
typedef void *HMODULE;
typedef HMODULE HINSTANCE;
typedef int HFILE;
typedef DWORD REGSAM;
typedef struct w32_hkey *HKEY;
typedef HKEY *PHKEY;
typedef intptr_t (*FARPROC)(void);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260
#define OFS_MAXPATHNAME 128
#ifdef __cplusplus
#define W32_HANDLE_CONST(type, v) (reinterpret_cast<type>(static_cast<uintptr_t>(v)))
#else
#define W32_HANDLE_CONST(type, v) ((type)(uintptr_t)(v))
#endif
#define HFILE_ERROR (-1)
#define INVALID_HANDLE_VALUE W32_HANDLE_CONST(HANDLE, UINTPTR_MAX)

#define OF_READ 0x0000
#define OF_EXIST 0x4000

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_FILES 18L

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019

#define HKEY_CLASSES_ROOT W32_HANDLE_CONST(HKEY, 0x80000000u)
#define HKEY_CURRENT_USER W32_HANDLE_CONST(HKEY, 0x80000001u)
#define HKEY_LOCAL_MACHINE W32_HANDLE_CONST(HKEY, 0x80000002u)
#define HKEY_USERS W32_HANDLE_CONST(HKEY, 0x80000003u)

/* The record OpenFile fills: szPathName holds the full path, NUL-terminated,
 * at most OFS_MAXPATHNAME - 1 characters. */
typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

DWORD GetLastError(void);
void SetLastError(DWORD code);

/* With OF_EXIST: opens the file for reading, closes it again, and returns a
 * value other than HFILE_ERROR; the full path is in of->szPathName. Fails
 * (HFILE_ERROR, of->nErrCode and GetLastError set) when the file cannot be
 * opened, is a directory, or its full path exceeds 127 characters. Only
 * OF_EXIST (with OF_READ) is supported; other modes fail with
 * ERROR_INVALID_PARAMETER. */
HFILE OpenFile(LPCSTR path, LPOFSTRUCT of, UINT style);

/* Copies the bytes of src to dst (created with src's permissions, or
 * truncated when it exists and fail_if_exists is FALSE). Fails without
 * touching dst when src and dst are the same file or dst is a directory. */
BOOL CopyFileA(LPCSTR src, LPCSTR dst, BOOL fail_if_exists);

/* Renames src to dst. Without MOVEFILE_REPLACE_EXISTING an existing dst is
 * an error; with MOVEFILE_COPY_ALLOWED a move across file systems copies and
 * then deletes src. */
BOOL MoveFileExA(LPCSTR src, LPCSTR dst, DWORD flags);

/* Deletes a file (never a directory). */
BOOL DeleteFileA(LPCSTR path);

/* Starts a search for the names matching the last component of pattern
 * ('*' any run, '?' one character, "*.*" everything) in its directory.
 * Returns INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND) when nothing
 * matches. Names longer than MAX_PATH - 1 are skipped. */
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE search);

/* 0 when the path exists (mode 0) and allows the access asked (2 write,
 * 4 read, 6 both); -1 otherwise. */
int _access(const char *path, int mode);

HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD options, REGSAM access, PHKEY result);
/* Copies the value's data into data (when data is not null) and its size
 * into *size; ERROR_MORE_DATA, with *size set to the size needed and data
 * untouched, when the buffer is too small. */
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegCloseKey(HKEY key);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a new, empty temporary file in directory dir (which may end in a
 * separator) whose name starts with prefix, atomically (exclusive create,
 * readable and writable by the owner only), and opens it for writing in
 * binary mode. Its path is written to path (size bytes). Returns the
 * stream, or null when the file cannot be created or its path does not fit
 * (then nothing is left behind). */
FILE *w32_create_temp_file(const char *dir, const char *prefix, char *path, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* WIN32_WIN32_H */

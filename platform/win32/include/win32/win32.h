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
 * The run-time calls of the porting layer (_open, _close, _read, _write,
 * _lseek, _getpid, _mkdir, _mktemp, _popen, _pclose, _putenv, _getcwd,
 * _umask, _fmode and the _O_ flags) are the real ones on Windows; here they
 * map onto POSIX with the Windows permission bits: every new file is
 * readable, and writable with _S_IWRITE, by everyone less the umask;
 * _umask(_S_IWRITE) makes new files read-only for everyone.
 *
 * On both systems it also declares the few calls of ours that have no Win32
 * counterpart (the w32_ functions at the end): a private temporary file,
 * the kind of a file, opening only regular files, replacing a file's
 * contents safely, the text of the last failure, and the spelling of paths.
 */
#ifndef WIN32_WIN32_H
#define WIN32_WIN32_H

#include <stddef.h>
#include <stdio.h>
#include <time.h>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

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
#define INVALID_FILE_ATTRIBUTES UINT32_MAX /* (DWORD)-1 */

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

/* FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL (with
 * FILE_ATTRIBUTE_READONLY when the file cannot be written) for an existing
 * path, links followed; INVALID_FILE_ATTRIBUTES otherwise. */
DWORD GetFileAttributesA(LPCSTR path);

/* Writes the absolute form of path (working directory in front of a
 * relative one, "." and ".." resolved, links kept) into buf when it fits
 * (size counts the NUL) and returns its length; otherwise returns the size
 * needed, NUL included. 0 on failure. */
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buf, LPSTR *file_part);

/* The run-time calls of the porting layer, with the flags of the Windows
 * run time. */
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
extern int _fmode;
int _open(const char *path, int flags, ...);
int _close(int fd);
int _read(int fd, void *buf, unsigned int count);
int _write(int fd, const void *buf, unsigned int count);
long _lseek(int fd, long offset, int origin);
int _getpid(void);
int _mkdir(const char *path);
char *_mktemp(char *templ);
FILE *_popen(const char *command, const char *mode);
int _pclose(FILE *stream);
int _putenv(const char *assignment);
char *_getcwd(char *buf, int size);
int _umask(int mode);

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

/* What a path names, links followed. */
#define W32_KIND_MISSING 0   /* nothing, or it cannot be examined */
#define W32_KIND_REGULAR 1   /* a regular file */
#define W32_KIND_DIRECTORY 2
#define W32_KIND_OTHER 3     /* a FIFO, device, socket or console */
int w32_file_kind(const char *path);

/* Opens path for reading in binary mode when it is a regular file, without
 * ever waiting on a FIFO or a device. Null otherwise (GetLastError:
 * ERROR_BAD_FORMAT for a file of another kind). The kind is checked on the
 * open file, so a path swapped after w32_file_kind is still refused. */
FILE *w32_open_regular(const char *path);

/* Flushes stream and its file to the disk; 0 on success. */
int w32_sync_stream(FILE *stream);

/* Replaces the contents of dst with the bytes of the regular file src: they
 * are written to a new file beside dst (beside the file a link dst points
 * to), flushed to the disk, given dst's permissions and renamed over it. dst
 * itself is never opened for writing, so on any failure it keeps its old
 * contents, and the new file is removed. In a sticky directory writable by
 * everyone (such as /tmp) a link owned by neither the caller nor the
 * directory's owner is refused, as the system refuses to follow it. TRUE on
 * success; FALSE with GetLastError (and w32_last_error_text) otherwise. */
BOOL w32_replace_file(const char *src, const char *dst);

/* The reason of this thread's last failed call of this layer, in words
 * (the loader's message for LoadLibraryA, the registry file's problem for
 * RegOpenKeyExA, the system's text for a file call), written into buf
 * (size bytes, NUL-terminated, shortened when needed). Returns the length
 * written; 0 and "" when nothing is known. */
size_t w32_last_error_text(char *buf, size_t size);

/* Turns every separator of path into the one this system shows ('/' on
 * POSIX, '\' on Windows). Null does nothing. */
void w32_native_separators(char *path);

/* The temporary directory used when TEMP and TMP name none: "c:\temp\"
 * on Windows, "/tmp" elsewhere. */
const char *w32_default_temp_dir(void);

/* Opens path (either separator) with fopen's mode. */
FILE *w32_fopen(const char *path, const char *mode);

/* localtime of *t into *out, thread-safe; 0 on success. */
int w32_local_time(const time_t *t, struct tm *out);

/* For tests of failure paths: the file writes of w32_replace_file fail
 * (as on a full disk) once `bytes` more bytes have been written; a
 * negative value, the default, never fails. */
void w32_fail_writes_after(long long bytes);

#ifdef __cplusplus
}
#endif

#endif /* WIN32_WIN32_H */

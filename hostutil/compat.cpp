// The porting layer: a directory reader over the Win32 search calls, an
// open that shortens long names, thin run-time wrappers and process-wide
// values, for code written against a POSIX-style run time.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hostutil/hostutil.h"
#include "win32/win32.h"

namespace hostutil::detail {
namespace {

// Longest last component open_truncated keeps.
constexpr size_t kTruncatedNameMax = 14;

// Counts down to 0 and stays there, so once it is used up every later allocate call fails until
// hu_fail_allocations_after sets it again.
int32_t allocations_left = -1;  // negative: allocations never fail on purpose
int32_t live_allocations = 0;

// Blocks from here must go back through release, or live_allocations no longer balances. With
// allocations_left at 2, two calls reach malloc and the third returns null.
void *allocate(size_t n) {
    if (allocations_left == 0) return nullptr;
    if (allocations_left > 0) --allocations_left;
    void *p = std::malloc(n);
    if (p != nullptr) ++live_allocations;
    return p;
}

// Null was never counted as live, so it must leave before the decrement; dir_open relies on this
// when a node could not be allocated.
void release(void *p) {
    if (p == nullptr) return;
    std::free(p);
    --live_allocations;
}

char empty_name[1] = {'\0'};
// One record shared by all directories. Its name points into a list node and is not a copy, so
// free_list resets it when that node goes.
hu_dirent entry = {0, 0, 0, empty_name};

// The process has a single search, and INVALID_HANDLE_VALUE means none is open. Starting another
// pattern ends the current one, so two walks cannot be interleaved.
HANDLE search = INVALID_HANDLE_VALUE;
WIN32_FIND_DATAA found;

void end_search() {
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    search = INVALID_HANDLE_VALUE;
}

void free_list(hu_dir_node *node) {
    while (node != nullptr) {
        // The link is read first because node is freed before the loop moves on.
        hu_dir_node *next = node->next;
        // The static entry must not keep pointing into freed memory.
        if (entry.name == node->name) entry = {0, 0, 0, empty_name};
        release(node->name);
        release(node);
        node = next;
    }
}

// Numbers start at 1 and index directly, hence the extra element; slot 0 stays unused.
void *values[HU_PROCESS_VALUES + 1];
int32_t pair_first = 0;
int32_t pair_second = 0;

}  // namespace
}  // namespace hostutil::detail

extern "C" {

// Reads the whole listing into a linked list up front, so later reads and seeks never touch the
// shared search. Any search the caller had running through find_next_name is ended.
hu_dir *dir_open(const char *path) {
    using namespace hostutil::detail;
    if (path == nullptr || path[0] == '\0') return nullptr;
    const DWORD attr = GetFileAttributesA(path);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY) == 0) return nullptr;
    auto *dir = static_cast<hu_dir *>(allocate(sizeof(hu_dir)));
    if (dir == nullptr) return nullptr;
    *dir = {0, 0, nullptr, nullptr};
    std::string pattern = path;
    const char last = pattern.back();
    // The path is known to be non-empty here, so back() is valid. "C:\" becomes "C:\*" and
    // "C:\tmp" becomes "C:\tmp\*".
    pattern += last == '\\' || last == '/' ? "*" : "\\*";

    // Points at the link to fill next, so names are appended in search order and the first needs
    // no special case.
    hu_dir_node **tail = &dir->first;
    for (char *name = find_next_name(pattern.c_str()); name != nullptr; name = find_next_name(nullptr)) {
        auto *node = static_cast<hu_dir_node *>(allocate(sizeof(hu_dir_node)));
        const size_t n = std::strlen(name);
        // The name lies in the shared search buffer, which the next call overwrites, so it needs
        // its own copy. A missing node also leaves copy null, and one test covers both failures.
        char *copy = node == nullptr ? nullptr : static_cast<char *>(allocate(n + 1));
        if (copy == nullptr) {
            // Out of memory part way: nothing of the listing survives.
            release(node);
            // The loop is left early here, so the handle is still open; at a normal end
            // find_next_name has closed it already.
            end_search();
            free_list(dir->first);
            release(dir);
            return nullptr;
        }
        std::memcpy(copy, name, n + 1);
        *node = {copy, nullptr};
        *tail = node;
        tail = &node->next;
    }
    dir->current = dir->first;
    return dir;
}

// The result is valid only until the next dir_read on any directory, or until this directory is
// closed.
hu_dirent *dir_read(hu_dir *dir) {
    using namespace hostutil::detail;
    if (dir == nullptr || dir->current == nullptr) return nullptr;
    const auto n = static_cast<int32_t>(std::strlen(dir->current->name));
    // Positions in the entry count from 1, while dir->position holds how many entries have been
    // read.
    entry = {static_cast<int16_t>(dir->position + 1), n, n, dir->current->name};
    dir->current = dir->current->next;
    ++dir->position;
    return &entry;
}

int32_t dir_tell(hu_dir *dir) { return dir == nullptr ? -1 : dir->position; }

// The list links forward only, so each seek walks from the head. Past the end it stops there: with
// 3 entries, seeking 10 returns 3 and the next dir_read gives null.
int32_t dir_seek(hu_dir *dir, int32_t position) {
    if (position < 0 || dir == nullptr) return position;
    hu_dir_node *node = dir->first;
    int32_t steps = 0;
    while (steps < position && node != nullptr) {
        node = node->next;
        ++steps;
    }
    dir->position = steps;
    dir->current = node;
    return steps;
}

void dir_close(hu_dir *dir) {
    using namespace hostutil::detail;
    if (dir == nullptr) return;
    free_list(dir->first);
    release(dir);
}

// A pattern starts a search and null continues it. The result points into the shared buffer and
// lasts until the next call. After the last name the handle is closed, so further null calls keep
// returning null.
char *find_next_name(const char *pattern) {
    using namespace hostutil::detail;
    if (pattern != nullptr) {
        end_search();
        search = FindFirstFileA(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) return nullptr;
    } else if (search == INVALID_HANDLE_VALUE || !FindNextFileA(search, &found)) {
        end_search();
        return nullptr;
    }
    found.cFileName[MAX_PATH - 1] = '\0';
    return found.cFileName;
}

int32_t open_truncated(const char *path, int32_t flags, int32_t mode) {
    using hostutil::detail::kTruncatedNameMax;
    // Read once, on the first call; later changes to the environment have no effect.
    static const bool keep_names = std::getenv("NO_TRUNCATE") != nullptr;
    if (path == nullptr) return -1;
    char name[HU_PATH_BUFFER];
    const size_t n = std::strlen(path);
    if (n >= sizeof name) return -1;
    std::memcpy(name, path, n + 1);
    if (!keep_names) {
        // The last separator past the first character.
        size_t sep = 0;
        // Stops at index 1, which leaves sep == 0 free to mean that no separator was found.
        for (size_t i = n; i-- > 1;) {
            if (name[i] == '\\' || name[i] == '/') {
                sep = i;
                break;
            }
        }
        // "dir\abcdefghijklmnop" has sep 3 and 16 characters after it, so the terminator goes to
        // index 18 and leaves "dir\abcdefghijklmn". A path without such a separator is not
        // shortened.
        if (sep > 0 && n - sep - 1 > kTruncatedNameMax) name[sep + 1 + kTruncatedNameMax] = '\0';
    }
    return _open(name, flags | _O_BINARY, mode);
}

int32_t create_file(const char *path, int32_t mode) {
    if (path == nullptr) return -1;
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, mode);
}

// Positions count from 1 and 0 means no match: "ca" in "abcabc" gives 3. An empty pattern matches
// at 1. Lengths are explicit, so zero bytes compare like others.
int32_t index_of(const char *text, const char *pattern, int32_t text_length, int32_t pattern_length) {
    if (text == nullptr || pattern == nullptr || text_length < 0 || pattern_length < 0) return 0;
    if (text_length < pattern_length) return 0;
    const auto tn = static_cast<size_t>(text_length);
    const auto pn = static_cast<size_t>(pattern_length);
    for (size_t i = 0; i + pn <= tn; ++i) {
        if (std::memcmp(text + i, pattern, pn) == 0) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

int32_t format_time(char *buffer, const char *format, const time_t *t) {
    if (buffer == nullptr) return 0;
    // Cleared first, so each later failure leaves an empty string.
    buffer[0] = '\0';
    if (format == nullptr || t == nullptr) return 0;
    struct tm local {};
    if (w32_local_time(t, &local) != 0) return 0;
    // strftime gives 0 both for a text that does not fit and for an empty
    // one. A mark in front of every text tells the two apart: 0 then means
    // the text is longer than HU_TIME_BUFFER - 1 characters.
    const std::string marked = std::string(" ") + format;
    char work[HU_TIME_BUFFER + 1];
    const size_t n = std::strftime(work, sizeof work, marked.c_str(), &local);
    if (n == 0) return 0;
    // n counts the mark but not the terminator, so n bytes from work + 1 are the text plus its
    // terminator: " 14:05" gives n = 6 and copies "14:05" with its zero.
    std::memcpy(buffer, work + 1, n);
    return 1;
}

void set_binary_default(void) { _fmode = _O_BINARY; }

int32_t port_close(int32_t fd) { return _close(fd); }
int32_t port_read(int32_t fd, void *buffer, uint32_t count) { return _read(fd, buffer, count); }
int32_t port_write(int32_t fd, const void *buffer, uint32_t count) { return _write(fd, buffer, count); }
int32_t port_access(const char *path, int32_t mode) { return _access(path, mode); }
int32_t port_getpid(void) { return _getpid(); }
int32_t port_lseek(int32_t fd, int32_t offset, int32_t origin) {
    // A position beyond the 32-bit result (possible where the run time's
    // long is wider than Windows' 32 bits) is a failure, never a
    // wrapped-around number.
    const long position = _lseek(fd, offset, origin);
    if (position > INT32_MAX) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int32_t>(position);
}
int32_t port_mkdir(const char *path) { return _mkdir(path); }
char *port_mktemp(char *templ) { return _mktemp(templ); }
FILE *port_popen(const char *command, const char *mode) { return _popen(command, mode); }
int32_t port_pclose(FILE *stream) { return _pclose(stream); }
int32_t port_putenv(const char *assignment) { return _putenv(assignment); }
// Goes straight to free and leaves live_allocations alone, so it must not be given blocks that
// came from allocate.
void port_free(void *block) { std::free(block); }
char *port_getcwd(char *buffer, int32_t size) { return _getcwd(buffer, size); }
int32_t port_umask(int32_t mode) { return _umask(mode); }

void set_process_value(int32_t number, void *value) {
    if (number >= 1 && number <= HU_PROCESS_VALUES) hostutil::detail::values[number] = value;
}

// Null can mean a number out of range, a slot never set, or a stored null.
void *get_process_value(int32_t number) {
    return number >= 1 && number <= HU_PROCESS_VALUES ? hostutil::detail::values[number] : nullptr;
}

void set_value_pair(int32_t first, int32_t second) {
    hostutil::detail::pair_first = first;
    hostutil::detail::pair_second = second;
}

int32_t value_pair_first(void) { return hostutil::detail::pair_first; }
int32_t value_pair_second(void) { return hostutil::detail::pair_second; }

void set_quiet(int16_t value) { quiet_flag(1, &value); }

int16_t get_quiet(void) {
    int16_t value = 0;
    quiet_flag(0, &value);
    return value;
}

// With 0 the very next allocation fails. A listing of two names takes five allocations, one for
// the directory and two per name, so 4 makes the last name copy fail.
void hu_fail_allocations_after(int32_t count) { hostutil::detail::allocations_left = count < 0 ? -1 : count; }

int32_t hu_live_allocations(void) { return hostutil::detail::live_allocations; }

}  // extern "C"

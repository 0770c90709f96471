/*
 * hostutil.h - batchmail's utility layer: the temporary directory, paths
 * with environment references, copying, moving, deleting and converting
 * files, reporting messages, and a porting layer (directory listing, a
 * truncating open, run-time wrappers, process-wide values) for code
 * written against a POSIX-style run time.
 *
 * Plain functions on NUL-terminated byte strings. Integer results are 0 for
 * success and non-zero for failure unless stated otherwise. Problems are
 * reported in words through report_message; nothing here ends the program.
 * Both '\' and '/' separate path components. Process-wide state (the
 * temporary-directory buffer, the batch-mode cache, the quiet flag, the
 * slots) is created on first use and lives until the process ends; the
 * layer is single-threaded.
 */
#ifndef HOSTUTIL_HOSTUTIL_H
#define HOSTUTIL_HOSTUTIL_H

#include <stdint.h>
#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the path buffers of this layer: paths of at most 255 characters. */
#define HU_PATH_BUFFER 256
/* Longest temporary directory, its trailing backslash included. */
#define HU_TEMP_DIR_MAX 251
/* Longest directory part of a deletion pattern, and longest file name the
 * pattern deletion handles. */
#define HU_PATTERN_DIR_MAX 251
#define HU_FILE_NAME_MAX 127
/* Most names one pattern deletion removes. */
#define HU_DELETE_MAX 200
/* Longest piece the CR-LF conversion reads at once. */
#define HU_LINE_PIECE 1023

/* ---- Path expansion and file transfer ---- */

/* The temporary directory, always ending in a backslash: $TEMP when it names
 * an existing path, else $TMP, else the system default ("c:\temp\" on
 * Windows, /tmp elsewhere; reported with "Error access temporary directory
 * %s" when it does not exist, and used anyway). A value whose result would
 * exceed HU_TEMP_DIR_MAX characters is reported and passed over. Returns a
 * pointer to a static buffer that every call rewrites. */
char *temp_directory(void);

/* Copies path to out (HU_PATH_BUFFER bytes), replacing each $NAME or ${NAME}
 * by the value of the environment variable NAME (nothing when undefined). A
 * name ends at '}' (consumed), '/', '\', '.' or the end. Returns out, or null
 * when path is null, the expansion is empty, or it would exceed 255
 * characters (out then holds an empty string). */
char *expand_env_path(const char *path, char *out);

/* Turns every '/' of s into '\'. Null does nothing. */
void to_backslashes(char *s);

/* When destination ends in a separator, appends the last component of
 * source to it. destination holds HU_PATH_BUFFER bytes; a result that would
 * not fit leaves it unchanged. Null arguments do nothing. */
void append_source_name(const char *source, char *destination);

/* Moves source to destination (both expanded, separators made '\', the
 * source name appended to a destination directory ending in a separator).
 * An existing destination is overwritten by a copy, then the source is
 * deleted; otherwise the file is renamed (copied across file systems).
 * Reports "Can not copy %s to %s" (unless the quiet flag is set) or
 * "Can not move %s to %s" on failure. */
int move_file_env(const char *source, const char *destination);

/* Copies source over destination (expanded as for move_file_env). Reports
 * "Can not copy %s to %s" on failure unless the quiet flag is set. */
int copy_file_env(const char *source, const char *destination);

/* As copy_file_env, always reporting. */
int copy_file_env_report(const char *source, const char *destination);

/* Deletes the files matching pattern ('*' and '?' in its last component),
 * at most HU_DELETE_MAX of them, in the order found. Names that trailing
 * blanks or bytes outside 33..126 would shorten, and names longer than
 * HU_FILE_NAME_MAX, are left alone. Deletion failures are ignored. */
void delete_matching_files(const char *pattern);

/* Looks at the first length characters of s (up to a NUL) and returns the
 * 1-based position of the last one that is printable non-space ASCII (33 to
 * 126) or a line feed; 0 when there is none or s is null. */
int trim_trailing_blank(const char *s, int length);

/* Deletes path if it exists: 0 when it was deleted, -1 when it could not be,
 * 2 when it does not exist. */
int remove_file_if_present(const char *path);

/* Rewrites the regular text file path in place with CR-LF line ends: read
 * in pieces of at most HU_LINE_PIECE bytes up to and including a line feed,
 * every trailing CR and LF of a piece replaced by one CR LF; all other bytes
 * (NUL included) are kept. The converted text is written to a new private
 * file "cpa..." in the temporary directory; a complete copy of it, flushed
 * to the disk and given path's permissions, is then renamed over exactly
 * path (over the file path links to), and the "cpa..." file is deleted on
 * every outcome. Returns non-zero, with path unchanged, when path is not a
 * readable regular file (a FIFO or a device is never read or waited on),
 * the temporary file cannot be created or written (reported), or the
 * replacement fails (reported as "Can not copy %s to %s" and the reason,
 * unless the quiet flag is set). */
int convert_to_crlf(const char *path);

/* ---- Message reporting and shared slots ---- */

/* Shows text: in batch mode, or while slot 49 holds 0, on standard output
 * framed as "\n\n%s\n\n"; otherwise in the warning form. */
void report_message(const char *text);

/* 1 when the environment variable ENVIRONMENT equals "BATCH" (exactly) on
 * the first call, else 0; later calls return the first answer. */
int32_t is_batch_mode(void);

/* The quiet flag (initially 0): with set non-zero it takes *value;
 * otherwise *value receives it. A null value does nothing. */
void quiet_flag(int16_t set, int16_t *value);

/* Copies slot *slot (1 to 58, fixed lengths, zero-filled at first use) into
 * buffer when *direction is 1, or buffer into the slot when it is 2. Slots
 * of length 0 (0, 29, numbers above 58), other directions and null pointers
 * do nothing. The buffer holds at least the slot's length. */
void slot_access(const int16_t *slot, void *buffer, const int16_t *direction);
void slot_access_forward(const int16_t *slot, void *buffer, const int16_t *direction);

/* Show text in the message form titled "NOTE", "FATAL" or "WARNING" and
 * return what the form returned; show_message_form is show_warning_form. */
int32_t show_note_form(const char *text);
int32_t show_fatal_form(const char *text);
int32_t show_warning_form(const char *text);
int32_t show_message_form(const char *text);

/* ---- Directory listing and porting wrappers ----
 * For code written against a POSIX-style run time. Single-threaded: the
 * entry of dir_read, the search of find_next_name and the process-wide
 * values below are static. */

/* One name of a directory listing. */
typedef struct hu_dir_node {
    char *name;               /* allocated copy of the name */
    struct hu_dir_node *next;
} hu_dir_node;

/* A directory listing, allocated by dir_open and freed by dir_close. */
typedef struct hu_dir {
    int32_t unused;
    int32_t position;         /* entries read (or sought past) */
    hu_dir_node *first;
    hu_dir_node *current;     /* the next entry dir_read returns; null at the end */
} hu_dir;

/* The entry dir_read returns: one static record, overwritten by every call. */
typedef struct hu_dirent {
    int16_t number;           /* position of the entry + 1 */
    int32_t name_length;
    int32_t name_length_again;
    char *name;               /* the listing's copy; "" once that listing is closed */
} hu_dirent;

/* Lists every name of the directory path (with ".", ".." and hidden
 * names, in the order the system's search gives them); the listing starts
 * at the first name. Null when path is not a directory or memory runs out
 * (then nothing stays allocated). A path ending in '\' or '/' is searched
 * with "*" appended, any other with "\*". */
hu_dir *dir_open(const char *path);

/* The next entry, or null at the end (or for a null handle). */
hu_dirent *dir_read(hu_dir *dir);

/* The position: the number of entries read or sought past; -1 for null. */
int32_t dir_tell(hu_dir *dir);

/* Moves to entry `position` from the first (at most to the end) and
 * returns the new position; a negative position is returned unchanged and
 * moves nothing. */
int32_t dir_seek(hu_dir *dir, int32_t position);

/* Frees the listing and the handle. The static entry no longer points into
 * it afterwards (its name becomes ""). Null does nothing. */
void dir_close(hu_dir *dir);

/* With a pattern, starts a new search (ending any earlier one) and returns
 * the first matching name; with null, the next name of the current search.
 * Null when there is no (further) match; the search is then closed. The
 * name lives in static storage until the next call. */
char *find_next_name(const char *pattern);

/* _open of path with flags | 0x8000 (binary) and mode. Unless the
 * environment variable NO_TRUNCATE is defined (read once, on the first
 * call), a last component longer than 14 characters (after the last '\'
 * or '/' past the first character) is cut after its 14th; a path without a
 * separator is never shortened. path itself is not changed. -1 for null or
 * a path longer than 255 characters. */
int32_t open_truncated(const char *path, int32_t flags, int32_t mode);

/* _open(path, write-only | create | truncate | binary (0x8301), mode). */
int32_t create_file(const char *path, int32_t mode);

/* 1-based position of the first occurrence of the first pattern_length
 * characters of pattern within the first text_length characters of text;
 * 0 when there is none, when text_length < pattern_length, for negative
 * lengths or null strings. An empty pattern occurs at 1. */
int32_t index_of(const char *text, const char *pattern, int32_t text_length, int32_t pattern_length);

/* Longest text format_time writes, its NUL included. */
#define HU_TIME_BUFFER 128

/* Formats the local time of *t with strftime into buffer (HU_TIME_BUFFER
 * bytes) and returns 1 (also for an empty text). Returns 0, with buffer "",
 * when the local time cannot be found or the text would not fit. */
int32_t format_time(char *buffer, const char *format, const time_t *t);

/* Makes binary (0x8000) the default mode of files the program opens. */
void set_binary_default(void);

/* Thin wrappers of the run-time calls of the same name (without "port").
 * port_lseek fails (-1) for a position beyond INT32_MAX. */
int32_t port_close(int32_t fd);
int32_t port_read(int32_t fd, void *buffer, uint32_t count);
int32_t port_write(int32_t fd, const void *buffer, uint32_t count);
int32_t port_access(const char *path, int32_t mode);
int32_t port_getpid(void);
int32_t port_lseek(int32_t fd, int32_t offset, int32_t origin);
int32_t port_mkdir(const char *path);
char *port_mktemp(char *templ);
FILE *port_popen(const char *command, const char *mode);
int32_t port_pclose(FILE *stream);
int32_t port_putenv(const char *assignment);
void port_free(void *block);
char *port_getcwd(char *buffer, int32_t size);
int32_t port_umask(int32_t mode);

/* Fifteen process-wide pointer values, numbered 1 to 15 (initially null).
 * Other numbers are ignored by the set and read as null. */
#define HU_PROCESS_VALUES 15
void set_process_value(int32_t number, void *value);
void *get_process_value(int32_t number);

/* A pair of process-wide 32-bit values, set together, read separately. */
void set_value_pair(int32_t first, int32_t second);
int32_t value_pair_first(void);
int32_t value_pair_second(void);

/* The quiet flag of the copy messages, as a set and a get. */
void set_quiet(int16_t value);
int16_t get_quiet(void);

/* For tests of failure paths: the allocations of dir_open succeed `count`
 * more times, then fail; a negative count, the default, never fails. */
void hu_fail_allocations_after(int32_t count);

/* Allocations of the directory listings that are alive now. */
int32_t hu_live_allocations(void);

#ifdef __cplusplus
}
#endif

#endif /* HOSTUTIL_HOSTUTIL_H */

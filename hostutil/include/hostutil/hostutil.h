/*
 * hostutil.h - batchmail's utility layer: the temporary directory, paths
 * with environment references, copying, moving, deleting and converting
 * files, and reporting messages.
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

/* Rewrites the text file path in place with CR-LF line ends: read in pieces
 * of at most HU_LINE_PIECE bytes up to and including a line feed, every
 * trailing CR and LF of a piece replaced by one CR LF; all other bytes (NUL
 * included) are kept. The converted text is written to a new private file
 * "cpa..." in the temporary directory and copied back over exactly path;
 * then that file is deleted. Returns non-zero, with path unchanged, when
 * path cannot be read, the temporary file cannot be created or written, or
 * the copy back fails (reported as for copy_file_env; the temporary file is
 * then kept). */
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

#ifdef __cplusplus
}
#endif

#endif /* HOSTUTIL_HOSTUTIL_H */

/*
 * msgforms.h - the message-form entry of the forms run time.
 *
 * The utility layer of batchmail shows messages through this one entry,
 * which the Windows library exports at ordinal 333 (cdecl). Our run time
 * shows the title and the text as a framed box:
 *   - appended to the file named by MSGFORMS_LOG when that is set,
 *   - else on the controlling terminal,
 *   - else on standard error.
 * Control characters of the title and text are shown as '?', so a message
 * cannot drive the terminal. The box looks like
 *
 *   +-- WARNING --------------+
 *   | Can not copy a to b     |
 *   +-------------------------+
 *
 * The integer arguments and the fonts and sizes are accepted and not used.
 * Returns 0.
 */
#ifndef MSGFORMS_MSGFORMS_H
#define MSGFORMS_MSGFORMS_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(MSGFORMS_BUILDING)
#    define MSGFORMS_API __declspec(dllexport)
#  else
#    define MSGFORMS_API __declspec(dllimport)
#  endif
#  define MSGFORMS_CALL __cdecl
#else
#  define MSGFORMS_API __attribute__((visibility("default")))
#  define MSGFORMS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Shows a message form. On 32-bit x86 the arguments are fifteen stack
 * words: mode (1), two positions (-1, -1), the title, its kind code (9 note,
 * 7 fatal, 3 warning), the title font and size, the text, a text style (2),
 * the text font and size, and two layout values (3, 40). */
MSGFORMS_API int32_t MSGFORMS_CALL msgforms_message_form(int32_t mode, int32_t x, int32_t y, const char *title,
                                                          int32_t kind, const char *title_font, double title_size,
                                                          const char *text, int32_t text_style,
                                                          const char *text_font, double text_size,
                                                          int32_t layout, int32_t width);

#ifdef __cplusplus
}
#endif

#endif /* MSGFORMS_MSGFORMS_H */

/* Linkage of the geokern C interface.
 *
 * Every routine is a plain C function with the platform's standard cdecl
 * convention, exported under its undecorated name. On Windows the library
 * is built with GEOKERN_BUILDING defined and exports through dllexport;
 * its callers import. Elsewhere symbols are hidden by default and only the
 * routines marked GK_API are visible.
 */
#ifndef GEOKERN_EXPORT_H
#define GEOKERN_EXPORT_H

#if defined(_WIN32)
#  if defined(GEOKERN_BUILDING)
#    define GK_API __declspec(dllexport)
#  elif defined(GEOKERN_STATIC)
#    define GK_API
#  else
#    define GK_API __declspec(dllimport)
#  endif
#  define GK_CDECL __cdecl
#else
#  define GK_API __attribute__((visibility("default")))
#  define GK_CDECL
#endif

#ifdef __cplusplus
#  define GK_EXTERN_C_BEGIN extern "C" {
#  define GK_EXTERN_C_END }
#else
#  define GK_EXTERN_C_BEGIN
#  define GK_EXTERN_C_END
#endif

#endif /* GEOKERN_EXPORT_H */

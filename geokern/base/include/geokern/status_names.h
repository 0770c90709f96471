/* Names of the status codes, for traces and test failures.
 *
 * Header only, so that a caller, the kernel's trace and the tests name a
 * code ("MAZDIV" for 0x08018344) without a routine of either library.
 */
#ifndef GEOKERN_STATUS_NAMES_H
#define GEOKERN_STATUS_NAMES_H

#include "geokern/status.h"

/* The name of `code`, as in status.h, or a null pointer for a value that is
 * not one of the library's codes. */
static inline const char *gk_status_name(StatusWord code) {
    switch (code) {
    case MASUCC: return "MASUCC";
    case MAFAIL: return "MAFAIL";
    case MABADARG: return "MABADARG";
    case MAOVFLW: return "MAOVFLW";
    case MANEGSQRT: return "MANEGSQRT";
    case MAINVALID: return "MAINVALID";
    case MAZDIV: return "MAZDIV";
    case MAZWEIGHT: return "MAZWEIGHT";
    case MAOUTRANGE: return "MAOUTRANGE";
    case MAPARALLEL: return "MAPARALLEL";
    case MADGNRT: return "MADGNRT";
    case MANONPLANAR: return "MANONPLANAR";
    case MANOSOLN: return "MANOSOLN";
    case MAINFSOLN: return "MAINFSOLN";
    case MAMULTSOLN: return "MAMULTSOLN";
    case MANOMEMORY: return "MANOMEMORY";
    default: return 0;
    }
}

#endif /* GEOKERN_STATUS_NAMES_H */

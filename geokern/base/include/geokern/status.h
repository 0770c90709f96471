/* The status word of geokern.
 *
 * Every routine takes a pointer to the caller's StatusWord as its first
 * argument. It is output only: the routine stores MASUCC on entry and
 * overwrites it with the code of the first failure it meets.
 *
 * Layout, from the least significant bit: severity (bits 0-2: 1 success,
 * 2 error, 3 informational, 4 severe), message number (bits 3-14), a
 * facility flag (bit 15, always set), facility (bits 16-27: 0x800 general,
 * 0x801 mathematical), control (bits 28-31, zero).
 *
 * Bit 0 alone separates the outcomes: it is set for success and for the
 * informational codes (MAPARALLEL, MADGNRT, MAMULTSOLN) and clear for every
 * failure. Test it with GK_STATUS_OK(). These values never change.
 */
#ifndef GEOKERN_STATUS_H
#define GEOKERN_STATUS_H

#include <stdint.h>

typedef uint32_t StatusWord;

#define MASUCC      0x08008009u /* success */
#define MAFAIL      0x08008012u /* a callee failed; domain error; no convergence */
#define MABADARG    0x0800801Au /* an argument outside what the routine supports */
#define MAOVFLW     0x08018322u /* exponential overflow */
#define MANEGSQRT   0x0801832Au /* square root of a negative number */
#define MAINVALID   0x0801833Au /* the input cannot give a result */
#define MAZDIV      0x08018344u /* a division by zero would occur */
#define MAZWEIGHT   0x0801834Cu /* zero weight in a rational derivative */
#define MAOUTRANGE  0x0801835Cu /* no knot span holds the parameter */
#define MAPARALLEL  0x08018363u /* informational: elements are parallel */
#define MADGNRT     0x0801836Bu /* informational: degenerate element, fallback given */
#define MANONPLANAR 0x08018372u /* points do not lie in one plane */
#define MANOSOLN    0x0801837Cu /* no solution within the bounded element */
#define MAINFSOLN   0x08018382u /* infinitely many solutions */
#define MAMULTSOLN  0x0801838Bu /* informational: one of several equal solutions */
#define MANOMEMORY  0x08018394u /* a work buffer could not be allocated */

/** True when the status word holds success or an informational code. */
#define GK_STATUS_OK(code) (((code) & 1u) != 0u)

#endif /* GEOKERN_STATUS_H */

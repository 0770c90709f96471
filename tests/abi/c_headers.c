/* The public headers compile as C99 and the records are usable from C. */
#include <stdio.h>
#include <string.h>

#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

int main(void) {
    Point3 p = {1.0, 2.0, 3.0};
    BspCurve c = {0};
    StatusWord st = MASUCC;
    c.order = 2;
    c.pole_count = 2;
    c.poles = &p;
    if (!GK_STATUS_OK(st) || GK_STATUS_OK(MAFAIL) || !GK_STATUS_OK(MADGNRT)) {
        return 1;
    }
    if (strcmp(gk_status_name(MAZDIV), "MAZDIV") != 0 || gk_status_name(0u) != NULL) {
        return 1;
    }
    printf("C headers: BspCurve %u bytes, ConicRec %u bytes\n", (unsigned)sizeof c,
           (unsigned)sizeof(ConicRec));
    return c.poles->z == 3.0 ? 0 : 1;
}

/* geokern demo: a small design session through the library's C interface.
 *
 *   geokern_demo [result.txt [picture.svg]]
 *
 * It builds a circle through three points and an ellipse from its centre,
 * an axis end and a point; turns an arc into its exact rational B-spline
 * curve and back; projects points onto a B-spline curve and onto the
 * ellipse; finds the line tangent to both the circle and the ellipse and
 * the circle tangent to the three sides of a triangle. What it computed is
 * written to the result file (standard output without one) and drawn to
 * the SVG picture: every curve sampled with the library's own evaluation,
 * the given points, the projections and the tangent points marked. */
#include <stdio.h>
#include <string.h>

#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

/* ---- curves with their own storage ---- */

#define DEMO_MAX_POLES 16
#define DEMO_MAX_KNOTS 24

typedef struct DemoCurve {
    BspCurve c;
    Point3 poles[DEMO_MAX_POLES];
    double knots[DEMO_MAX_KNOTS];
    double weights[DEMO_MAX_POLES];
} DemoCurve;

static void curve_init(DemoCurve *d) {
    memset(d, 0, sizeof *d);
    d->c.poles = d->poles;
    d->c.knots = d->knots;
    d->c.weights = d->weights;
}

/* ---- what the session found, for the picture ---- */

#define DEMO_MAX_SHAPES 12
#define DEMO_MAX_MARKS 24

typedef struct Shape {
    const DemoCurve *curve;
    const char *colour;
    const char *label;
    int dashed;
} Shape;

typedef struct Mark {
    Point3 at;
    const char *colour;
    const char *label; /* legend entry, or NULL when the colour has one */
} Mark;

/* A thin line from a query point to the point found for it. */
typedef struct Link {
    Point3 from, to;
} Link;

#define DEMO_MAX_LINKS 4

typedef struct Session {
    FILE *out;
    Link links[DEMO_MAX_LINKS];
    int link_count;
    Shape shapes[DEMO_MAX_SHAPES];
    int shape_count;
    Mark marks[DEMO_MAX_MARKS];
    int mark_count;
    int failures;
} Session;

static void add_shape(Session *s, const DemoCurve *c, const char *colour, const char *label, int dashed) {
    if (s->shape_count < DEMO_MAX_SHAPES) {
        Shape *sh = &s->shapes[s->shape_count++];
        sh->curve = c;
        sh->colour = colour;
        sh->label = label;
        sh->dashed = dashed;
    }
}

static void add_mark(Session *s, Point3 p, const char *colour, const char *label) {
    if (s->mark_count < DEMO_MAX_MARKS) {
        Mark *m = &s->marks[s->mark_count++];
        m->at = p;
        m->colour = colour;
        m->label = label;
    }
}

static void add_link(Session *s, Point3 from, Point3 to) {
    if (s->link_count < DEMO_MAX_LINKS) {
        s->links[s->link_count].from = from;
        s->links[s->link_count].to = to;
        ++s->link_count;
    }
}

/* Reports a call that did not succeed; the session goes on with the rest. */
static int report(Session *s, int16_t ok, StatusWord st, const char *what) {
    if (ok && GK_STATUS_OK(st)) return 1;
    fprintf(s->out, "  %s failed: status 0x%08X\n", what, (unsigned)st);
    ++s->failures;
    return 0;
}

/* Makes the call, then reads the status word it left. */
#define CHECK(s, call, what) (ok_ = (call), report((s), ok_, st, (what)))

static Point3 pt(double x, double y) {
    Point3 p;
    p.x = x;
    p.y = y;
    p.z = 0.0;
    return p;
}

/* ---- the session ---- */

static DemoCurve g_circle, g_ellipse, g_arc, g_tangent, g_sides[3], g_incircle;
static ConicRec g_circle_rec, g_ellipse_rec;

/* The circle through three points, and the same circle as an exact curve. */
static void circle_through_three_points(Session *s) {
    StatusWord st;
    int16_t ok_;
    Point3 p[3];
    ConicRec full;
    p[0] = pt(1.0, 2.0);
    p[1] = pt(3.0, 4.0);
    p[2] = pt(5.0, 2.0);
    fprintf(s->out, "circle through (1, 2), (3, 4), (5, 2):\n");
    if (!CHECK(s, MAcrconstr(&st, p, &g_circle_rec), "MAcrconstr")) return;
    fprintf(s->out, "  centre (%.6f, %.6f), radius %.6f\n", g_circle_rec.centre.x, g_circle_rec.centre.y,
            g_circle_rec.semi_axis1);
    /* The circle record is the whole conic; as an arc it sweeps 2 pi. */
    if (!CHECK(s, MAeltoar(&st, &g_circle_rec, &full), "MAeltoar")) return;
    curve_init(&g_circle);
    if (!CHECK(s, MAartobc(&st, &full, &g_circle.c), "MAartobc")) return;
    fprintf(s->out, "  as a rational curve of order %d with %d poles\n", g_circle.c.order, (int)g_circle.c.pole_count);
    add_shape(s, &g_circle, "#1f77b4", "circle through three points", 0);
    add_mark(s, p[0], "#1f77b4", "given points");
    add_mark(s, p[1], "#1f77b4", NULL);
    add_mark(s, p[2], "#1f77b4", NULL);
}

/* The ellipse with a centre, the end of its first axis and a point on it. */
static void ellipse_from_centre_and_axis(Session *s) {
    StatusWord st;
    int16_t ok_;
    Point3 c = pt(10.0, 3.0), a = pt(13.0, 3.0), p = pt(11.5, 3.0 + 2.0 * 0.8660254037844386);
    fprintf(s->out, "ellipse with centre (10, 3), axis end (13, 3), through (11.5, %.6f):\n", p.y);
    if (!CHECK(s, MAelconstr(&st, &c, &a, &p, &g_ellipse_rec), "MAelconstr")) return;
    fprintf(s->out, "  semi-axes %.6f and %.6f\n", g_ellipse_rec.semi_axis1, g_ellipse_rec.semi_axis2);
    curve_init(&g_ellipse);
    if (!CHECK(s, MAeltobc(&st, &g_ellipse_rec, &g_ellipse.c), "MAeltobc")) return;
    add_shape(s, &g_ellipse, "#2ca02c", "ellipse from centre and axis", 0);
    add_mark(s, c, "#2ca02c", NULL);
    add_mark(s, a, "#2ca02c", NULL);
    add_mark(s, p, "#1f77b4", NULL);
}

/* An arc of the circle as its exact curve, and the arc read back from it. */
static void arc_to_curve_and_back(Session *s) {
    StatusWord st;
    int16_t ok_;
    ConicRec arc, back;
    Point3 ends0[2], ends1[2];
    if (CHECK(s, MAeltoar(&st, &g_circle_rec, &arc), "MAeltoar") == 0) return;
    arc.centre = pt(3.0, 7.0);
    arc.semi_axis1 = arc.semi_axis2 = 1.5;
    arc.start_angle = 0.5235987755982988;  /* pi / 6 */
    arc.sweep_angle = 4.1887902047863905;  /* 4 pi / 3 */
    fprintf(s->out, "arc about (3, 7), radius 1.5, from %.6f rad sweeping %.6f rad:\n", arc.start_angle, arc.sweep_angle);
    curve_init(&g_arc);
    if (!CHECK(s, MAartobc(&st, &arc, &g_arc.c), "MAartobc")) return;
    fprintf(s->out, "  exact curve: order %d, %d poles, %d knots\n", g_arc.c.order, (int)g_arc.c.pole_count,
            (int)g_arc.c.knot_count);
    if (!CHECK(s, MAbctoar(&st, &g_arc.c, &back), "MAbctoar")) return;
    if (!CHECK(s, MAarendpts(&st, &arc, ends0), "MAarendpts") || !CHECK(s, MAarendpts(&st, &back, ends1), "MAarendpts"))
        return;
    fprintf(s->out, "  read back: centre (%.6f, %.6f), radius %.6f, sweep %.6f\n", back.centre.x, back.centre.y,
            back.semi_axis1, back.sweep_angle);
    fprintf(s->out, "  ends (%.6f, %.6f) and (%.6f, %.6f), read back (%.6f, %.6f) and (%.6f, %.6f)\n", ends0[0].x,
            ends0[0].y, ends0[1].x, ends0[1].y, ends1[0].x, ends1[0].y, ends1[1].x, ends1[1].y);
    add_shape(s, &g_arc, "#9467bd", "arc as an exact B-spline curve", 0);
}

/* Points projected onto the arc's curve and onto the ellipse. */
static void projections(Session *s) {
    StatusWord st;
    int16_t ok_;
    Point3 q1 = pt(5.5, 8.0), q2 = pt(14.0, 6.0), foot, sol[GK_CONIC_PROJ_SOLUTIONS];
    double tol = 1e-12, u = 0.0;
    int16_t n = 0;
    if (g_arc.c.order != 0 && CHECK(s, MAptbcproj(&st, &q1, &g_arc.c, &tol, &foot, &u), "MAptbcproj")) {
        fprintf(s->out, "nearest point of the arc's curve to (5.5, 8): (%.6f, %.6f) at u = %.6f\n", foot.x, foot.y, u);
        add_mark(s, q1, "#d62728", "query points");
        add_mark(s, foot, "#ff7f0e", "nearest points");
        add_link(s, q1, foot);
    }
    if (CHECK(s, MAptelproj(&st, &q2, &g_ellipse_rec, &n, sol), "MAptelproj")) {
        fprintf(s->out, "nearest point of the ellipse to (14, 6): (%.6f, %.6f)\n", sol[0].x, sol[0].y);
        add_mark(s, q2, "#d62728", NULL);
        add_mark(s, sol[0], "#ff7f0e", NULL);
        add_link(s, q2, sol[0]);
    }
}

/* The line tangent to both the circle and the ellipse, from their tops. */
static void common_tangent(Session *s) {
    StatusWord st;
    int16_t ok_;
    double u1 = 0.25, u2 = 0.25, v1 = 0.0, v2 = 0.0;
    int16_t mode = 0;
    double w = 0.0;
    Point3 a, b;
    if (g_circle.c.order == 0 || g_ellipse.c.order == 0) return;
    curve_init(&g_tangent);
    if (!CHECK(s, MAult2bc(&st, &g_circle.c, &g_ellipse.c, &u1, &u2, &v1, &v2, &g_tangent.c), "MAult2bc")) return;
    (void)MAbcueval(&st, &g_circle.c, &mode, &v1, &a, &w);
    (void)MAbcueval(&st, &g_ellipse.c, &mode, &v2, &b, &w);
    fprintf(s->out, "line tangent to the circle at (%.6f, %.6f) and to the ellipse at (%.6f, %.6f)\n", a.x, a.y, b.x,
            b.y);
    add_shape(s, &g_tangent, "#8c564b", "line tangent to two curves", 0);
    add_mark(s, a, "#8c564b", "tangent points");
    add_mark(s, b, "#8c564b", NULL);
}

/* The circle tangent to the three sides of a triangle: its inscribed circle. */
static void circle_tangent_to_three_lines(Session *s) {
    StatusWord st;
    int16_t ok_;
    Point3 v[3], mid[3], normal = pt(0.0, 0.0), centre;
    double tol = 1e-10, u[3], r = 0.0;
    int i;
    normal.z = 1.0;
    v[0] = pt(7.0, 6.0);
    v[1] = pt(12.0, 6.5);
    v[2] = pt(8.5, 9.5);
    for (i = 0; i < 3; ++i) {
        const Point3 *p0 = &v[i], *p1 = &v[(i + 1) % 3];
        curve_init(&g_sides[i]);
        if (!CHECK(s, MA2pttobc(&st, p0, p1, &g_sides[i].c), "MA2pttobc")) return;
        mid[i] = pt(0.5 * (p0->x + p1->x), 0.5 * (p0->y + p1->y));
        add_shape(s, &g_sides[i], "#7f7f7f", i == 0 ? "triangle" : NULL, 1);
    }
    curve_init(&g_incircle);
    if (!CHECK(s,
               MAct3bc(&st, &g_sides[0].c, &g_sides[1].c, &g_sides[2].c, &mid[0], &mid[1], &mid[2], &normal, &tol, u,
                       &g_incircle.c, &r, &centre),
               "MAct3bc"))
        return;
    fprintf(s->out, "circle tangent to the triangle's sides: centre (%.6f, %.6f), radius %.6f\n", centre.x, centre.y, r);
    add_shape(s, &g_incircle, "#e377c2", "circle tangent to three lines", 0);
    for (i = 0; i < 3; ++i) {
        int16_t mode = 0;
        double w = 0.0;
        Point3 t;
        if (MAbcueval(&st, &g_sides[i].c, &mode, &u[i], &t, &w)) add_mark(s, t, "#8c564b", NULL);
    }
}

/* ---- the picture ---- */

/* World window [X0, X1] x [Y0, Y1] drawn at SCALE pixels a unit, y up. */
#define X0 -0.5
#define X1 15.0
#define Y0 -0.5
#define Y1 10.5
#define SCALE 48.0
#define LEGEND_W 250.0

static double sx(double x) { return (x - X0) * SCALE; }
static double sy(double y) { return (Y1 - y) * SCALE; }

/* Coordinates are written with two decimals, far finer than a pixel and far
 * coarser than rounding, so the picture is the same on every platform. */
static void draw_curve(FILE *f, const Shape *sh) {
    const int samples = 160;
    int i;
    fprintf(f, "  <polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\"%s points=\"", sh->colour,
            sh->dashed ? " stroke-dasharray=\"6 4\"" : "");
    for (i = 0; i <= samples; ++i) {
        StatusWord st;
        const BspCurve *c = &sh->curve->c;
        double u0 = c->knots[c->order - 1], u1 = c->knots[c->pole_count];
        double u = u0 + (u1 - u0) * (double)i / samples, w = 0.0;
        int16_t mode = 0;
        Point3 p;
        if (!MAbcueval(&st, c, &mode, &u, &p, &w)) continue;
        fprintf(f, "%s%.2f,%.2f", i == 0 ? "" : " ", sx(p.x), sy(p.y));
    }
    fprintf(f, "\"/>\n");
}

static void write_svg(const Session *s, FILE *f) {
    const double w = (X1 - X0) * SCALE, h = (Y1 - Y0) * SCALE;
    double ly = 24.0;
    int i, j;
    fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
            w + LEGEND_W, h, w + LEGEND_W, h);
    fprintf(f, "  <title>geokern demo: a small design session</title>\n");
    fprintf(f, "  <rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    for (i = 0; i < s->link_count; ++i) {
        fprintf(f, "  <line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#d62728\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>\n",
                sx(s->links[i].from.x), sy(s->links[i].from.y), sx(s->links[i].to.x), sy(s->links[i].to.y));
    }
    for (i = 0; i < s->shape_count; ++i) draw_curve(f, &s->shapes[i]);
    for (i = 0; i < s->mark_count; ++i) {
        fprintf(f, "  <circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"%s\"/>\n", sx(s->marks[i].at.x), sy(s->marks[i].at.y),
                s->marks[i].colour);
    }
    fprintf(f, "  <g font-family=\"sans-serif\" font-size=\"13\">\n");
    for (i = 0; i < s->shape_count; ++i) {
        if (s->shapes[i].label == NULL) continue;
        fprintf(f, "    <line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"%s\" stroke-width=\"2\"%s/>\n", w + 10,
                ly - 4, w + 34, ly - 4, s->shapes[i].colour, s->shapes[i].dashed ? " stroke-dasharray=\"6 4\"" : "");
        fprintf(f, "    <text x=\"%.0f\" y=\"%.0f\">%s</text>\n", w + 40, ly, s->shapes[i].label);
        ly += 20.0;
    }
    for (j = 0; j < s->mark_count; ++j) {
        if (s->marks[j].label == NULL) continue;
        fprintf(f, "    <circle cx=\"%.0f\" cy=\"%.0f\" r=\"4\" fill=\"%s\"/>\n", w + 22, ly - 4, s->marks[j].colour);
        fprintf(f, "    <text x=\"%.0f\" y=\"%.0f\">%s</text>\n", w + 40, ly, s->marks[j].label);
        ly += 20.0;
    }
    fprintf(f, "  </g>\n</svg>\n");
}

int main(int argc, char **argv) {
    Session s;
    memset(&s, 0, sizeof s);
    s.out = stdout;
    if (argc > 1) {
        s.out = fopen(argv[1], "w");
        if (s.out == NULL) {
            fprintf(stderr, "geokern_demo: cannot write %s\n", argv[1]);
            return 1;
        }
    }
    fprintf(s.out, "geokern demo: a small design session\n");
    fprintf(s.out, "kernel distance tolerance %g\n\n", BSparameters.dist_tol);
    circle_through_three_points(&s);
    ellipse_from_centre_and_axis(&s);
    arc_to_curve_and_back(&s);
    projections(&s);
    common_tangent(&s);
    circle_tangent_to_three_lines(&s);
    fprintf(s.out, "\n%s\n", s.failures == 0 ? "every step succeeded" : "some steps failed");
    if (s.out != stdout) fclose(s.out);
    if (argc > 2) {
        FILE *f = fopen(argv[2], "w");
        if (f == NULL) {
            fprintf(stderr, "geokern_demo: cannot write %s\n", argv[2]);
            return 1;
        }
        write_svg(&s, f);
        fclose(f);
    }
    return s.failures == 0 ? 0 : 1;
}

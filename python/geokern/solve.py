"""Linear systems, nonlinear solvers driven by Python functions, polynomial
roots."""

from __future__ import annotations

import numpy as np

from . import _core as c

ffi = c.ffi

#: Largest system order and unknown count of MAnewton and MAqnewton.
MAX_UNKNOWNS = 10
#: Largest polynomial degree of MArpoly.
MAX_DEGREE = 20


def gauss(a, b):
    """Solves a x = b (b a vector or an n x m matrix of right-hand sides) by
    Gaussian elimination (MAgauss). A singular but consistent system raises
    MAINVALID; see solve_particular for its particular solution."""
    x, _ = _gauss(a, b)
    return x


def solve_particular(a, b):
    """(x, Status) of MAgauss, returning the particular solution of a
    singular but consistent system (MAINVALID) instead of raising."""
    try:
        return _gauss(a, b)
    except c.GeokernError as e:
        if e.code != c.MAINVALID or getattr(e, "solution", None) is None:
            raise
        return e.solution, e.code


def _gauss(a, b):
    A = np.array(a, dtype=np.float64, order="C", copy=True)
    B = np.array(b, dtype=np.float64, order="C", copy=True)
    vector = B.ndim == 1
    if vector:
        B = B.reshape(-1, 1)
    n = A.shape[0]
    if A.shape != (n, n) or B.shape[0] != n or n < 1 or n > 32767 or B.shape[1] > 32767:
        raise ValueError(f"shapes {A.shape} and {B.shape} do not make a square system")
    m = B.shape[1]
    X = np.zeros((n, m))
    W = np.zeros(n * (n + m))  # the work size the routine states: n (n + m)
    try:
        _, status = c.call("MAgauss", c.i16(n), c.i16(m), c.dbl_ptr(A), c.dbl_ptr(B), c.dbl_ptr(X),
                           c.dbl_ptr(W))
    except c.GeokernError as e:
        if e.code == c.MAINVALID:
            e.solution = X.reshape(-1) if vector else X
        raise
    return (X.reshape(-1) if vector else X), status


def roots(coeffs):
    """The real roots, ascending, of the polynomial with `coeffs` (highest
    power first) (MArpoly); a multiple root as often as its multiplicity."""
    a = np.array(coeffs, dtype=np.float64, order="C").reshape(-1)
    d = a.size - 1
    if d < 0:
        raise ValueError("a polynomial needs at least one coefficient")
    k = ffi.new("int16_t *")
    r = np.zeros(max(d, 1))  # room for *d doubles
    c.call("MArpoly", c.i16(d), c.dbl_ptr(a), k, c.dbl_ptr(r))
    if not 0 <= k[0] <= max(d, 0):
        raise RuntimeError(f"MArpoly reported {k[0]} roots of a degree {d} polynomial")
    return r[: k[0]].copy()


class _Callback:
    """Holds a Python function for a C callback and the first exception it
    raised (a callback must not raise through C: it reports a failed
    evaluation instead and the exception is raised after the call)."""

    def __init__(self):
        self.error = None

    def guard(self, fn):
        def wrapped(*args):
            if self.error is not None:
                return 0
            try:
                return 1 if fn(*args) is not False else 0
            except BaseException as e:  # noqa: BLE001 - re-raised after the C call
                self.error = e
                return 0
        return wrapped

    def reraise(self):
        if self.error is not None:
            raise self.error

    def call(self, routine, *args):
        """c.call(routine, *args), raising first what the callback raised."""
        try:
            c.call(routine, *args)
        except c.GeokernError:
            self.reraise()
            raise
        self.reraise()


def newton_raphson(f, df, x0, tol=1e-12, maxit=50):
    """A root of f from x0 by Newton-Raphson with the derivative df
    (MAnewraphson)."""
    cb = _Callback()

    def body(user, x, fx, dx):
        fx[0] = float(f(x[0]))
        dx[0] = float(df(x[0]))

    fn = ffi.callback("SolverDerivFn", cb.guard(body))
    out = ffi.new("double *")
    cb.call("MAnewraphson", c.dbl(x0), c.dbl(tol), c.i32(maxit), ffi.NULL, fn, out)
    return out[0]


def secant(f, a, b, tol=1e-12, maxit=100):
    """A root of f by the secant method from a and b (MAsecant)."""
    cb = _Callback()

    def body(user, x, fx):
        fx[0] = float(f(x[0]))

    fn = ffi.callback("SolverScalarFn", cb.guard(body))
    out = ffi.new("double *")
    cb.call("MAsecant", c.dbl(a), c.dbl(b), c.dbl(tol), c.i32(maxit), ffi.NULL, fn, out)
    return out[0]


def newton(F, J, x0, tol=1e-12, maxit=50):
    """A zero of the system F(x) = 0 (m equations, m unknowns, m <= 10) by
    Newton's method (MAnewton); J(x) gives the m x m Jacobian."""
    x0 = np.array(x0, dtype=np.float64, order="C").reshape(-1)
    m = x0.size
    if not 1 <= m <= MAX_UNKNOWNS:
        raise ValueError(f"1 to {MAX_UNKNOWNS} unknowns")
    cb = _Callback()

    def body(user, n_, m_, x, Fo, Jo):
        xv = np.frombuffer(ffi.buffer(x, 8 * m), dtype=np.float64).copy()
        fv = np.asarray(F(xv), dtype=np.float64).reshape(m)
        jv = np.asarray(J(xv), dtype=np.float64).reshape(m * m)
        ffi.memmove(Fo, fv.tobytes(), 8 * m)
        ffi.memmove(Jo, jv.tobytes(), 8 * m * m)

    fn = ffi.callback("SolverSystemFn", cb.guard(body))
    Fw, Jw, Ww, x = np.zeros(m), np.zeros(m * m), np.zeros(m * (m + 1)), np.zeros(m)
    cb.call("MAnewton", c.i16(m), c.i16(m), c.dbl_ptr(x0), c.dbl(tol), c.i16(maxit), fn,
            c.dbl_ptr(Fw), c.dbl_ptr(Jw), ffi.NULL, c.dbl_ptr(Ww), c.dbl_ptr(x))
    return x


def least_squares(F, J, x0, lo, hi, periodic=None, tol=(1e-12, 1e-12), maxit=50, S=None, m=None):
    """Bounded least squares (MAqnewton): minimises |F(x)|^2 for n unknowns
    (1 to 10) kept in [lo, hi] (moved by whole periods where `periodic`),
    with J(x) the m x n Jacobian and S(x) an optional n x n term added to
    J^T J. m (1 to 10) defaults to the length of F(x0). tol is the step and
    the residual tolerance. Not meeting the residual tolerance within maxit
    raises MAINVALID (the error's `solution` is the best point found)."""
    x0 = np.array(x0, dtype=np.float64, order="C").reshape(-1)
    n = x0.size
    lo_a = np.array(lo, dtype=np.float64, order="C").reshape(-1)
    hi_a = np.array(hi, dtype=np.float64, order="C").reshape(-1)
    per = np.zeros(n, dtype=np.int16) if periodic is None else np.array(periodic, dtype=np.int16).reshape(-1)
    if not (lo_a.size == hi_a.size == per.size == n):
        raise ValueError("one bound pair and periodic flag per unknown")
    if m is None:
        m = np.asarray(F(x0.copy()), dtype=np.float64).size
    if not (1 <= n <= MAX_UNKNOWNS and 1 <= m <= MAX_UNKNOWNS):
        raise ValueError(f"1 to {MAX_UNKNOWNS} unknowns and residuals")
    tols = np.array(tol, dtype=np.float64, order="C").reshape(-1)
    if tols.size != 2:
        raise ValueError("two tolerances: step and residual")
    cb = _Callback()

    def body(user, x, flag, Fo, Jo, So):
        xv = np.frombuffer(ffi.buffer(x, 8 * n), dtype=np.float64).copy()
        fv = np.asarray(F(xv), dtype=np.float64).reshape(m)
        ffi.memmove(Fo, fv.tobytes(), 8 * m)
        if flag[0] == 1:
            jv = np.asarray(J(xv), dtype=np.float64).reshape(m * n)
            sv = np.zeros(n * n) if S is None else np.asarray(S(xv), dtype=np.float64).reshape(n * n)
            ffi.memmove(Jo, jv.tobytes(), 8 * m * n)
            ffi.memmove(So, sv.tobytes(), 8 * n * n)

    fn = ffi.callback("SolverLsqFn", cb.guard(body))
    x = np.zeros(n)
    try:
        c.call("MAqnewton", c.i16(m), c.i16(n), c.dbl_ptr(x0), c.dbl_ptr(lo_a), c.dbl_ptr(hi_a),
               ffi.from_buffer("int16_t[]", per), c.dbl_ptr(tols), c.i32(maxit), fn, ffi.NULL, c.dbl_ptr(x))
    except c.GeokernError as e:
        cb.reraise()
        e.solution = x
        raise
    cb.reraise()
    return x

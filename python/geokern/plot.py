"""Plotting helpers for matplotlib (present only when matplotlib imports).

Each draws into a matplotlib Axes (the current one by default) in the xy
plane, with the curve sampled by the library's own evaluation, and returns
what matplotlib returned.
"""

from __future__ import annotations

import numpy as np

from . import bspline, conic
from .records import BspCurve, Conic, Line

import matplotlib  # noqa: F401,E402 - the module exists only with matplotlib


def _ax(ax):
    if ax is None:
        import matplotlib.pyplot as plt  # only when no Axes is given

        return plt.gca()
    return ax


def plot_curve(curve: BspCurve, ax=None, samples=200, poles=False, **kw):
    """The curve, and its control polygon when `poles` is true."""
    ax = _ax(ax)
    p = bspline.sample(curve, samples)
    out = ax.plot(p[:, 0], p[:, 1], **kw)
    if poles:
        q = curve.control_points
        ax.plot(q[:, 0], q[:, 1], ":o", color=out[0].get_color(), markersize=3, linewidth=0.8)
    return out


def plot_conic(c: Conic, ax=None, samples=200, **kw):
    """The arc (or whole conic) through its parametric angles."""
    t = c.start_angle + np.linspace(0.0, c.sweep_angle, samples)
    p = conic.point_at_angle(c, t)
    return _ax(ax).plot(p[:, 0], p[:, 1], **kw)


def plot_line(line: Line, ax=None, **kw):
    p = line.to_array()
    return _ax(ax).plot(p[:, 0], p[:, 1], **kw)


def plot_points(pts, ax=None, marker="o", **kw):
    p = np.asarray(pts, dtype=np.float64).reshape(-1, 3)
    kw.setdefault("linestyle", "none")
    return _ax(ax).plot(p[:, 0], p[:, 1], marker=marker, **kw)

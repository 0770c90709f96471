"""The plotting helpers exist exactly when matplotlib imports."""

import subprocess
import sys

import pytest

import geokern as gk


def test_without_matplotlib_there_are_no_plot_helpers():
    code = ("import sys; sys.modules['matplotlib'] = None\n"
            "import geokern as gk\n"
            "assert gk.plot is None and not hasattr(gk.BspCurve, 'plot'), 'plot helpers present'\n"
            "print(gk.sqrt(4.0))")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "2.0"


@pytest.mark.skipif(gk.plot is None, reason="matplotlib is not installed")
def test_a_plotted_curve_is_the_curve_sampled():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    curve = gk.Conic(2.0, 1.0, centre=(1, 1, 0)).ellipse_curve()
    fig, ax = plt.subplots()
    (line,) = curve.plot(ax, samples=25)
    xy = line.get_xydata()
    plt.close(fig)
    assert xy.shape == (25, 2)
    assert xy.tolist() == curve.sample(25)[:, :2].tolist()

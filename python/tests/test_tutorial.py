"""The tutorial's script runs and the committed page is what it writes."""

import os
import subprocess
import sys

import geokern as gk

HERE = os.path.dirname(os.path.abspath(__file__))
TUTORIAL = os.path.join(HERE, "..", "tutorial")


def test_the_tutorial_builds_and_matches_the_committed_page(tmp_path):
    subprocess.run([sys.executable, os.path.join(TUTORIAL, "tutorial.py"), "--out", str(tmp_path)],
                   check=True, capture_output=True, text=True, timeout=120)
    page = (tmp_path / "tutorial.md").read_text(encoding="utf-8")
    with open(os.path.join(TUTORIAL, "tutorial.md"), encoding="utf-8") as f:
        assert page == f.read(), "tutorial.md is stale: run python/tutorial/tutorial.py"
    assert "MAPARALLEL [0. 0. 0.] [0. 1. 0.]" in page
    if gk.plot is not None:
        svg = (tmp_path / "tutorial.svg").read_text(encoding="utf-8")
        assert svg.lstrip().startswith("<?xml") and "<path" in svg

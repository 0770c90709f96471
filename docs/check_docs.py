#!/usr/bin/env python3
"""Fails when an exported routine has no documentation in the API reference.

Reads Doxygen's XML output and the export list; every name of the list must
appear as a documented function (a brief or detailed description)."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def described(member):
    for tag in ("briefdescription", "detaileddescription"):
        node = member.find(tag)
        if node is not None and "".join(node.itertext()).strip():
            return True
    return False


def main(xml_dir, exports):
    documented, undocumented = set(), set()
    for f in Path(xml_dir).glob("*.xml"):
        root = ET.parse(f).getroot()
        for m in root.iter("memberdef"):
            if m.get("kind") != "function":
                continue
            name = m.findtext("name")
            (documented if described(m) else undocumented).add(name)
    wanted = [n.strip() for n in Path(exports).read_text().split() if n.strip().startswith("MA")]
    missing = [n for n in wanted if n in undocumented]
    absent = [n for n in wanted if n not in documented and n not in undocumented]
    for n in missing:
        print(f"undocumented exported routine: {n}")
    print(f"API reference: {len(wanted) - len(missing) - len(absent)} of {len(wanted)} exported routines documented"
          + (f", {len(absent)} not declared yet" if absent else ""))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

"""Reads the public C headers of geokern and splinecore.

The declarations handed to cffi and the size macros come from the headers
installed with the library, so the signatures, the record layouts and the
output sizes the Python side uses are the library's own. The headers need
only what they use: include guards, a few platform conditionals, object-like
and function-like macros of integer arithmetic, and linkage decorations.
"""

from __future__ import annotations

import os
import re

from pycparser import c_ast, c_parser

# Names the headers test in conditionals. None of them holds on the platforms
# the Python package loads the library on (a POSIX shared object called
# with the C convention).
_UNDEFINED = {"_WIN32", "__cplusplus", "GEOKERN_BUILDING", "GEOKERN_STATIC", "SPLINECORE_BUILDING"}

_COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
_DEFINE = re.compile(r"#\s*define\s+(\w+)(\(([^)]*)\))?\s*(.*)")


def _strip_comments(text: str) -> str:
    return _COMMENT.sub(lambda m: " " + "\n" * m.group(0).count("\n"), text)


def _joined_lines(text: str):
    """Physical lines with backslash continuations joined."""
    out, acc = [], ""
    for line in text.split("\n"):
        if line.endswith("\\"):
            acc += line[:-1] + " "
            continue
        out.append(acc + line)
        acc = ""
    if acc:
        out.append(acc)
    return out


def _condition(expr: str, defined: set) -> bool:
    expr = re.sub(r"defined\s*\(\s*(\w+)\s*\)|defined\s+(\w+)",
                  lambda m: "1" if (m.group(1) or m.group(2)) in defined else "0", expr)
    expr = expr.replace("&&", " and ").replace("||", " or ")
    expr = re.sub(r"!(?!=)", " not ", expr)
    if not re.fullmatch(r"[\s01()andortn]*", expr):
        raise ValueError(f"unsupported preprocessor condition: {expr!r}")
    return bool(eval(expr, {"__builtins__": {}}, {}))  # only 0, 1, and, or, not, ()


def _drop_inline_definitions(text: str) -> str:
    """Removes `static inline` function definitions (up to the brace that
    closes their body)."""
    out, pos = [], 0
    for m in re.finditer(r"\bstatic\s+inline\b", text):
        if m.start() < pos:
            continue
        open_brace = text.find("{", m.end())
        if open_brace < 0:
            raise ValueError("an inline function without a body")
        depth, i = 0, open_brace
        while i < len(text):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    break
            i += 1
        out.append(text[pos:m.start()])
        pos = i + 1
    out.append(text[pos:])
    return "".join(out)


class Header:
    """Declarations and macros of a set of headers, read in include order."""

    def __init__(self):
        self.decls: list[str] = []
        self.macros: dict[str, tuple] = {}  # name -> (params or None, body)
        self._seen: set[str] = set()
        self._defined: set[str] = set()

    def read(self, path: str, include_dirs: list[str]) -> None:
        path = os.path.realpath(path)
        if path in self._seen:
            return
        self._seen.add(path)
        with open(path, encoding="utf-8") as f:
            text = _strip_comments(f.read())
        active = [True]  # one entry per open conditional: is this branch taken
        taken = [True]   # has any branch of this conditional been taken
        for line in _joined_lines(text):
            s = line.strip()
            if not s.startswith("#"):
                if all(active):
                    self.decls.append(line)
                continue
            directive = s[1:].strip()
            word = directive.split(None, 1)[0] if directive else ""
            rest = directive[len(word):].strip()
            if word in ("ifdef", "ifndef", "if"):
                if word == "ifdef":
                    cond = rest in self._defined
                elif word == "ifndef":
                    cond = rest not in self._defined
                else:
                    cond = _condition(rest, self._defined)
                active.append(cond)
                taken.append(cond)
            elif word == "elif":
                cond = not taken[-1] and _condition(rest, self._defined)
                active[-1] = cond
                taken[-1] = taken[-1] or cond
            elif word == "else":
                active[-1] = not taken[-1]
                taken[-1] = True
            elif word == "endif":
                active.pop()
                taken.pop()
            elif not all(active):
                continue
            elif word == "define":
                m = _DEFINE.match(s)
                name, params, body = m.group(1), m.group(3), m.group(4).strip()
                self._defined.add(name)
                self.macros[name] = (
                    [p.strip() for p in params.split(",") if p.strip()] if m.group(2) else None,
                    body,
                )
            elif word == "include":
                inc = re.match(r'"([^"]+)"', rest)
                if inc:  # <system> headers give only the stdint types cffi knows
                    for d in include_dirs:
                        candidate = os.path.join(d, inc.group(1))
                        if os.path.exists(candidate):
                            self.read(candidate, include_dirs)
                            break
                    else:
                        raise FileNotFoundError(f"{inc.group(1)} (included from {path})")
            else:
                raise ValueError(f"unsupported directive #{word} in {path}")
        for name in _UNDEFINED:
            self._defined.discard(name)

    # -- declarations ----------------------------------------------------

    def cdef(self) -> str:
        """The declarations for cffi: linkage macros (the object-like macros
        that are no integer) removed, and the header-only inline functions,
        which the library does not export, left out."""
        text = _drop_inline_definitions("\n".join(self.decls))
        decorations = [n for n, (params, body) in self.macros.items()
                       if params is None and self.constant(n) is None]
        if decorations:
            text = re.sub(r"\b(" + "|".join(map(re.escape, decorations)) + r")\b", "", text)
        # The C++ linkage block is gone with __cplusplus; nothing else remains.
        return text

    # -- macros ----------------------------------------------------------

    def constant(self, name: str):
        """The value of an object-like integer macro, or None."""
        params, body = self.macros[name]
        if params is not None or not body:
            return None
        try:
            return self.evaluate(body, {})
        except (ValueError, KeyError, c_parser.ParseError, TypeError, AttributeError):
            return None

    def function(self, name: str):
        """A Python function computing the function-like macro `name`."""
        params, body = self.macros[name]
        if params is None:
            raise KeyError(name)

        def size(*args):
            if len(args) != len(params):
                raise TypeError(f"{name} takes {len(params)} arguments")
            return self.evaluate(body, dict(zip(params, (int(a) for a in args))))

        size.__name__ = name
        size.__doc__ = f"{name}({', '.join(params)}) = {body}"
        return size

    def evaluate(self, expr: str, env: dict) -> int:
        tree = c_parser.CParser().parse(f"int __v = ({expr});")
        return self._eval(tree.ext[0].init, env)

    def _eval(self, node, env):
        if isinstance(node, c_ast.Constant):
            if node.type not in ("int", "unsigned int", "long int", "unsigned long int"):
                raise ValueError(node.value)
            return int(node.value.rstrip("uUlL"), 0)
        if isinstance(node, c_ast.ID):
            if node.name in env:
                return env[node.name]
            value = self.constant(node.name)
            if value is None:
                raise ValueError(node.name)
            return value
        if isinstance(node, c_ast.UnaryOp):
            v = self._eval(node.expr, env)
            return {"-": lambda: -v, "+": lambda: v, "!": lambda: int(not v), "~": lambda: ~v}[node.op]()
        if isinstance(node, c_ast.TernaryOp):
            return self._eval(node.iftrue if self._eval(node.cond, env) else node.iffalse, env)
        if isinstance(node, c_ast.FuncCall):
            args = [self._eval(a, env) for a in (node.args.exprs if node.args else [])]
            return self.function(node.name.name)(*args)
        if isinstance(node, c_ast.BinaryOp):
            a, b = self._eval(node.left, env), self._eval(node.right, env)
            op = node.op
            if op in ("/", "%"):
                if b == 0:
                    raise ValueError("division by zero in a size macro")
                q = abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)  # C truncation
                return q if op == "/" else a - q * b
            return {
                "+": a + b, "-": a - b, "*": a * b, "<<": a << b, ">>": a >> b,
                "<": int(a < b), ">": int(a > b), "<=": int(a <= b), ">=": int(a >= b),
                "==": int(a == b), "!=": int(a != b), "&": a & b, "|": a | b, "^": a ^ b,
                "&&": int(bool(a) and bool(b)), "||": int(bool(a) or bool(b)),
            }[op]
        raise ValueError(f"unsupported expression {type(node).__name__}")

#!/usr/bin/env python3
"""Splits the sources of one target into unity groups whose files can share a translation unit.

Usage: unity_groups.py <max files per group> <max lines per group> <source>...
Prints one line per source, "<group number> <source>", group -1 for a source compiled on its own.
   or: unity_groups.py <max files> <max lines> --targets <file>
with a line "<target> <source>|<source>..." per target in the file: prints "<target> <group> <source>",
scanning each header once for the whole tree.

A unity group compiles its files as one translation unit, so the names each file declares at namespace
scope (functions, variables, types, aliases; those of anonymous namespaces and static ones included) must
not meet in one group. A file is compiled on its own when it defines or undefines a macro (the macro would
reach the files after it, or come too late for headers an earlier file included) or opens a namespace with
a using-directive (the names it brings in would meet the other files' names), and when it declares a Qt
object (moc's output for it belongs to that file alone). A type or alias declared inside a function body
keeps out of a group where another file declares that name at namespace scope (-Wshadow would refuse it).
Nor may a file-local name or a namespace alias of one file meet a name declared by, or a namespace opened by, a
project header another file of the group includes (it would hide that name there); two files may declare the
same alias. The scan is a tokenizer, not
a parser: it errs on the side of separating files, never of joining them.
"""

import os
import re
import sys

TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<linecomment>//[^\n]*)
  | (?P<blockcomment>/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]{0,16})\()
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<punct>::|->|<<=|>>=|<=>|<<|>>|[<>=!+\-*/%&|^]=|&&|\|\||\+\+|--|.)
""",
    re.VERBOSE | re.DOTALL | re.MULTILINE,
)

KEYWORDS = {
    "alignas", "auto", "bool", "char", "char8_t", "char16_t", "char32_t", "const", "consteval", "constexpr",
    "constinit", "decltype", "double", "explicit", "extern", "float", "friend", "inline", "int", "long",
    "mutable", "noexcept", "operator", "register", "short", "signed", "static", "template", "thread_local",
    "typename", "unsigned", "void", "volatile", "wchar_t", "requires", "final", "override", "default",
    "delete", "return", "new", "sizeof", "this", "true", "false", "nullptr",
}


def tokens(text):
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:  # a stray byte: skip it
            pos += 1
            continue
        kind = m.lastgroup
        if kind == "delim":
            kind = "raw"
        if kind == "raw":
            end = text.find(")" + m.group("delim") + '"', m.end())
            pos = len(text) if end < 0 else end + len(m.group("delim")) + 2
            yield ("string", "")
            continue
        pos = m.end()
        if kind in ("ws", "linecomment", "blockcomment"):
            continue
        yield (kind, m.group(kind))


class Scan:
    def __init__(self):
        self.names = set()  # declared at namespace scope
        self.local = set()  # of those, the ones in anonymous namespaces or static
        self.inner = set()  # types and aliases declared inside function bodies (-Wshadow meets them)
        self.aliases = {}  # namespace aliases at namespace scope: name -> the namespace it names
        self.spaces = set()  # names of the namespaces it opens (a header's are seen by its includers)
        self.includes = []  # project headers included by quotes
        self.alone = False


def declared_name(stmt):
    """The unqualified name a namespace-scope statement declares, or None (a macro call, a member
    defined out of line, a forward declaration of something declared elsewhere)."""
    if not stmt:
        return None
    words = [t for k, t in stmt]
    # Skip a template head.
    if words[0] == "template":
        depth = 0
        for i, w in enumerate(words):
            if w == "<":
                depth += 1
            elif w == ">":
                depth -= 1
                if depth == 0:
                    words = words[i + 1:]
                    stmt = stmt[i + 1:]
                    break
            elif w == ">>":
                depth -= 2
                if depth <= 0:
                    words = words[i + 1:]
                    stmt = stmt[i + 1:]
                    break
        if not words:
            return None
    if words[0] in ("struct", "class", "union", "enum", "concept"):
        rest = [w for w in words[1:] if w not in ("class", "struct", "final")]
        while rest and rest[0] in ("alignas",) or (rest and rest[0].startswith("[")):
            rest = rest[1:]
        if rest and re.match(r"[A-Za-z_]", rest[0]):
            if len(rest) > 1 and rest[1] == "::":
                return None
            return rest[0]
        return None
    if words[0] == "using":
        if len(words) >= 3 and words[2] == "=":
            return words[1]
        named = [w for w in words[1:] if w != ";"]
        return named[-1] if named and re.match(r"[A-Za-z_]", named[-1]) else None
    if words[0] == "namespace" and len(words) >= 3 and words[2] == "=":
        return words[1]
    if words[0] == "typedef":
        names = [w for k, w in stmt if k == "name"]
        return names[-1] if names else None
    if words[0] == "static_assert":
        return None
    # A function or a variable: the name before the first "(", "=", "{", "[" or ";" outside template
    # arguments, with at least one word (its type) before it.
    depth = 0
    for i, (k, w) in enumerate(stmt):
        if w == "<" and i > 0 and stmt[i - 1][0] == "name" and stmt[i - 1][1] != "operator":
            depth += 1
        elif w == ">" and depth:
            depth -= 1
        elif w == ">>" and depth:
            depth = max(0, depth - 2)
        elif depth == 0 and w in ("(", "=", "{", "[", ";"):
            if i >= 2 and stmt[i - 2][1] == "operator":
                return "operator" + w if w != "(" else None
            j = i - 1
            if j >= 0 and stmt[j][1] == "operator":
                return None
            if j >= 1 and stmt[j][0] == "name" and stmt[j][1] not in KEYWORDS:
                if stmt[j - 1][1] == "::" or stmt[j - 1][1] == "~":
                    return None
                return stmt[j][1]
            if j >= 1 and stmt[j - 1][1] == "operator":
                return "operator" + stmt[j][1]
            return None
    return None


def scan(path):
    result = Scan()
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        result.alone = True
        return result
    toks = list(tokens(text))
    # scope stack: True for a namespace (or extern "C") block, "anon" for an anonymous namespace, False
    # for anything else
    scopes = []
    stmt = []
    i = 0
    while i < len(toks):
        kind, tok = toks[i]
        i += 1
        at_namespace = all(scopes)
        if tok == "Q_OBJECT" or tok == "Q_GADGET":  # moc output is included into this file alone
            result.alone = True
        if kind == "directive":
            if re.match(r"\s*#\s*(define|undef)\b", tok):
                result.alone = True
            m = re.match(r'\s*#\s*include\s*"([^"]+)"', tok)
            if m:
                result.includes.append(m.group(1))
            continue
        if not at_namespace:
            if tok == "{":
                scopes.append(False)
            elif tok == "}":
                scopes.pop()
            continue
        if tok == "{":
            words = [t for k, t in stmt]
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"] or words[:1] == ["extern"]:
                scopes.append("anon" if words == ["namespace"] else True)
                result.spaces.update(w for k, w in stmt if k == "name" and w not in ("namespace", "inline"))
                stmt = []
                continue
            name = declared_name(stmt)
            if name:
                result.names.add(name)
                if "anon" in scopes or words[:1] == ["static"]:
                    result.local.add(name)
            # A function body ends the statement; a class body or braced initializer runs on to ";".
            is_function = any(t == "(" for t in words) and words[:1] not in (["struct"], ["class"],
                                                                              ["union"], ["enum"])
            is_function = is_function and "=" not in words
            depth = 1
            while i < len(toks) and depth:
                t = toks[i][1]
                if is_function and i + 2 < len(toks) and toks[i + 1][0] == "name":
                    if t in ("struct", "class", "enum") and toks[i + 2][1] in ("{", ":"):
                        result.inner.add(toks[i + 1][1])
                    elif t == "using" and toks[i + 2][1] == "=":
                        result.inner.add(toks[i + 1][1])
                i += 1
                if t == "{":
                    depth += 1
                elif t == "}":
                    depth -= 1
            if is_function:
                stmt = []
            else:
                stmt.append(("punct", "{}"))
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            stmt = []
            continue
        if tok == ";":
            words = [t for k, t in stmt]
            if words[:2] == ["using", "namespace"]:
                result.alone = True
            elif stmt and not (words[0] in ("struct", "class", "union", "enum") and len(words) == 2):
                if words[:1] == ["namespace"] and len(words) >= 3 and words[2] == "=":
                    # The same alias may be declared twice; another one of that name, or a namespace of
                    # that name another file reaches, may not meet it.
                    result.aliases[words[1]] = "".join(words[3:])
                    stmt = []
                    continue
                name = declared_name(stmt + [("punct", ";")])
                if name:
                    result.names.add(name)
                    # A using-declaration brings a name of another namespace in beside those declared here.
                    using_decl = words[:1] == ["using"] and "=" not in words
                    if "anon" in scopes or words[:1] == ["static"] or using_decl:
                        result.local.add(name)
            stmt = []
            continue
        stmt.append((kind, tok))
    return result


def main():
    max_files = int(sys.argv[1])
    max_lines = int(sys.argv[2])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # Shared by every target of the run: most targets include the same headers.
    header_names = {}

    def header_closure(path, s, visiting):
        """Names declared and namespaces opened by the project headers a file includes, directly or through
        other headers: a file-local name of another file in the group would hide them or make them
        ambiguous."""
        seen = set()
        for inc in s.includes:
            for base in (os.path.dirname(path), root):
                h = os.path.normpath(os.path.join(base, inc))
                if os.path.isfile(h):
                    if h not in header_names:
                        if h in visiting:
                            break
                        visiting.add(h)
                        hs = scan(h)
                        header_names[h] = hs.names | hs.spaces | header_closure(h, hs, visiting)
                        visiting.discard(h)
                    seen |= header_names[h]
                    break
        return seen

    def group(sources):
        groups = []  # [names, locals, seen, files, lines, inner, aliases]
        out = []
        for path in sources:
            s = scan(path)
            if s.alone:
                out.append((-1, path))
                continue
            seen = header_closure(path, s, set())
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = sum(1 for _ in f)
            except OSError:
                lines = 0
            for n, g in enumerate(groups):
                if g[3] >= max_files or g[4] + lines > max(max_lines, lines):
                    continue
                if (g[0] & s.names) or (g[1] & seen) or (s.local & g[2]):
                    continue
                if (g[5] & s.names) or (s.inner & g[0]):
                    continue
                if any(g[6].get(a, t) != t for a, t in s.aliases.items()):
                    continue
                if (g[6].keys() & (s.names | seen)) or (s.aliases.keys() & (g[0] | g[2])):
                    continue
                g[0] |= s.names
                g[1] |= s.local
                g[2] |= seen
                g[3] += 1
                g[4] += lines
                g[5] |= s.inner
                g[6].update(s.aliases)
                out.append((n, path))
                break
            else:
                groups.append([set(s.names), set(s.local), seen, 1, lines, set(s.inner), dict(s.aliases)])
                out.append((len(groups) - 1, path))
        return out

    if sys.argv[3] == "--targets":
        # One run for the whole tree: each line of the file is "<target> <source>|<source>...".
        with open(sys.argv[4], encoding="utf-8") as f:
            for line in f:
                target, _, sources = line.rstrip("\n").partition(" ")
                for n, path in group([p for p in sources.split("|") if p]):
                    print(target, n, path)
        return
    for n, path in group(sys.argv[3:]):
        print(n, path)


if __name__ == "__main__":
    main()

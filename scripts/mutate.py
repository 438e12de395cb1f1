#!/usr/bin/env python3
"""Mutation testing of the product code: does the native suite notice a one-token change?

Draws single-token mutants of the product's .cc and .h files (fpu/, platform/ but its
windows/, console/, errors/, dialogue/; no test, fuzz target, benchmark or *_testing file),
each file in proportion to its size, of five kinds: constants +-1, comparison flips,
negated if conditions, deleted statements and swapped operators. Comments, literals,
preprocessor lines and code the host's preprocessor leaves out are never mutated. Each
worker applies a mutant in its own copy of the working tree, rebuilds its own build tree
incrementally (a build that fails: "did not compile"), runs the suite with ctest in a
session of its own, killed whole at the end so that nothing a mutant leaves running
outlives it (past the time limit: killed, by a timeout), and puts the file back. Not part
of the test command.

  scripts/mutate.py [--seed S] [--count N] [--jobs J] [--results FILE]
  scripts/mutate.py --only survivors|ID[,ID...] [--sanitize]
  scripts/mutate.py --report | --list

The same seed draws the same mutants of the same sources, and a run skips those its
results file (JSON lines, one per mutant run) has already: an interrupted run resumes.
--only runs mutants again, or any of --list, found by their lines even where the code
around them moved ("no longer in the code" where those lines are gone); --sanitize runs
them on an ASan and UBSan tree, for faults only the sanitizers see. A mutant's state is
its latest line; the report gives the first results' figures, today's, and each survivor
with file:line and its original and mutated lines.
"""

import argparse
import hashlib
import json
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PRODUCT_DIRS = ("fpu/", "platform/posix/", "console/", "errors/", "dialogue/")
NOT_PRODUCT = re.compile(r"(_test|_fuzz|_benchmark)\.cc$|_testing\.(h|cc)$")

TREES = {
    "release": ["-DCMAKE_BUILD_TYPE=Release"],
    "sanitize": ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DSPHERE_SANITIZE=ON"],
}


def product_files(root):
    """The product's .cc and .h files, by path relative to root, sorted."""
    found = []
    for path in tracked_files(root):
        if not path.endswith((".cc", ".h")) or NOT_PRODUCT.search(path):
            continue
        if path.startswith(PRODUCT_DIRS) or re.fullmatch(r"platform/[^/]+", path):
            found.append(path)
    return sorted(found)


def tracked_files(root):
    """The working tree's files that git tracks or would track, as they are on disk."""
    listing = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True).stdout.decode()
    return [p for p in listing.split("\0") if p and os.path.isfile(os.path.join(root, p))]


# --- Tokens ------------------------------------------------------------------------------

PUNCTUATORS = sorted("""<=> >>= <<= ->* ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* ##
    { } [ ] ( ) ; : ? . , + - * / % ^ & | ~ ! = < > #""".split(), key=len, reverse=True)
NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|['0-9a-zA-Z_.])*")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
STRING_PREFIX = re.compile(r"(?:u8|u|U|L)?R?$")


class Token:
    __slots__ = ("text", "start", "end", "line", "spaced_before", "spaced_after", "context")

    def __init__(self, text, start, end, line, spaced_before):
        self.text, self.start, self.end, self.line = text, start, end, line
        self.spaced_before, self.spaced_after, self.context = spaced_before, False, None

    @property
    def is_name(self):
        return IDENTIFIER.fullmatch(self.text) is not None

    @property
    def is_number(self):
        return self.text[0].isdigit()


def host_macros():
    """The host compiler's predefined macros, to tell which #if branches the build compiles."""
    compiler = os.environ.get("CXX", "c++")
    out = subprocess.run([compiler, "-dM", "-E", "-x", "c++", "-std=c++20", os.devnull],
                         check=True, capture_output=True, text=True).stdout
    macros = {}
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[0] == "#define" and "(" not in parts[1]:
            macros[parts[1]] = parts[2] if len(parts) == 3 else ""
    return macros


def condition_holds(expression, macros):
    """An #if expression made of defined(), !, &&, || and integers; None when it is more."""
    text = re.sub(r"\bdefined\s*\(\s*(\w+)\s*\)|\bdefined\s+(\w+)",
                  lambda m: "1" if (m.group(1) or m.group(2)) in macros else "0", expression)
    text = re.sub(r"//.*|/\*.*?\*/", "", text)
    text = re.sub(r"\b[A-Za-z_]\w*\b", lambda m: macros.get(m.group(0), "0") or "0", text)
    text = re.sub(r"\b(\d+)[uUlL]*\b", r"\1", text)
    if not re.fullmatch(r"[\d\s()!&|<>=]*", text):
        return None
    text = text.replace("&&", " and ").replace("||", " or ")
    text = re.sub(r"!(?!=)", " not ", text)
    try:
        return bool(eval(text, {"__builtins__": {}}))  # digits and logic only, checked above
    except SyntaxError:
        return None


def tokenize(text, macros):
    """The tokens the build compiles, outside comments, literals and preprocessor lines."""
    tokens, active = [], []  # active: per open #if, (branch taken yet, this branch compiled)
    i, line, n, at_line_start, spaced = 0, 1, len(text), True, True

    def compiled():
        return all(branch for _, branch in active)

    while i < n:
        c = text[i]
        if c == "\n":
            line, i, at_line_start, spaced = line + 1, i + 1, True, True
            continue
        if c in " \t\r\f\v":
            i, spaced = i + 1, True
            continue
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            spaced = True
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i, spaced = end, True
            continue
        if c == "#" and at_line_start:
            end = i
            while True:  # a directive goes on past each backslash-newline
                end = text.find("\n", end)
                if end < 0 or text[end - 1] != "\\":
                    break
                end += 1
            end = n if end < 0 else end
            directive = re.match(r"#\s*(\w*)\s*(.*)", text[i:end].replace("\\\n", " "), re.S)
            word, rest = directive.group(1), directive.group(2)
            if word in ("if", "ifdef", "ifndef"):
                name = (rest.split() or [""])[0]
                holds = (name in macros) if word == "ifdef" else \
                    (name not in macros) if word == "ifndef" else condition_holds(rest, macros)
                holds = True if holds is None else holds
                active.append((holds, holds))
            elif word == "elif" and active:
                taken, _ = active[-1]
                holds = condition_holds(rest, macros)
                holds = (not taken) and (True if holds is None else holds)
                active[-1] = (taken or holds, holds)
            elif word == "else" and active:
                taken, _ = active[-1]
                active[-1] = (True, not taken)
            elif word == "endif" and active:
                active.pop()
            line += text.count("\n", i, end)
            i, spaced = end, True
            continue
        at_line_start = False
        start = i
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            i = NUMBER.match(text, i).end()
        elif c.isalpha() or c == "_":
            i = IDENTIFIER.match(text, i).end()
            if i < n and text[i] in "\"'" and STRING_PREFIX.match(text[start:i]):
                i = skip_literal(text, start, i)
        elif c in "\"'":
            i = skip_literal(text, start, i)
        else:
            i += next(len(p) for p in PUNCTUATORS + [c] if text.startswith(p, i))
        if compiled():
            token = Token(text[start:i], start, i, line, spaced)
            if tokens and tokens[-1].end == start:
                tokens[-1].spaced_after = False
            tokens.append(token)
            token.spaced_after = i >= n or text[i] in " \t\r\n"
        line += text.count("\n", start, i)
        spaced = False
    return tokens


def skip_literal(text, start, quote_at):
    """The end of the string or character literal whose quote is at quote_at."""
    quote = text[quote_at]
    if quote == '"' and text[start:quote_at].endswith("R"):
        delimiter = text[quote_at + 1:text.index("(", quote_at)]
        return text.index(")" + delimiter + '"', quote_at) + len(delimiter) + 2
    i = quote_at + 1
    while text[i] != quote:
        i += 2 if text[i] == "\\" else 1
    return i + 1


def mark_contexts(tokens):
    """Marks each token with what its innermost brace holds: "code" inside a function body,
    "other" in a namespace, a class or an initializer."""
    stack = ["other"]
    for k, token in enumerate(tokens):
        token.context = stack[-1]
        if token.text == "{":
            before = tokens[k - 1].text if k else ""
            if stack[-1] == "code":
                block = before in (")", ";", "{", "}", "else", "do", "try", ":")
            else:
                block = before in (")", "const", "noexcept", "override", "final", "mutable")
            stack.append("code" if block else "other")
        elif token.text == "}" and len(stack) > 1:
            stack.pop()
            token.context = stack[-1]


# --- Mutants -----------------------------------------------------------------------------

COMPARISON_FLIPS = {"<": ["<=", ">="], "<=": ["<", ">"], ">": [">=", "<="], ">=": [">", "<"],
                    "==": ["!="], "!=": ["=="]}
SWAPS = {}
for one, other in (("+", "-"), ("*", "/"), ("&&", "||"), ("&", "|"), ("<<", ">>")):
    SWAPS.update({one: other, other: one, one + "=": other + "=", other + "=": one + "="})
DECLARATION_WORDS = {"const", "constexpr", "static", "auto", "bool", "char", "int", "unsigned", "signed", "long",
                     "short", "float", "double", "void", "struct", "class", "enum", "extern", "thread_local",
                     "volatile", "inline", "typename", "template", "using", "typedef", "static_assert", "friend",
                     "namespace"}
NOT_TYPES = {"return", "throw", "delete", "new", "goto", "case", "else", "do", "sizeof", "break", "continue"}
INTEGER = re.compile(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9][0-9']*)([uUlLzZ]*)")


class Mutant:
    """One change: edits (start, end, new text) of one file's text, in order."""

    def __init__(self, path, kind, edits):
        self.path, self.kind, self.edits = path, kind, edits


def integer_variants(token):
    match = INTEGER.fullmatch(token.text)
    if not match:
        return []
    digits, suffix = match.group(1).replace("'", ""), match.group(2)
    if digits[:2] in ("0x", "0X"):
        value, form = int(digits, 16), lambda v: digits[:2] + format(v, "X" if digits[2:].isupper() else "x")
    elif digits[:2] in ("0b", "0B"):
        value, form = int(digits[2:], 2), lambda v: digits[:2] + format(v, "b")
    elif len(digits) > 1 and digits[0] == "0":
        value, form = int(digits, 8), lambda v: "0" + format(v, "o")
    else:
        value, form = int(digits), str
    return [form(v) + suffix if v >= 0 else "-" + form(-v) + suffix for v in (value + 1, value - 1)
            if v >= 0 or form is str]


def matching(tokens, k):
    """The index of the bracket that closes tokens[k]."""
    opening, closing, depth = tokens[k].text, {"(": ")", "[": "]", "{": "}"}[tokens[k].text], 0
    for j in range(k, len(tokens)):
        depth += (tokens[j].text == opening) - (tokens[j].text == closing)
        if depth == 0:
            return j
    return None


def looks_like_declaration(tokens):
    """Whether tokens begin a declaration: a type, perhaps qualified and templated, and then a
    name, as in "Uint128 sum = ..." or "const int* p = ...", not "x.y = ...", "f(x)" or
    "a & b" (a declarator's * and & stick to the type)."""
    if not tokens or tokens[0].text in NOT_TYPES:
        return False
    if tokens[0].text in DECLARATION_WORDS:
        return True
    k = 0
    while k < len(tokens) and tokens[k].is_name:
        k += 1
        if k < len(tokens) and tokens[k].text == "<" and not tokens[k].spaced_before:  # template arguments
            depth = 0
            while k < len(tokens):
                depth += (tokens[k].text == "<") - (tokens[k].text == ">") - 2 * (tokens[k].text == ">>")
                k += 1
                if depth <= 0:
                    break
        if k < len(tokens) and tokens[k].text == "::":
            k += 1
            continue
        break
    if k == 0:
        return False
    while k < len(tokens) and (tokens[k].text == "const" or
                               tokens[k].text in ("*", "&", "&&") and not tokens[k].spaced_before):
        k += 1
    return k < len(tokens) and tokens[k].is_name


def file_mutants(path, text, macros):
    tokens = tokenize(text, macros)
    mark_contexts(tokens)
    mutants = []
    static_assert_ends = 0
    for k, token in enumerate(tokens):
        before = tokens[k - 1].text if k else ""
        if token.text == "static_assert" and k + 1 < len(tokens) and tokens[k + 1].text == "(":
            static_assert_ends = tokens[matching(tokens, k + 1)].end  # a check, not behaviour
        if token.start < static_assert_ends or before == "operator":
            continue
        if token.is_number:
            for variant in integer_variants(token):
                mutants.append(Mutant(path, "constant", [(token.start, token.end, variant)]))
        binary = token.spaced_before and token.spaced_after
        if token.text in COMPARISON_FLIPS and binary:
            for flip in COMPARISON_FLIPS[token.text]:
                mutants.append(Mutant(path, "comparison", [(token.start, token.end, flip)]))
        if token.text in SWAPS and binary:
            mutants.append(Mutant(path, "operator", [(token.start, token.end, SWAPS[token.text])]))
        if token.text == "if":
            mutants.extend(negated_condition(path, tokens, k))
    mutants.extend(deleted_statements(path, text, tokens))
    return mutants


def negated_condition(path, tokens, k):
    opening = k + 1
    if opening < len(tokens) and tokens[opening].text == "constexpr":
        opening += 1
    if opening >= len(tokens) or tokens[opening].text != "(":
        return []
    closing = matching(tokens, opening)
    inner = tokens[opening + 1:closing]
    depth = 0
    for j, token in enumerate(inner):  # after an init-statement, the condition is what follows it
        depth += (token.text in "([{") - (token.text in ")]}")
        if token.text == ";" and depth == 0:
            inner = inner[j + 1:]
            break
    if not inner or looks_like_declaration(inner):
        return []
    return [Mutant(path, "negated condition", [(inner[0].start, inner[0].start, "!("),
                                                (inner[-1].end, inner[-1].end, ")")])]


def deleted_statements(path, text, tokens):
    """Each line that holds one simple statement, whole, in a function body: removed, or
    made ";" where it is the body of an if, else or loop, or follows a label."""
    mutants = []
    by_line = {}
    for k, token in enumerate(tokens):
        by_line.setdefault(token.line, []).append(k)
    for line, indices in by_line.items():
        first, last = indices[0], indices[-1]
        line_tokens = tokens[first:last + 1]
        if tokens[last].text != ";" or any(t.line != line or t.context != "code" for t in line_tokens):
            continue
        if any(t.text in ("{", "}") for t in line_tokens):
            continue
        depth, ends = 0, 0
        for t in line_tokens:
            depth += (t.text in "([") - (t.text in ")]")
            ends += t.text == ";" and depth == 0
        if depth != 0 or ends != 1:
            continue
        head = line_tokens[0].text
        if head in ("case", "default", "return") and not (head == "return" and len(line_tokens) == 2):
            continue
        if looks_like_declaration(line_tokens):
            continue
        before = tokens[first - 1].text if first else ""
        if before not in (";", "{", "}", ")", "else", "do", ":"):
            continue  # a line that goes on an expression of the line before
        if before in (")", "else", "do", ":"):
            mutants.append(Mutant(path, "deleted statement", [(tokens[first].start, tokens[last].end, ";")]))
        else:
            line_start = text.rfind("\n", 0, tokens[first].start) + 1
            line_end = text.find("\n", tokens[last].end)
            mutants.append(Mutant(path, "deleted statement", [(line_start, len(text) if line_end < 0 else line_end, "")]))
    return mutants


def describe(mutant, text):
    """The mutant as its file's lines: where they start, as they are and as the mutant makes
    them, and the line on either side, which tell apart places that hold the same lines."""
    start = text.rfind("\n", 0, mutant.edits[0][0]) + 1
    end = text.find("\n", mutant.edits[-1][1])
    end = len(text) if end < 0 else end
    mutated, cut = text[start:end], 0
    for edit_start, edit_end, new in mutant.edits:
        mutated = mutated[:edit_start - start + cut] + new + mutated[edit_end - start + cut:]
        cut += len(new) - (edit_end - edit_start)
    line = text.count("\n", 0, start) + 1
    original = text[start:end]
    occurrence = text.count(original, 0, start) if original else 0
    identity = json.dumps([mutant.path, original, mutated, occurrence])
    return {"id": hashlib.sha1(identity.encode()).hexdigest()[:10], "file": mutant.path, "line": line,
            "kind": mutant.kind, "original": original, "mutated": mutated,
            "before": text[:start - 1].rsplit("\n", 1)[-1] if start > 0 else "",
            "after": text[end + 1:].split("\n", 1)[0] if end < len(text) else ""}


def every_mutant(root):
    """Each product file's mutants, and its size, by path."""
    macros = host_macros()
    pools, weights = {}, {}
    for path in product_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        mutants = [describe(m, text) for m in file_mutants(path, text, macros)]
        if mutants:
            pools[path], weights[path] = mutants, len(text)
    return pools, weights


def sample(root, seed, count):
    """count mutants drawn with seed: a file in proportion to its size, then one of its own
    mutants not drawn yet."""
    pools, weights = every_mutant(root)
    rng = random.Random(seed)
    chosen = []
    while len(chosen) < count and pools:
        paths = sorted(pools)
        path = rng.choices(paths, weights=[weights[p] for p in paths])[0]
        pool = pools[path]
        chosen.append(pool.pop(rng.randrange(len(pool))))
        if not pool:
            del pools[path]
    return chosen


def code_of(line):
    """A line without its trailing comment, which a mutant's lines are found by."""
    return line if '"' in line else re.sub(r"\s*//.*", "", line).rstrip()


def apply(root, record):
    """The file's text with the mutant in place, or None where the file no longer holds its
    lines: found by their code, where more than one place holds that code by the lines on
    either side too, then nearest where they were."""
    with open(os.path.join(root, record["file"]), encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    code = [code_of(line) for line in lines] + [""]
    block = [code_of(line) for line in record["original"].split("\n")]
    places = [i for i in range(len(lines) - len(block) + 1) if code[i:i + len(block)] == block]
    if len(places) > 1 and "before" in record:
        places = [i for i in places if (code[i - 1] if i > 0 else "") == code_of(record["before"]) and
                  code[i + len(block)] == code_of(record["after"])]
    if not places:
        return None
    at = min(places, key=lambda i: abs(i + 1 - record["line"]))
    return "\n".join(lines[:at] + record["mutated"].split("\n") + lines[at + len(block):])


# --- Workers -----------------------------------------------------------------------------

class Stop(Exception):
    pass


def run_group(command, log, limit):
    """Runs command in a session of its own, killed whole when it ends or after limit
    seconds; its exit code, or None when the limit ended it."""
    with open(log, "wb") as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            code = process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            code = None
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
    return code


class Worker:
    def __init__(self, number, args):
        self.args = args
        self.home = os.path.join(args.workdir, f"w{number}")
        self.source = os.path.join(self.home, "src")
        self.build = os.path.join(self.home, "build-" + args.tree)

    def sync(self):
        """Makes the worker's source copy the working tree's files. A file already equal keeps
        its time, so that the build after it is incremental; one copied gets the time of the
        copy, newer than any object built from a mutant of it."""
        wanted = set(tracked_files(ROOT))
        for path in wanted:
            source, copy = os.path.join(ROOT, path), os.path.join(self.source, path)
            with open(source, "rb") as f:
                content = f.read()
            if os.path.isfile(copy):
                with open(copy, "rb") as f:
                    if f.read() == content:
                        continue
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copyfile(source, copy)
            shutil.copymode(source, copy)
        for folder, _, names in os.walk(self.source):
            for name in names:
                path = os.path.relpath(os.path.join(folder, name), self.source)
                if path not in wanted:
                    os.remove(os.path.join(folder, name))

    def prepare(self):
        self.sync()
        log = os.path.join(self.home, "setup.log")
        configure = ["cmake", "-S", self.source, "-B", self.build, "-G", "Ninja", "-DSPHERE_WERROR=OFF",
                     *TREES[self.args.tree]]
        if run_group(configure, log, 600) != 0 or self.compile() is not True:
            raise Stop(f"{self.home}: the unchanged tree does not configure or build (see {log} and build.log)")
        if self.test() != "survived":
            raise Stop(f"{self.home}: the unchanged tree fails its tests: {', '.join(self.failed()) or 'see test.log'}")

    def compile(self):
        """True when the tree built, False when it did not, None when the build timed out."""
        code = run_group(["cmake", "--build", self.build, "-j", str(self.args.cores)],
                         os.path.join(self.home, "build.log"), self.args.build_timeout)
        return None if code is None else code == 0

    def test(self):
        limit = self.args.timeout
        leave_out = ["-E", self.args.exclude] if self.args.exclude else []
        code = run_group(["ctest", "--test-dir", self.build, "-j", str(self.args.cores), "--timeout", str(limit),
                          "--stop-on-failure", *leave_out], os.path.join(self.home, "test.log"), limit)
        return "timeout" if code is None else "survived" if code == 0 else "killed"

    def failed(self):
        try:
            with open(os.path.join(self.build, "Testing", "Temporary", "LastTestsFailed.log")) as f:
                return [line.strip().split(":", 1)[-1] for line in f if line.strip()][:5]
        except FileNotFoundError:
            return []

    def run(self, record):
        """Applies, builds and tests one mutant, then puts the file back; the result record."""
        path = os.path.join(self.source, record["file"])
        mutated = apply(self.source, record)
        result = dict(record, tree=self.args.tree, failed=[])
        began = time.monotonic()
        if mutated is None:
            result["status"] = "gone"
        else:
            with open(path, "rb") as f:
                original = f.read()
            try:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(mutated)
                built = self.compile()
                if built is not True:
                    result["status"] = "did not compile"
                else:
                    result["status"] = self.test()
                    if result["status"] == "killed":
                        result["failed"] = self.failed()
            finally:
                with open(path, "wb") as f:
                    f.write(original)
        result["seconds"] = round(time.monotonic() - began, 1)
        return result


def run_mutants(args, records):
    todo = queue.Queue()
    for record in records:
        todo.put(record)
    done, lock, problems = [0], threading.Lock(), []

    def work(number):
        worker = Worker(number, args)
        try:
            worker.prepare()
            while not problems:
                try:
                    record = todo.get_nowait()
                except queue.Empty:
                    return
                result = worker.run(record)
                with lock:
                    with open(args.results, "a", encoding="utf-8") as f:
                        f.write(json.dumps(result) + "\n")
                    done[0] += 1
                    print(f"[{done[0]}/{len(records)}] {result['status']:15} {result['file']}:{result['line']} "
                          f"{result['kind']} ({result['seconds']} s)", flush=True)
        except Stop as stop:
            problems.append(str(stop))

    threads = [threading.Thread(target=work, args=(n,)) for n in range(min(args.jobs, len(records)))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if problems:
        sys.exit("mutate.py: " + problems[0])


# --- Results -----------------------------------------------------------------------------

def read_results(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def figures(states):
    counts = {}
    for state in states:
        counts[state["status"]] = counts.get(state["status"], 0) + 1
    killed = counts.get("killed", 0) + counts.get("timeout", 0)
    text = (f"{len(states)} mutants: {counts.get('did not compile', 0)} did not compile, {killed} killed "
            f"({counts.get('timeout', 0)} by a timeout), {counts.get('survived', 0)} survived")
    return text + (f", {counts['gone']} no longer in the code" if counts.get("gone") else "")


def report(results):
    first, latest = {}, {}
    for result in results:
        first.setdefault(result["id"], result)
        latest[result["id"]] = result
    print(f"first results: {figures(first.values())}")
    print(f"now:           {figures(latest.values())}")
    survivors = sorted((r for r in latest.values() if r["status"] == "survived"), key=lambda r: (r["file"], r["line"]))
    for result in survivors:
        print(f"\n{result['id']} {result['file']}:{result['line']}: {result['kind']} (survived on {result['tree']})")
        for sign, lines in (("-", result["original"]), ("+", result["mutated"])):
            for line in lines.split("\n"):
                print(f"  {sign} {line}" if line else f"  {sign} (removed)" if sign == "+" else f"  {sign}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1, help="the draw's seed (default 1)")
    parser.add_argument("--count", type=int, default=100, help="how many mutants to draw (default 100)")
    parser.add_argument("--jobs", type=int, default=4, help="parallel workers, each its own tree (default 4)")
    parser.add_argument("--cores", type=int, default=2, help="each worker's build and ctest -j (default 2)")
    parser.add_argument("--results", default=os.path.join(ROOT, "build", "mutate", "results.jsonl"),
                        help="the JSON-lines results file (default build/mutate/results.jsonl)")
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "mutate"),
                        help="where the workers' copies and build trees go (default build/mutate)")
    parser.add_argument("--only", help="'survivors' or a comma-separated list of mutant ids, from the results "
                                       "or from --list: run those, whatever their results")
    parser.add_argument("--sanitize", dest="tree", action="store_const", const="sanitize", default="release",
                        help="run on an ASan and UBSan tree (RelWithDebInfo) instead of the Release one")
    parser.add_argument("--exclude", help="a ctest -E pattern: tests that cannot run in a worker's copy")
    parser.add_argument("--timeout", type=int, default=120, help="seconds the suite may take per mutant (default 120)")
    parser.add_argument("--build-timeout", type=int, default=900, help="seconds a build may take (default 900)")
    parser.add_argument("--list", action="store_true", help="print the mutants that would run, and stop")
    parser.add_argument("--report", action="store_true", help="print the report of the results file, and stop")
    args = parser.parse_args()
    args.workdir, args.results = os.path.abspath(args.workdir), os.path.abspath(args.results)
    os.makedirs(os.path.dirname(args.results), exist_ok=True)

    results = read_results(args.results)
    if args.report:
        report(results)
        return
    if args.only:
        latest = {}
        for result in results:
            latest[result["id"]] = result
        wanted = [r["id"] for r in latest.values() if r["status"] == "survived"] if args.only == "survivors" \
            else args.only.split(",")
        if any(i not in latest for i in wanted):  # a mutant of today's sources, as --list --count shows it
            latest.update({m["id"]: m for pool in every_mutant(ROOT)[0].values() for m in pool if m["id"] in wanted})
        unknown = [i for i in wanted if i not in latest]
        if unknown:
            sys.exit(f"mutate.py: neither in {args.results} nor among the mutants of the sources: {', '.join(unknown)}")
        kept = ("id", "file", "line", "kind", "original", "mutated", "before", "after")
        records = [{k: v for k, v in latest[i].items() if k in kept} for i in wanted]
    else:
        seen = {r["id"] for r in results}
        records = [dict(r, seed=args.seed) for r in sample(ROOT, args.seed, args.count) if r["id"] not in seen]
    if args.list:
        for r in records:
            print(f"{r['id']} {r['file']}:{r['line']}: {r['kind']}\n  - {r['original'].strip()}\n"
                  f"  + {r['mutated'].strip() or '(removed)'}")
        return
    if records:
        run_mutants(args, records)
    report(read_results(args.results))


if __name__ == "__main__":
    main()

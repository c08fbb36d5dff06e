"""Every Windows command the docs give, read as cmd.exe and then the program
itself would read it, and held to what that program needs.

The docs are README.md, packaging/LEEME.txt (UTF-8, as it ships) and
docs/*.md. A command is a line of a code block (Markdown), or a line indented
by four blanks (LEEME.txt), whose first word names one of the programs below;
the text just above it (its paragraph, or the lines of prose above it in
LEEME.txt) is what tells the reader where to type it.

Each line is read twice over. First as cmd.exe reads a line: a double quote
turns quoting on and off, and outside quotes a caret takes the next character
as it is while & | < > would end or redirect the command. Then as the program
reads the line cmd hands it: the C runtime's rules (which CommandLineToArgvW
shares) for reg, schtasks, icacls, msiexec, robocopy, net, wevtutil,
gpupdate and copiar-registro.exe, where backslashes count only before a
double quote; cmd's own splitting for its built-in md, mkdir, rd, rmdir and
copy; and historial.exe's own, where a quoted argument runs to the next
quote. msiexec reads its own line too, but alike for the plain forms the
docs use.

Then, by program: a Run value's path stored in quotes, and on the machine
itself; a task's command quoted inside when its path may hold a blank,
SYSTEM's tasks made as SYSTEM, and startlog's own task never run by hand;
folder grants that reach files and subfolders, SIDs only where they are well
known, Modify and Full control for administrators and SYSTEM alone, and a
computer account's rights on its folder no more than the copy needs;
installers run silently; no copy that replaces a log; the built-in
Administrator turned on only with a password of its own and off again. Every
command that needs an administrator is introduced as elevated, and none that
must run as the user is. PowerShell forms are not documented: cmd's quoting
means something else there. A scheduled task given whole in XML is held to
the schema's order of a trigger's elements, and to what its section says: at
start-up and at an interval, caught up when missed, on battery, as SYSTEM,
starting a program in a folder only administrators can write.

The prose is read too, for the wordings that were wrong: Group Policy
installing at any next start, and the domain's own administrators as the
group that administers workstations.
"""
import pathlib
import re
import unittest
import xml.etree.ElementTree as ET

import facts

ROOT = pathlib.Path(__file__).resolve().parents[2]
LEEME = ROOT / "packaging" / "LEEME.txt"

PROGRAMS = {"reg", "schtasks", "icacls", "msiexec", "robocopy", "net", "md", "mkdir", "rd", "rmdir", "copy",
            "historial", "wevtutil", "gpupdate", "copiar-registro"}
POWERSHELL = {"powershell", "pwsh"}
CMDLET = re.compile(r"^[A-Z][a-z]+-[A-Z][A-Za-z]+$")

# What tells the reader a command needs an administrator, in either language.
ELEVATED = re.compile(r"\(elevated\)|\bas administrator\b|\bcomo administrador\b", re.IGNORECASE)
PER_MACHINE = re.compile(r"per-machine|whole machine|todo el equipo", re.IGNORECASE)
PER_USER = re.compile(r"per-user|for yourself|as yourself|para usted", re.IGNORECASE)
RUN_KEY = re.compile(r"^(HKCU|HKEY_CURRENT_USER|HKLM|HKEY_LOCAL_MACHINE)\\Software\\Microsoft\\Windows\\"
                     r"CurrentVersion\\Run$", re.IGNORECASE)
GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$", re.IGNORECASE)
# Well known: the same SID on every Windows, in every language.
WELL_KNOWN_SIDS = {"S-1-1-0", "S-1-3-0", "S-1-3-4", "S-1-5-11", "S-1-5-18", "S-1-5-19", "S-1-5-20",
                   "S-1-5-32-544", "S-1-5-32-545"}
# Administrators and SYSTEM, the only ones given Modify or Full control.
ADMINISTRATORS = {"*S-1-5-32-544", "*S-1-5-18"}
OWNER_RIGHTS = "*S-1-3-4"
# Names that Windows translates, which a command that must work in any
# language names by SID instead.
TRANSLATED_NAMES = {"administrators", "administradores", "users", "usuarios", "everyone", "todos",
                    "authenticated users", "usuarios autentificados"}
ACE = re.compile(r"^(?P<who>[^:]+):(?P<flags>(\((OI|CI|IO|NP|I)\))*)"
                 r"(?P<right>F|M|RX|R|W|D|N|\((?P<specific>[A-Z]+(,[A-Z]+)*)\))$")
# icacls' documented rights, each as the specific rights it stands for. A
# simple right inside a list stands for the same; D is delete in either form.
EVERY_RIGHT = frozenset({"DE", "RC", "WDAC", "WO", "S", "AS", "RD", "WD", "AD", "REA", "WEA", "X", "DC", "RA",
                         "WA"})
READ_RIGHTS = frozenset({"RD", "RA", "REA", "RC", "S"})
WRITE_RIGHTS = frozenset({"WD", "AD", "WA", "WEA", "RC", "S"})
EXECUTE_RIGHTS = frozenset({"X", "RA", "RC", "S"})
RIGHTS = {"F": EVERY_RIGHT, "M": READ_RIGHTS | WRITE_RIGHTS | {"X", "DE"}, "RX": READ_RIGHTS | {"X"},
          "R": READ_RIGHTS, "W": WRITE_RIGHTS, "D": frozenset({"DE"}), "N": frozenset(),
          "GA": EVERY_RIGHT, "MA": EVERY_RIGHT, "GR": READ_RIGHTS, "GW": WRITE_RIGHTS, "GE": EXECUTE_RIGHTS,
          **{right: frozenset({right}) for right in EVERY_RIGHT}}
# What a computer account may not hold on its folder on the share: on the
# folder itself, making folders (AD), deleting and changing permissions or
# owner; on the files in it, deleting and changing permissions or owner.
NOT_ON_THE_FOLDER = frozenset({"AD", "DE", "DC", "WDAC", "WO", "AS"})
NOT_ON_ITS_FILES = frozenset({"DE", "DC", "WDAC", "WO", "AS"})
LOG_NAME = facts.LOG_NAME.lower()
BUILT_IN_ADMINISTRATOR = {"administrator", "administrador"}
DOMAIN_ADMINS = re.compile(r"Domain Admins|Admins\.? del dominio", re.IGNORECASE)
PROGRAM_FILES = re.compile(r"%ProgramFiles(\(x86\))?%|Program Files", re.IGNORECASE)
TASK_NS = "{http://schemas.microsoft.com/windows/2004/02/mit/task}"
# The elements every trigger starts with, in the order Task Scheduler's
# schema wants them; each kind's own follow.
TRIGGER_BASE = ["Enabled", "StartBoundary", "EndBoundary", "Repetition", "ExecutionTimeLimit"]


class Unreadable(Exception):
    """A line that cmd or the program cannot read as the docs mean it."""


class Command:
    """One command line where a doc gives it."""

    def __init__(self, where, line, intro, block, section=""):
        self.where = where      # "file:line"
        self.line = line        # as typed
        self.intro = intro      # the text that introduces it
        self.block = block      # every line of its code block (or group), as typed
        self.section = section  # its whole section, from the heading above to the next

    def __repr__(self):
        return f"{self.where}: {self.line}"


class TaskXml:
    """A task definition given whole in a doc."""

    def __init__(self, where, text, intro):
        self.where, self.text, self.intro = where, text, intro


def first_word(line):
    """The program a line starts, as the table of checks names it, by its
    file name when the line names it by a path (in quotes, if it has a
    blank); historial only by its file name, as a word it begins plain text
    too."""
    if line.startswith('"'):
        word = line[1:].split('"', 1)[0]
    else:
        word = line.split(None, 1)[0] if line.split() else ""
    word = word.rsplit("\\", 1)[-1].lower()
    if word == "historial":
        return ""
    return word[:-4] if word.endswith(".exe") else word


def is_command(line):
    word = first_word(line)
    return word in PROGRAMS or word in POWERSHELL or bool(CMDLET.match(line.split(None, 1)[0] if line.split() else ""))


def section_around(lines, at):
    """The text from the heading above line `at` to the next heading."""
    first = at
    while first > 0 and not lines[first - 1].startswith("#"):
        first -= 1
    last = at + 1
    while last < len(lines) and not lines[last].startswith("#"):
        last += 1
    return "\n".join(lines[first:last])


# Reading a doc: its commands, its task definitions, and commands left in
# running text where no intro can be checked.

def markdown_commands(name, text):
    commands, tasks, loose, prose = [], [], [], []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        fence = re.match(r"^(\s*)```(\w*)", lines[i])
        if not fence:
            prose.append((i, lines[i]))
            i += 1
            continue
        indent, kind, start = len(fence.group(1)), fence.group(2).lower(), i
        body = []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i])
            i += 1
        i += 1
        intro, section = paragraph_above(lines, start), section_around(lines, start)
        if kind == "xml" and any("<Task" in line for line in body):
            # What a task does is said over several paragraphs: all of its section.
            tasks.append(TaskXml(f"{name}:{start + 1}", "\n".join(body), section_above(lines, start)))
        elif kind in ("", "cmd", "bat", "batch"):
            for n, line in enumerate(body):
                if is_command(line.strip()):
                    commands.append(Command(f"{name}:{start + 2 + n}", line.strip(), intro, body, section))
    # Code in running text, which may run over a line end.
    running = "\n".join(line for _, line in prose)
    for span in re.finditer(r"`([^`]+)`", running):
        words = " ".join(span.group(1).split())
        if is_command(words) and len(words.split()) > 1:
            loose.append(f"{name}:{prose[running.count(chr(10), 0, span.start())][0] + 1}: {words}")
    return commands, tasks, loose


def paragraph_above(lines, at):
    """The paragraph that ends just above line `at`, blank lines between skipped."""
    i = at - 1
    while i >= 0 and not lines[i].strip():
        i -= 1
    above = []
    while i >= 0 and lines[i].strip() and not lines[i].lstrip().startswith(("#", "```")):
        above.insert(0, lines[i].strip())
        # A list item is a paragraph of its own.
        if re.match(r"^\s*([-*]|\d+\.)\s", lines[i]):
            break
        i -= 1
    return " ".join(above)


def section_above(lines, at):
    """The text from the heading above line `at` down to it."""
    i = at - 1
    while i >= 0 and not lines[i].startswith("#"):
        i -= 1
    return " ".join(line.strip() for line in lines[i + 1:at])


def leeme_commands(name, text):
    """LEEME.txt: headings at the margin, prose indented by two, commands by
    four; a run of commands shares the prose above it."""
    lines = text.split("\r\n")

    def command_at(k):
        return 0 <= k < len(lines) and lines[k].startswith("    ") and is_command(lines[k].strip())

    commands = []
    for i, line in enumerate(lines):
        if not command_at(i):
            continue
        first = last = i
        while command_at(first - 1):
            first -= 1
        while command_at(last + 1):
            last += 1
        j, above = first - 1, []
        while j >= 0 and lines[j].startswith("  ") and not command_at(j):
            above.insert(0, lines[j].strip())
            j -= 1
        group = [text.strip() for text in lines[first:last + 1]]
        start, end = j + 1, last + 1
        while start > 0 and lines[start - 1].startswith(" "):
            start -= 1
        while end < len(lines) and lines[end].startswith(" "):
            end += 1
        commands.append(Command(f"{name}:{i + 1}", line.strip(), " ".join(above), group,
                                "\n".join(lines[start:end])))
    return commands


def doc_texts():
    """Each doc's name and text, decoded as it is stored."""
    texts = [("README.md", (ROOT / "README.md").read_text(encoding="utf-8"))]
    texts.append(("packaging/LEEME.txt", LEEME.read_bytes().decode("utf-8-sig")))
    for path in sorted((ROOT / "docs").glob("*.md")):
        texts.append((f"docs/{path.name}", path.read_text(encoding="utf-8")))
    return texts


def read_docs(texts):
    commands, tasks, loose = [], [], []
    for name, text in texts:
        if name.endswith(".txt"):
            commands += leeme_commands(name, text)
        else:
            found, found_tasks, found_loose = markdown_commands(name, text)
            commands += found
            tasks += found_tasks
            loose += found_loose
    return commands, tasks, loose


# How cmd.exe reads a line, then how the program reads what cmd hands it.

def as_cmd_reads(line):
    """The line cmd.exe hands the program: carets outside quotes taken away,
    operators outside quotes refused."""
    out, quoted, i = [], False, 0
    if line.rstrip().endswith("^"):
        raise Unreadable("a caret at the end carries the command on to the next line")
    while i < len(line):
        c = line[i]
        if c == '"':
            quoted = not quoted
        elif not quoted and c == "^":
            i += 1
            c = line[i]
        elif not quoted and c in "&|<>":
            raise Unreadable(f"cmd reads {c} outside quotes as an operator, not as part of the command")
        out.append(c)
        i += 1
    return "".join(out)


def runtime_arguments(line):
    """The arguments after the program's name, by the C runtime's rules
    (those of CommandLineToArgvW too). A "" inside quotes, which the
    runtimes read differently, is refused."""
    i, n = 0, len(line)
    # The program's name: to the next blank, or to the closing quote.
    if line.startswith('"'):
        i = line.find('"', 1) + 1
        if not i:
            raise Unreadable("the program's name is left in an open quote")
    else:
        while i < n and line[i] not in " \t":
            i += 1
    arguments, escaped_quote = [], False
    while True:
        while i < n and line[i] in " \t":
            i += 1
        if i >= n:
            return arguments
        argument, quoted = [], False
        while i < n and (quoted or line[i] not in " \t"):
            c = line[i]
            if c == "\\":
                j = i
                while j < n and line[j] == "\\":
                    j += 1
                if j < n and line[j] == '"':
                    argument.append("\\" * ((j - i) // 2))
                    if (j - i) % 2:
                        argument.append('"')
                        escaped_quote = True
                        j += 1
                else:
                    argument.append("\\" * (j - i))
                i = j
            elif c == '"':
                if quoted and i + 1 < n and line[i + 1] == '"':
                    raise Unreadable('"" inside quotes, which the C runtimes read differently')
                quoted = not quoted
                i += 1
            else:
                argument.append(c)
                i += 1
        if quoted:
            raise Unreadable("a quote is left open" + (": a backslash before a quote makes it part of the argument, "
                                                       "not its end" if escaped_quote else ""))
        arguments.append("".join(argument))


def builtin_arguments(line):
    """cmd's own built-ins (md, copy): words at blanks outside quotes, the
    quotes dropped; a backslash is only a backslash."""
    words, word, quoted, any_char = [], [], False, False
    for c in line.split(None, 1)[1] if len(line.split(None, 1)) > 1 else "":
        if c == '"':
            quoted, any_char = not quoted, True
        elif c in " \t" and not quoted:
            if any_char:
                words.append("".join(word))
            word, any_char = [], False
        else:
            word.append(c)
            any_char = True
    if quoted:
        raise Unreadable("a quote is left open")
    if any_char:
        words.append("".join(word))
    return words


def historial_arguments(line):
    """historial.exe's own reading: a quoted argument runs to the next quote,
    any other to the next blank."""
    rest = line.split(None, 1)[1] if len(line.split(None, 1)) > 1 else ""
    arguments, i = [], 0
    while i < len(rest):
        if rest[i] in " \t":
            i += 1
        elif rest[i] == '"':
            end = rest.find('"', i + 1)
            if end < 0:
                raise Unreadable("a quote is left open")
            if end + 1 < len(rest) and rest[end + 1] not in " \t":
                raise Unreadable("text right after a closing quote, which historial.exe reads as another argument")
            arguments.append(rest[i + 1:end])
            i = end + 1
        else:
            end = i
            while end < len(rest) and rest[end] not in " \t":
                end += 1
            arguments.append(rest[i:end])
            i = end
    return arguments


def options(arguments, with_value):
    """The /options among `arguments`, lowercased, each with its value when it
    takes one; and the other arguments, in order."""
    found, others, i = {}, [], 0
    while i < len(arguments):
        argument = arguments[i]
        if argument.startswith("/"):
            name = argument.lower()
            if name in with_value:
                if i + 1 >= len(arguments):
                    raise Unreadable(f"{argument} without its value")
                found[name] = arguments[i + 1]
                i += 2
                continue
            found[name] = None
        else:
            others.append(argument)
        i += 1
    return found, others


# Each program's rules. Each returns its problems, and whether the command
# needs an administrator (True), must not run as one (False) or either (None).

def check_reg(arguments, command):
    if not arguments:
        return ["reg without an operation"], None
    operation, rest = arguments[0].lower(), arguments[1:]
    if operation not in ("add", "delete", "query") or not rest:
        return [f"reg {arguments[0]}: not an operation the docs should give"], None
    key = rest[0]
    problems = []
    with_value = {"/v", "/t", "/d", "/s", "/se"} if operation == "add" else {"/v"}
    if operation == "query":
        with_value = {"/v", "/f"}
    found, others = options(rest[1:], with_value)
    if others:
        problems.append(f"reg {operation}: stray words {others}")
    machine = key.upper().startswith(("HKLM", "HKEY_LOCAL_MACHINE"))
    if operation == "query":
        return problems, None
    if RUN_KEY.match(key):
        if not found.get("/v"):
            problems.append(f"reg {operation} of a Run key without /v names no value"
                            + (": it would delete every value there" if operation == "delete" else ""))
        if "/f" not in found:
            problems.append(f"reg {operation} without /f stops to ask")
        if operation == "add":
            if found.get("/t", "REG_SZ").upper() != "REG_SZ":
                problems.append(f"a Run value is a REG_SZ, not {found['/t']}")
            value = found.get("/d")
            if value is None:
                problems.append("reg add of a Run value without /d")
            elif len(value) < 2 or value[0] != '"' or value[-1] != '"' or '"' in value[1:-1]:
                problems.append(f"the Run value is stored as {value}: its path must be in quotes, and only there")
            elif not value[1:-1].lower().endswith(".exe"):
                problems.append(f"the Run value {value} names no program")
            elif value[1:].startswith("\\\\"):
                problems.append(f"the Run value {value} starts a program on a share, which whoever can write "
                                "there replaces for everyone, and which another machine can answer for")
    return problems, machine


SCHTASKS_VALUES = {"/tn", "/tr", "/sc", "/mo", "/d", "/m", "/i", "/st", "/ri", "/et", "/du", "/sd", "/ed", "/ru",
                   "/rp", "/xml", "/rl", "/delay", "/fo", "/s", "/u", "/p"}


def check_schtasks(arguments, command):
    if not arguments:
        return ["schtasks without an operation"], None
    operation = arguments[0].lower()
    found, others = options(arguments[1:], SCHTASKS_VALUES)
    problems = [f"schtasks {operation}: stray words {others}"] if others else []
    if operation not in ("/create", "/delete", "/run", "/query", "/change", "/end"):
        return [f"schtasks {arguments[0]}: not an operation"], None
    if operation != "/query" and not found.get("/tn"):
        problems.append(f"schtasks {operation} without /tn")
    if operation in ("/create", "/delete") and "/f" not in found:
        problems.append(f"schtasks {operation} without /f stops to ask")
    if operation == "/run" and (found.get("/tn") or "").strip("\\").lower() == "startlog":
        problems.append("schtasks /run of the task startlog writes a line at a moment that is no start")
    if "/rp" in found and found["/rp"] != "*":
        problems.append("a password on the command line: /rp * has schtasks ask for it")
    if operation == "/create":
        if ("/tr" in found) == ("/xml" in found):
            problems.append("schtasks /create takes either /tr or /xml")
        if "/tr" in found:
            problems += command_quoted_inside(found["/tr"], "/tr")
        if re.search(r"\bSYSTEM\b", command.intro) and (found.get("/ru") or "").upper() != "SYSTEM":
            problems.append("the text says the task runs as SYSTEM, but it lacks /ru SYSTEM")
    return problems, (None if operation == "/query" else True)


def command_quoted_inside(value, what):
    """A task's command: a path that has, or may have, a blank, in quotes of its own."""
    match = re.match(r'^"([^"]+)"(\s.*)?$', value)
    if not match and (" " in value or "%" in value or "<" in value):
        return [f"{what} {value}: a path with (or that may have) a blank needs quotes inside the value"]
    path = match.group(1) if match else value
    if not path.lower().endswith((".exe", ".cmd", ".bat")):
        return [f"{what} {value}: its program is not a path to a program"]
    return []


def check_icacls(arguments, command):
    if not arguments:
        return ["icacls without a path"], True
    path, rest, problems = arguments[0], arguments[1:], []
    is_file = re.search(r"\.[A-Za-z0-9]{1,4}$", path.rstrip("\\")) is not None
    i = 0
    while i < len(rest):
        option = rest[i].lower()
        i += 1
        if option in ("/grant", "/grant:r", "/deny"):
            aces = []
            while i < len(rest) and not rest[i].startswith("/"):
                aces.append(rest[i])
                i += 1
            if not aces:
                problems.append(f"{option} grants nothing")
            for ace in aces:
                problems += check_ace(ace, is_file, path)
        elif option in ("/remove", "/remove:g", "/remove:d"):
            names = []
            while i < len(rest) and not rest[i].startswith("/"):
                names.append(rest[i])
                i += 1
            if not names:
                problems.append(f"{option} names nobody")
        elif option in ("/inheritance:r", "/inheritance:d", "/inheritance:e", "/t", "/c", "/q", "/l", "/reset"):
            continue
        else:
            problems.append(f"icacls {rest[i - 1]}: not an option the docs should give")
    return problems, True


def ace_rights(match):
    """The specific rights an ACE's right or list of rights stands for, and
    the simple rights it names."""
    named = match.group("specific").split(",") if match.group("specific") else [match.group("right")]
    unknown = [right for right in named if right not in RIGHTS]
    if unknown:
        raise Unreadable(f"{match.group(0)}: {unknown} are not icacls rights")
    return frozenset().union(*(RIGHTS[right] for right in named)), set(named)


def check_ace(ace, is_file, path):
    match = ACE.match(ace)
    if not match:
        return [f"{ace}: not a name, inheritance and a right"]
    who, flags, problems = match.group("who"), match.group("flags"), []
    rights, named = ace_rights(match)
    if named & {"M", "F", "GA", "MA"} and who.upper() not in ADMINISTRATORS:
        problems.append(f"{ace}: Modify or Full control for {who}, who could then delete, or replace what "
                        "others rely on; only administrators and SYSTEM get those")
    if who.endswith("$") and not is_file:
        problems += computer_account_problems(ace, flags, rights)
    if who == OWNER_RIGHTS and rights & {"WDAC", "WO"}:
        problems.append(f"{ace}: gives an owner back the right to change permissions that OWNER RIGHTS takes away")
    if who.startswith("*"):
        if who[1:] not in WELL_KNOWN_SIDS:
            problems.append(f"{who}: a SID that is not well known; name the account or group by name")
    elif who.lower() in TRANSLATED_NAMES:
        problems.append(f"{who}: a name Windows translates; use its well-known SID")
    if is_file and flags:
        problems.append(f"{ace}: a file has nothing to pass {flags} on to")
    if not is_file and not match.group("specific") and not ("(OI)" in flags and "(CI)" in flags):
        problems.append(f"{ace} on the folder {path}: without (OI)(CI) it reaches neither its files nor its folders")
    return problems


def computer_account_problems(ace, flags, rights):
    """A machine's account on its folder on the share: what the copy needs and
    no more, so that it can neither make a folder (a nested log, a second
    machine) nor delete, nor change a permission or an owner."""
    problems = []
    if "(CI)" in flags:
        problems.append(f"{ace}: passed on to folders within, where the machine would then have rights; "
                        "a computer account gets no (CI)")
    if "(IO)" not in flags and rights & NOT_ON_THE_FOLDER:
        problems.append(f"{ace}: {sorted(rights & NOT_ON_THE_FOLDER)} on the folder itself, more than the copy "
                        "needs (it makes files, never folders, and deletes nothing)")
    if "(OI)" in flags and rights & NOT_ON_ITS_FILES:
        problems.append(f"{ace}: {sorted(rights & NOT_ON_ITS_FILES)} on the files, more than the copy needs "
                        "(it reads, writes and appends, and never deletes)")
    return problems


def check_msiexec(arguments, command):
    found, others = options(arguments, {"/i", "/x", "/l*v", "/l*"})
    problems = [f"msiexec: stray words {others}"] if others and not all("=" in word for word in others) else []
    if ("/i" in found) == ("/x" in found):
        return problems + ["msiexec takes /i or /x, one of them"], None
    if "/qn" not in found:
        problems.append("msiexec without /qn asks questions")
    if "/i" in found:
        package = found["/i"]
        if not package.lower().endswith(".msi"):
            problems.append(f"msiexec /i {package}: not a package")
        return problems, "per-machine" in package.lower()
    product = found["/x"]
    if product.lower().endswith(".msi"):
        return problems, "per-machine" in product.lower()
    if not (GUID.match(product) or product == "{ProductCode}"):
        problems.append(f"msiexec /x {product}: removes by the package or by product code, a GUID or "
                        "{ProductCode}")
    if PER_MACHINE.search(command.intro):
        return problems, True
    if PER_USER.search(command.intro):
        return problems, False
    return problems + ["msiexec /x: the text does not say which installer's product code"], None


def check_robocopy(arguments, command):
    found, others = options(arguments, set())
    problems = []
    if len(others) < 2:
        problems.append("robocopy takes a source folder and a destination folder")
    for word in others:
        if '"' in word:
            problems.append(f"robocopy reads {word}: a backslash before a closing quote keeps the quote")
    for retry in ("/r", "/w"):
        given = [name for name in found if name.startswith(retry + ":")]
        if not given:
            problems.append(f"robocopy without {retry.upper()}:n retries a million times, 30 seconds apart")
    if any(LOG_NAME in word.lower() for word in others):
        problems.append("robocopy puts the log in place of the server's whole: a machine's log that started "
                        "again replaces its history; copiar-registro.exe keeps it")
    after = [line.strip() for line in command.block]
    block = "\n".join(after[after.index(command.line):]).lower()
    if not re.search(r"if errorlevel 8\b", block) or "exit /b 0" not in block:
        problems.append("robocopy's 1 to 7 mean success: the script must turn them into 0")
    return problems, None


def check_net(arguments, command):
    if not arguments:
        return ["net without an operation"], None
    operation, rest, problems = arguments[0].lower(), arguments[1:], []
    if operation == "use":
        positional = [word for word in rest if not word.startswith("/")]
        if positional[1:] and positional[1:] != ["*"]:
            problems.append("a password on the command line: * has net ask for it")
        for word in rest:
            if word.lower().startswith("/user:"):
                problems += built_in_administrator_problems(word.split(":", 1)[1].rsplit("\\", 1)[-1], command)
        return problems, False
    if operation == "share":
        if not rest or "=" not in rest[0]:
            return ["net share without name=folder"], True
        for word in rest[1:]:
            grant = re.match(r"^/grant:(?P<who>[^,]+),(?P<right>\w+)$", word, re.IGNORECASE)
            if not grant:
                problems.append(f"net share {word}: not /grant:who,right")
            elif grant.group("right").upper() not in ("READ", "CHANGE", "FULL"):
                problems.append(f"net share {word}: the right is READ, CHANGE or FULL")
        return problems, True
    if operation in ("user", "localgroup"):
        names = [w for w in rest if not w.startswith("/")]
        if operation == "user" and len(names) > 1 and "*" not in rest:
            problems.append("a password on the command line: * has net ask for it")
        if operation == "user" and names and "/active:yes" in [w.lower() for w in rest]:
            problems += built_in_administrator_problems(names[0], command)
        return problems, True
    return [f"net {arguments[0]}: not an operation the docs should give"], None


def built_in_administrator_problems(name, command):
    """The built-in Administrator, turned on or signed in with, only where its
    section gives it a password of this machine's own and turns it off again."""
    if name.lower() not in BUILT_IN_ADMINISTRATOR:
        return []
    problems, name = [], re.escape(name)
    if not re.search(rf"^\s*net user {name} \*\s*$", command.section, re.IGNORECASE | re.MULTILINE):
        problems.append("the built-in Administrator used without a password of its own for this machine "
                        "(net user ... *)")
    if not re.search(rf"^\s*net user {name} /active:no\s*$", command.section, re.IGNORECASE | re.MULTILINE):
        problems.append("the built-in Administrator turned on and never turned off again (/active:no)")
    return problems


def check_md(arguments, command):
    if len(arguments) != 1:
        return [f"md makes a folder of each word: {arguments}; quote a path with blanks"], None
    return [], (True if PROGRAM_FILES.search(arguments[0]) else None)


def check_copy(arguments, command):
    paths = [word for word in arguments if not word.startswith("/")]
    if len(paths) != 2:
        return [f"copy takes a source and a destination, not {paths}; quote a path with blanks"], None
    if LOG_NAME in paths[1].lower() or (LOG_NAME in paths[0].lower() and paths[1].startswith("\\\\")):
        return [f"copy over {paths[1]} replaces a log, and with it any longer history it held"], None
    return [], (True if PROGRAM_FILES.search(paths[1]) else None)


def check_rd(arguments, command):
    paths = [word for word in arguments if not word.startswith("/")]
    if len(paths) != 1:
        return [f"rd removes each word as a folder: {paths}; quote a path with blanks"], None
    return [], (True if PROGRAM_FILES.search(paths[0]) else None)


def check_wevtutil(arguments, command):
    """Only queries of a log, whose XPath's brackets, parentheses and quotes
    close, as text."""
    if len(arguments) < 2 or arguments[0].lower() not in ("qe", "query-events"):
        return ["wevtutil: the docs give queries of a log alone (qe LOG)"], None
    problems, given = [], {}
    for word in arguments[2:]:
        match = re.match(r"^/(\w+):(.*)$", word)
        if not match:
            problems.append(f"wevtutil {word}: not /name:value")
            continue
        given[match.group(1).lower()] = match.group(2)
    query = given.get("q", "")
    depth = 0
    for c in query:
        depth += {"[": 1, "(": 1, "]": -1, ")": -1}.get(c, 0)
        if depth < 0:
            break
    if not query or depth != 0 or query.count("'") % 2:
        problems.append(f"wevtutil: the query {query!r} does not close its brackets and quotes")
    if not re.fullmatch(r"\d+", given.get("c", "")):
        problems.append("wevtutil without /c:N shows every event since the log began")
    if given.get("f", "").lower() != "text":
        problems.append("wevtutil without /f:text prints XML")
    return problems, (True if arguments[1].lower() == "security" else None)


def check_gpupdate(arguments, command):
    known = re.compile(r"^/(force|boot|logoff|sync|target:(computer|user)|wait:\d+)$", re.IGNORECASE)
    return [f"gpupdate {word}: not an option of it" for word in arguments if not known.match(word)], True


def check_copiar_registro(arguments, command):
    """copiar-registro.exe takes the share's folder, one argument, and adds
    the machine's name itself."""
    if len(arguments) != 1:
        return [f"copiar-registro.exe takes one folder, not {arguments}; quote a path with blanks"], None
    folder = arguments[0]
    if folder.lower().endswith(".txt") or "%computername%" in folder.lower():
        return [f"copiar-registro.exe {folder}: the share's folder, to which it adds the machine's name"], None
    if not re.match(r"^(\\\\[^\\]+\\[^\\]+|[A-Za-z]:\\)", folder):
        return [f"copiar-registro.exe {folder}: not a share's folder nor a drive's"], None
    return [], None


def check_historial(arguments, command):
    return [f"historial.exe {word}: not a path (a blank outside quotes splits one)" for word in arguments
            if "\\" not in word and "/" not in word and word != "."], None


CHECKS = {"reg": (runtime_arguments, check_reg), "schtasks": (runtime_arguments, check_schtasks),
          "icacls": (runtime_arguments, check_icacls), "msiexec": (runtime_arguments, check_msiexec),
          "robocopy": (runtime_arguments, check_robocopy), "net": (runtime_arguments, check_net),
          "md": (builtin_arguments, check_md), "mkdir": (builtin_arguments, check_md),
          "copy": (builtin_arguments, check_copy), "historial": (historial_arguments, check_historial),
          "rd": (builtin_arguments, check_rd), "rmdir": (builtin_arguments, check_rd),
          "wevtutil": (runtime_arguments, check_wevtutil), "gpupdate": (runtime_arguments, check_gpupdate),
          "copiar-registro": (runtime_arguments, check_copiar_registro)}


# What a reader puts in place of each placeholder, blanks and accents
# included, so that a line is read as it will be typed.
PLACEHOLDERS = {
    "<version>": "1.4.0", "<versión>": "1.4.0",
    "<folder>": r"C:\Users\Ana María\Mis programas\startlog",
    "<carpeta>": r"C:\Users\Ana María\Mis programas\startlog",
    "<key>": r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData"
             r"\S-1-5-21-1-2-3-1001\Products\0F4B2C2E7B9A4F8E9D3C2A1B0C9D8E7F\InstallProperties",
}


def as_typed(line):
    for placeholder, text in PLACEHOLDERS.items():
        line = line.replace(placeholder, text)
    left = re.search(r"<[^<>\s]+>", line)
    if left:
        raise Unreadable(f"{left.group(0)}: a placeholder with no example to read it with")
    return line


def problems_of(command):
    """What is wrong with one command, as cmd and its program would read it."""
    program = first_word(command.line)
    if program in POWERSHELL or program not in CHECKS:
        return ["a PowerShell form: the docs give cmd's alone, whose quoting PowerShell reads otherwise"]
    try:
        handed = as_cmd_reads(as_typed(command.line))
        split, check = CHECKS[program]
        problems, needs_administrator = check(split(handed), command)
    except Unreadable as why:
        return [str(why)]
    if DOMAIN_ADMINS.search(handed):
        problems.append("the domain's own administrators: workstations are administered by a group of their own")
    if '\\"' in command.line and not (re.search(r"\bcmd\b", command.intro) and "PowerShell" in command.intro):
        problems.append("its \\\" quoting is cmd's: the text must say it is for cmd, not PowerShell")
    marked = bool(ELEVATED.search(command.intro))
    if needs_administrator is True and not marked:
        problems.append("needs an administrator, and the text does not say elevated")
    if needs_administrator is False and marked:
        problems.append("must run as the user, not elevated, and the text says elevated")
    return problems


def task_problems(task):
    """A task definition: what schtasks /xml needs, and what the text says it does."""
    problems = []
    if not task.text.isascii():
        problems.append("not ASCII: saved in another encoding than the one the text names, it is refused")
    declaration = re.match(r"<\?xml[^>]*\?>", task.text)
    if declaration and "encoding" in declaration.group(0):
        problems.append("an encoding in the declaration, which must match how the file is saved")
    try:
        root = ET.fromstring(task.text)
    except ET.ParseError as error:
        return problems + [f"not XML: {error}"]
    if root.tag != TASK_NS + "Task":
        return problems + ["not a task"]
    for trigger in root.findall(f"{TASK_NS}Triggers/*"):
        names = [child.tag.replace(TASK_NS, "") for child in trigger]
        base = [name for name in names if name in TRIGGER_BASE]
        if base != sorted(base, key=TRIGGER_BASE.index) or names[:len(base)] != base:
            problems.append(f"{trigger.tag.replace(TASK_NS, '')}: its elements out of the schema's order: {names}")
    kinds = [trigger.tag.replace(TASK_NS, "") for trigger in root.findall(f"{TASK_NS}Triggers/*")]
    if "BootTrigger" not in kinds:
        problems.append("no start-up trigger")
    if not root.findall(f"{TASK_NS}Triggers/*/{TASK_NS}Repetition/{TASK_NS}Interval"):
        problems.append("no interval: it copies only at start-up")

    def setting(name):
        return (root.findtext(f"{TASK_NS}Settings/{TASK_NS}{name}") or "").strip()

    if setting("StartWhenAvailable") != "true":
        problems.append("StartWhenAvailable is not true: a run missed while the machine was off is skipped")
    if setting("DisallowStartIfOnBatteries") != "false" or setting("StopIfGoingOnBatteries") != "false":
        problems.append("does not run on battery")
    if re.search(r"\bSYSTEM\b", task.intro) and \
            root.findtext(f"{TASK_NS}Principals/{TASK_NS}Principal/{TASK_NS}UserId") != "S-1-5-18":
        problems.append("the text says the task runs as SYSTEM, and it does not (S-1-5-18)")
    for action in root.iter(f"{TASK_NS}Exec"):
        command = (action.findtext(f"{TASK_NS}Command") or "").strip()
        problems += command_quoted_inside(command, "Command")
        if not re.match(r'^"?%(ProgramFiles|ProgramFiles\(x86\)|SystemRoot)%\\', command, re.IGNORECASE):
            problems.append(f"Command {command}: a task that runs as SYSTEM starts a program only from a folder "
                            "that only administrators can write")
        if "copiar-registro.exe" in command.lower():
            arguments = (action.findtext(f"{TASK_NS}Arguments") or "").strip()
            problems += check_copiar_registro(runtime_arguments("program " + arguments), None)[0]
    return problems


def prose_problems(name, text):
    """The wordings that were wrong, in a doc's paragraphs outside its code."""
    problems = []
    paragraphs, paragraph, fenced = [], [], False
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.strip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or not line.strip() or (name.endswith(".txt") and line.startswith("    ")):
            if paragraph:
                paragraphs.append(" ".join(paragraph))
            paragraph = []
            continue
        paragraph.append(line.strip())
    paragraphs.append(" ".join(paragraph))
    for paragraph in paragraphs:
        if re.search(r"Group Policy|directiva de grupo", paragraph, re.IGNORECASE) and re.search(
                r"\bnext (start|boot|restart)|(próximo|siguiente) (arranque|inicio)", paragraph, re.IGNORECASE):
            problems.append(f"{name}: Group Policy installs at a full start's start-up processing, not at any "
                            f"next start: {paragraph[:80]}")
        for sentence in re.split(r"(?<=[.:;])\s+", DOMAIN_ADMINS.sub("Domain Admins", paragraph)):
            if DOMAIN_ADMINS.search(sentence) and not re.search(r"\b(not|never|no|nunca)\b", sentence,
                                                                re.IGNORECASE):
                problems.append(f"{name}: the domain's own administrators, named as the ones to use: {sentence}")
        for kept in re.finditer(re.escape(facts.KEPT_LOG_PREFIX) + r"[^`\"]*", paragraph):
            if kept.group(0) != facts.KEPT_LOG_PREFIX + "YYYY-MM-DD HH.MM.SS" + facts.KEPT_LOG_SUFFIX:
                problems.append(f"{name}: {kept.group(0)}: not the name a kept log is given")
    return problems


# What the docs must hold, so that a doc that lost its commands, or a reader
# that found none, fails: per doc, a program and its first word, at least so
# many times.
EXPECTED = [
    ("packaging/LEEME.txt", "reg add", 2), ("packaging/LEEME.txt", "reg delete", 2),
    ("packaging/LEEME.txt", "msiexec /i", 2), ("packaging/LEEME.txt", "msiexec /x", 2),
    ("docs/install.md", "reg add", 1), ("docs/install.md", "reg delete", 1), ("docs/install.md", "reg query", 3),
    ("docs/install.md", "msiexec /i", 2), ("docs/install.md", "msiexec /x", 2),
    ("packaging/LEEME.txt", "schtasks /query", 2),
    ("docs/install.md", "schtasks /query", 1), ("docs/install.md", "wevtutil", 1),
    ("docs/install.md", "gpupdate", 1),
    ("docs/many-machines.md", "msiexec /i", 1), ("docs/many-machines.md", "icacls", 5),
    ("docs/many-machines.md", "net share", 1), ("docs/many-machines.md", "net use", 2),
    ("docs/many-machines.md", "net user", 3), ("docs/many-machines.md", "schtasks /create", 2),
    ("docs/many-machines.md", "historial.exe", 3), ("docs/many-machines.md", "md", 3),
    ("docs/many-machines.md", '"%ProgramFiles(x86)%\\startlog\\copiar-registro.exe', 1),
]


class DocsCommandsTest(unittest.TestCase):
    """The commands of the docs as they are."""

    @classmethod
    def setUpClass(cls):
        cls.commands, cls.tasks, cls.loose = read_docs(doc_texts())

    def test_every_command_reads_as_meant(self):
        for command in self.commands:
            with self.subTest(command.where):
                self.assertEqual(problems_of(command), [], command.line)

    def test_the_docs_hold_their_commands(self):
        for doc, start, least in EXPECTED:
            with self.subTest(doc=doc, command=start):
                found = [c for c in self.commands if c.where.startswith(doc + ":") and
                         re.match(re.escape(start) + r"\b", c.line, re.IGNORECASE)]
                self.assertGreaterEqual(len(found), least, [c.line for c in self.commands if c.where.startswith(doc)])

    def test_the_task_definition_is_what_schtasks_takes(self):
        self.assertTrue(self.tasks, "many-machines.md gives its task as XML")
        for task in self.tasks:
            with self.subTest(task.where):
                self.assertEqual(task_problems(task), [])

    def test_the_prose_keeps_no_wrong_wording(self):
        for name, text in doc_texts():
            with self.subTest(name):
                self.assertEqual(prose_problems(name, text), [])

    def test_no_command_is_left_in_running_text(self):
        self.assertEqual(self.loose, [], "a command in running text has no introduction to check: give it a block")

    def test_leeme_is_read_as_it_ships(self):
        data = LEEME.read_bytes()
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
        self.assertIn("Qué hace", data.decode("utf-8-sig"))


class SplittingTest(unittest.TestCase):
    """The two readings on their own, against what Windows is documented to do."""

    # A line after the program's name as cmd hands it on, and the C runtime's
    # arguments; None where the line is refused.
    RUNTIME = [
        ('"abc" d e', ["abc", "d", "e"]),
        (r'a\\b d"e f"g h', [r"a\\b", "de fg", "h"]),
        (r'a\\\"b c d', [r'a\"b', "c", "d"]),
        (r'a\\\\"b c" d e', [r"a\\b c", "d", "e"]),
        (r'"\"C:\Ana María\startlog.exe\""', [r'"C:\Ana María\startlog.exe"']),
        (r'"\"\\servidor\registros\PC01\startlog.exe\""', [r'"\\servidor\registros\PC01\startlog.exe"']),
        (r'"C:\Program Files\startlog\" next', None),
        (r'"C:\Program Files\startlog\\" next', ["C:\\Program Files\\startlog\\", "next"]),
        ('a"b"" c d', None),
        ('"open', None),
    ]
    # A line as typed and what cmd hands the program; None where cmd would
    # end or redirect the command.
    CMD = [
        ("reg add x /d a ^& b", "reg add x /d a & b"),
        ('reg add x /d "a ^& b"', 'reg add x /d "a ^& b"'),
        (r'reg add x /d "\"C:\Tom ^& Jerry\a.exe\""', r'reg add x /d "\"C:\Tom & Jerry\a.exe\""'),
        (r'reg add x /d "\"C:\Tom & Jerry\a.exe\""', None),
        ("robocopy a b > log.txt", None),
        ("reg add x ^", None),
    ]

    def test_the_c_runtime_reading(self):
        for line, expected in self.RUNTIME:
            with self.subTest(line):
                if expected is None:
                    self.assertRaises(Unreadable, runtime_arguments, "program " + line)
                else:
                    self.assertEqual(runtime_arguments("program " + line), expected)

    def test_cmds_reading(self):
        for line, expected in self.CMD:
            with self.subTest(line):
                if expected is None:
                    self.assertRaises(Unreadable, as_cmd_reads, line)
                else:
                    self.assertEqual(as_cmd_reads(line), expected)

    def test_builtins_and_historial(self):
        self.assertEqual(builtin_arguments('md "C:\\Program Files\\x" y'), ["C:\\Program Files\\x", "y"])
        self.assertEqual(builtin_arguments('copy nul ""'), ["nul", ""])
        self.assertEqual(historial_arguments(r'historial.exe "\\PC01\C$\Program Files (x86)\startlog" \\s\r'),
                         [r"\\PC01\C$\Program Files (x86)\startlog", r"\\s\r"])
        self.assertRaises(Unreadable, historial_arguments, 'historial.exe "a b"c')


ELEVATED_INTRO = "In a Command Prompt (cmd, not PowerShell) opened as administrator (elevated):"
USER_INTRO = "As yourself, in a Command Prompt (cmd, not PowerShell):"
RUN = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
GOOD_ADD = rf'reg add "{RUN}" /v startlog /t REG_SZ /d "\"C:\Users\Ana María\startlog\startlog.exe\"" /f'
SCRIPT_END = ["if errorlevel 8 exit /b %errorlevel%", "exit /b 0"]
FOLDER = r"icacls D:\Registros\PC01 /grant"
COPIAR = r'"%ProgramFiles(x86)%\startlog\copiar-registro.exe"'
MSI_EVENTS = "*[System[Provider[@Name='MsiInstaller'] and (EventID=11707 or EventID=11708)]]"


class BrokenCommandsTest(unittest.TestCase):
    """Lines the checker must refuse, each for the reason given, read from a
    doc as the real ones are; and the right forms beside them, which pass."""

    # Why, the intro, the block's lines (the first is the one checked), and a
    # few words of the problem expected; None for a line that must pass.
    CASES = [
        ("the old LEEME line", USER_INTRO,
         [rf'reg add {RUN} /v startlog /d "<carpeta>\startlog.exe"'], "must be in quotes"),
        ("no /f", USER_INTRO, [GOOD_ADD[:-3]], "stops to ask"),
        ("the closing quote lost", USER_INTRO, [GOOD_ADD[:-4] + " /f"], "left open"),
        ("a quote inside the path", USER_INTRO,
         [rf'reg add "{RUN}" /v startlog /d "\"C:\a\"b\startlog.exe\"" /f'], "only there"),
        ("an expandable value", USER_INTRO, [GOOD_ADD.replace("REG_SZ", "REG_EXPAND_SZ")], "REG_SZ"),
        ("& outside cmd's quotes", USER_INTRO,
         [rf'reg add "{RUN}" /v startlog /d "\"C:\Tom & Jerry\startlog.exe\"" /f'], "operator"),
        ("& escaped for cmd", USER_INTRO,
         [rf'reg add "{RUN}" /v startlog /d "\"C:\Tom ^& Jerry\startlog.exe\"" /f'], None),
        ("the per-user value set elevated", ELEVATED_INTRO, [GOOD_ADD], "not elevated"),
        ("cmd's quoting not said to be cmd's", "Type:", [GOOD_ADD], "for cmd"),
        ("the right form", USER_INTRO, [GOOD_ADD], None),
        ("every Run value deleted", USER_INTRO, [rf"reg delete {RUN} /f"], "every value"),
        ("a daily task with an unquoted script", ELEVATED_INTRO,
         [r'schtasks /create /tn copia /sc daily /st 13:00 /tr "%USERPROFILE%\copiar-registro.cmd" /f'], "quotes inside"),
        ("a task quoted outside only", ELEVATED_INTRO,
         [r'schtasks /create /tn copia /sc onstart /tr "C:\Program Files\copia\copiar.cmd" /f'], "quotes inside"),
        ("a task as SYSTEM without /ru", "As administrator (elevated), a task that runs as SYSTEM (cmd):",
         [r'schtasks /create /tn copia /sc onstart /tr "\"C:\Program Files\copia\copiar.cmd\"" /f'], "/ru SYSTEM"),
        ("a task as SYSTEM, not elevated", "A task that runs as SYSTEM, in cmd (not PowerShell):",
         [r'schtasks /create /tn copia /sc onstart /ru SYSTEM /tr "\"C:\Program Files\copia\copiar.cmd\"" /f'],
         "does not say elevated"),
        ("a password on the line", ELEVATED_INTRO,
         [r'schtasks /create /tn copia /xml "C:\t.xml" /ru registro /rp Secreto1 /f'], "password"),
        ("a folder grant that reaches nothing below", ELEVATED_INTRO,
         [r'icacls D:\registros\PC01 /grant "ana:M"'], "(OI)(CI)"),
        ("a domain's own SID", ELEVATED_INTRO,
         [r"icacls D:\Registros /grant *S-1-5-21-1004336348-1177238915-682003330-512:(OI)(CI)F"], "not well known"),
        ("a translated name", ELEVATED_INTRO, [r"icacls D:\Registros /grant Administradores:(OI)(CI)F"], "translates"),
        ("inheritance on a file", ELEVATED_INTRO,
         [r"icacls D:\r\PC01\startlog.exe /grant:r *S-1-5-32-545:(OI)(CI)RX"], "nothing to pass"),
        ("icacls not elevated", "In a Command Prompt (cmd):",
         [r'icacls D:\Registros\PC01 /grant "DOMINIO\PC01$:(OI)(CI)M"'], "does not say elevated"),
        ("removed by its package, with questions", "The per-machine one, elevated (elevated):",
         ["msiexec /x startlog-1.0.0-per-machine.msi"], "asks questions"),
        ("removed by its package", "The per-machine one (elevated):",
         ["msiexec /x startlog-1.0.0-per-machine.msi /qn"], None),
        ("removed by a name that is no package", "The per-machine one (elevated):",
         ["msiexec /x startlog /qn"], "product code"),
        ("the per-machine installer not elevated", "In a Command Prompt (cmd):",
         ["msiexec /i startlog-1.0.0-per-machine.msi /qn"], "does not say elevated"),
        ("the per-user installer elevated", ELEVATED_INTRO, ["msiexec /i startlog-1.0.0.msi /qn"], "not elevated"),
        ("a product code of no installer said", "Then:", ["msiexec /x {ProductCode} /qn"], "which installer"),
        ("not a GUID", "The per-machine one (elevated):", ["msiexec /x {startlog} /qn"], "product code"),
        ("a real GUID", "The per-machine one (elevated):",
         ["msiexec /x {0F4B2C2E-7B9A-4F8E-9D3C-2A1B0C9D8E7F} /qn"], None),
        ("robocopy's trailing backslash", "Save this:",
         [r'robocopy "C:\Program Files (x86)\startlog\" "\\servidor\Registros\PC01" x.txt /R:3 /W:10'] + SCRIPT_END,
         "not its end"),
        ("robocopy's million retries", "Save this:",
         [r'robocopy "C:\a" "\\servidor\Registros\PC01" x.txt'] + SCRIPT_END, "a million times"),
        ("robocopy's success taken for failure", "Save this:",
         [r'robocopy "C:\a" "\\servidor\Registros\PC01" x.txt /R:3 /W:10'], "into 0"),
        ("robocopy of the log to the share", "Save this:",
         [r'robocopy "%origen%" "\\servidor\Registros\%COMPUTERNAME%" "Registro de Arranques.txt" /R:3 /W:10 /NP']
         + SCRIPT_END, "copiar-registro.exe keeps it"),
        ("an empty log over the server's", ELEVATED_INTRO,
         [r'copy nul "D:\Registros\PC01\Registro de Arranques.txt"'], "replaces a log"),
        ("the log copied onto the share", "In a Command Prompt (cmd):",
         [r'copy "C:\Program Files (x86)\startlog\Registro de Arranques.txt" \\servidor\Registros\PC01'],
         "replaces a log"),
        ("a copy of something else", ELEVATED_INTRO, [r'copy "D:\a.xml" "D:\b.xml"'], None),
        ("Modify for a user on a machine's folder", ELEVATED_INTRO,
         [r'icacls D:\registros\PC01 /grant "ana:(OI)(CI)M"'], "Modify or Full control"),
        ("Modify for a computer account", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(OI)(CI)M"'], "Modify or Full control"),
        ("Full control for a computer account", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(OI)(CI)F"'], "Modify or Full control"),
        ("Modify in a list of rights", ELEVATED_INTRO, [FOLDER + r' "DOMINIO\PC01$:(RD,M)"'], "Modify or Full"),
        ("a computer account that makes folders", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(RD,WD,AD,X,RA,REA,RC,S)"'], "['AD'] on the folder itself"),
        ("W on the folder itself makes folders too", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(RD,W,X)"'], "['AD'] on the folder itself"),
        ("a computer account that deletes its folder", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(RD,WD,X,DE)"'], "['DE'] on the folder itself"),
        ("delete by its simple right", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(RD,WD,X,D)"'], "['DE'] on the folder itself"),
        ("a computer account that deletes what its folder holds", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(RD,WD,X,DC)"'], "['DC'] on the folder itself"),
        ("a computer account that changes permissions", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(RD,WD,X,WDAC)"'], "['WDAC'] on the folder itself"),
        ("rights passed on to folders within", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(OI)(CI)(RD,WD,RA,REA,RC,S)"'], "no (CI)"),
        ("files a computer account may delete", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(OI)(IO)(R,W,DE)"'], "['DE'] on the files"),
        ("files whose permissions it may change", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(OI)(IO)(R,W,WDAC)"'], "['WDAC'] on the files"),
        ("what the copy needs on the folder", ELEVATED_INTRO, [FOLDER + r' "DOMINIO\PC01$:(RD,WD,X,RA,REA,RC,S)"'], None),
        ("what the copy needs on the files", ELEVATED_INTRO,
         [FOLDER + r' "DOMINIO\PC01$:(OI)(IO)(RD,WD,AD,RA,WA,REA,WEA,RC,S)"'], None),
        ("the same as R and W", ELEVATED_INTRO, [FOLDER + r' "DOMINIO\PC01$:(OI)(IO)(R,W)"'], None),
        ("a right icacls does not have", ELEVATED_INTRO, [FOLDER + r' "DOMINIO\PC01$:(RD,XX)"'], "not icacls rights"),
        ("OWNER RIGHTS that change permissions", ELEVATED_INTRO,
         [r"icacls D:\Registros /grant *S-1-3-4:(OI)(CI)(RC,WDAC)"], "OWNER RIGHTS takes away"),
        ("a computer account taken off its folder", ELEVATED_INTRO,
         [r'icacls D:\Registros\PC01 /remove:g "DOMINIO\PC01$"'], None),
        ("a Run value on a share", USER_INTRO,
         [rf'reg add "{RUN}" /v startlog /t REG_SZ /d "\"\\servidor\registros\PC01\startlog.exe\"" /f'],
         "on a share"),
        ("startlog's task run by hand", ELEVATED_INTRO, ["schtasks /Run /TN startlog"], "no start"),
        ("the copy's task run by hand", ELEVATED_INTRO, ['schtasks /run /tn "startlog - copiar registro"'], None),
        ("the built-in Administrator with no password of its own", ELEVATED_INTRO,
         ["net user Administrador /active:yes", "net user Administrador /active:no"], "password of its own"),
        ("the built-in Administrator left on", ELEVATED_INTRO,
         ["net user Administrator /active:yes", "net user Administrator *"], "never turned off"),
        ("the built-in Administrator with its own password, and off again", ELEVATED_INTRO,
         ["net user Administrador /active:yes", "net user Administrador *", "net user Administrador /active:no"],
         None),
        ("Domain Admins given the share", ELEVATED_INTRO,
         [r'net share Registros=D:\Registros /grant:"DOMINIO\Domain Admins",FULL'], "a group of their own"),
        ("Admins. del dominio given the share", ELEVATED_INTRO,
         [r'net share Registros=D:\Registros /grant:"DOMINIO\Admins. del dominio",FULL'], "a group of their own"),
        ("an XPath left open", "In a Command Prompt (cmd):",
         [f'wevtutil qe Application /q:"{MSI_EVENTS[:-1]}" /c:5 /rd:true /f:text'], "does not close"),
        ("every event since the log began", "In a Command Prompt (cmd):",
         [f'wevtutil qe Application /q:"{MSI_EVENTS}" /rd:true /f:text'], "every event"),
        ("events as XML", "In a Command Prompt (cmd):", [f'wevtutil qe Application /q:"{MSI_EVENTS}" /c:5'], "XML"),
        ("the installer's events", "In a Command Prompt (cmd):",
         [f'wevtutil qe Application /q:"{MSI_EVENTS}" /c:5 /rd:true /f:text'], None),
        ("gpupdate not elevated", "In a Command Prompt (cmd):", ["gpupdate /force"], "does not say elevated"),
        ("gpupdate misspelt", ELEVATED_INTRO, ["gpupdate /forse"], "not an option"),
        ("copiar-registro.exe given the machine's folder", "In a Command Prompt (cmd):",
         [COPIAR + r" \\servidor\Registros\%COMPUTERNAME%"], "adds the machine's name"),
        ("copiar-registro.exe given the log", "In a Command Prompt (cmd):",
         [COPIAR + r' "\\servidor\Registros\PC01\Registro de Arranques.txt"'], "adds the machine's name"),
        ("a folder with a blank, unquoted", "In a Command Prompt (cmd):",
         [COPIAR + r" \\servidor\Mis Registros"], "one folder"),
        ("copiar-registro.exe onto the share", "In a Command Prompt (cmd):", [COPIAR + r" \\servidor\Registros"],
         None),
        ("rd of a path with blanks", ELEVATED_INTRO, [r"rd /s /q C:\Program Files\startlog-copia"], "quote"),
        ("signed in as the built-in Administrator, left on", "In a Command Prompt (cmd):",
         [r"net use \\PC01\C$ /user:PC01\Administrador *"], "never turned off"),
        ("a password for net use", "In a Command Prompt (cmd):",
         [r"net use \\PC01\C$ /user:PC01\Administrador Secreto123"], "password"),
        ("net use elevated", ELEVATED_INTRO, [r"net use \\PC01\C$ /user:PC01\Administrador *"], "not elevated"),
        ("a share right that is none", ELEVATED_INTRO,
         [r'net share R=D:\R /grant:"DOMINIO\Visores",MODIFY'], "READ, CHANGE or FULL"),
        ("md of a path with blanks", ELEVATED_INTRO, [r"md C:\Program Files\copia"], "quote"),
        ("copy to a path with blanks", ELEVATED_INTRO, [r"copy nul D:\R\PC01\Registro de Arranques.txt"], "quote"),
        ("md in Program Files not elevated", "In a Command Prompt (cmd):",
         [r'md "%ProgramFiles%\copia"'], "does not say elevated"),
        ("historial.exe given a path unquoted", "In a Command Prompt (cmd):",
         [r"historial.exe \\PC01\C$\Program Files (x86)\startlog"], "not a path"),
        ("PowerShell", "In PowerShell:", ["Get-Package startlog"], "PowerShell"),
        ("PowerShell started from cmd", "In cmd:", ['powershell -Command "Get-Package startlog"'], "PowerShell"),
    ]

    def test_each_broken_line_is_refused_and_each_right_one_passes(self):
        for why, intro, block, expected in self.CASES:
            with self.subTest(why):
                doc = f"{intro}\n\n```\n" + "\n".join(block) + "\n```\n"
                commands, _, _ = markdown_commands("case.md", doc)
                self.assertEqual(commands[0].line, block[0])
                problems = problems_of(commands[0])
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertTrue(any(expected in problem for problem in problems), problems)

    # A paragraph of a doc, and a few words of the problem expected; None for
    # one that must pass.
    PROSE = [
        ("Group Policy at any start", "Group Policy, assigned to computers. Each machine installs it at its next "
                                      "start.", "not at any\nnext start".replace("\n", " ")),
        ("in Spanish", "Por directiva de grupo, cada equipo lo instala en su próximo arranque.", "next start"),
        ("Group Policy at a full start", "Group Policy installs software only in its start-up processing, in a "
                                         "full start: restart, twice if need be.", None),
        ("Domain Admins as the ones who read", "- In a domain, an account that is an administrator of each "
                                               "machine (Domain Admins are, unless a policy says otherwise).",
         "named as the ones to use"),
        ("in Spanish", "Los Admins. del dominio leen los registros.", "named as the ones to use"),
        ("Domain Admins named to be left out", "Do not use the domain's own administrators (Domain Admins, "
                                               "Admins. del dominio) for this: they would sign in everywhere.",
         None),
        ("a kept log misnamed", "It keeps `Registro de Arranques hasta 2024-05-03.txt` beside it.", "not the name"),
        ("a kept log as it is named", "It keeps `Registro de Arranques hasta YYYY-MM-DD HH.MM.SS.txt`.", None),
    ]

    def test_wrong_wordings_are_refused(self):
        for why, paragraph, expected in self.PROSE:
            with self.subTest(why):
                problems = prose_problems("case.md", f"# A heading\n\n{paragraph}\n\n```\nmd x\n```\n")
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertTrue(any(expected in problem for problem in problems), problems)

    def test_a_command_in_running_text_is_found(self):
        _, _, loose = markdown_commands("case.md", f"Type `reg add {RUN} /v startlog /d x` and sign in.\n")
        self.assertEqual(len(loose), 1)

    def test_leeme_lines_are_read_with_their_prose(self):
        text = "\r\n".join(["Desinstalar", "  Sin preguntas, como administrador, el de todo el equipo:",
                            "    msiexec /x {ProductCode} /qn", "  Para usted, en cmd:",
                            "    msiexec /x {ProductCode} /qn", ""])
        first, second = leeme_commands("LEEME.txt", text)
        self.assertEqual(problems_of(first), [])
        self.assertEqual(problems_of(second), [])
        self.assertNotIn("administrador", second.intro)

    def test_broken_task_definitions_are_refused(self):
        base = read_docs(doc_texts())[1][0]
        cases = [
            ("no catching up", "<StartWhenAvailable>true<", "<StartWhenAvailable>false<", "StartWhenAvailable"),
            ("not on battery", "<DisallowStartIfOnBatteries>false<", "<DisallowStartIfOnBatteries>true<", "battery"),
            ("not as SYSTEM", "<UserId>S-1-5-18<", "<UserId>S-1-5-19<", "SYSTEM"),
            ("the command unquoted", '<Command>"%ProgramFiles(x86)%\\startlog\\copiar-registro.exe"<',
             "<Command>%ProgramFiles(x86)%\\startlog\\copiar-registro.exe<", "quotes inside"),
            ("a program users can change", '<Command>"%ProgramFiles(x86)%\\startlog\\copiar-registro.exe"<',
             '<Command>"%USERPROFILE%\\copiar-registro.exe"<', "only administrators can write"),
            ("the machine's folder as the argument", "<Arguments>\\\\servidor\\Registros<",
             "<Arguments>\\\\servidor\\Registros\\%COMPUTERNAME%<", "machine's name"),
            ("an encoding named", '<?xml version="1.0"?>', '<?xml version="1.0" encoding="UTF-8"?>', "encoding"),
            ("out of order", "<StartBoundary>2025-01-01T00:00:00</StartBoundary>\n      <Repetition>",
             "<Repetition>", "order"),
        ]
        self.assertEqual(task_problems(base), [])
        for why, old, new, expected in cases:
            with self.subTest(why):
                self.assertIn(old, base.text)
                text = base.text.replace(old, new)
                if why == "out of order":
                    text = text.replace("</Repetition>", "</Repetition>\n      <StartBoundary>2025-01-01T00:00:00"
                                                         "</StartBoundary>")
                problems = task_problems(TaskXml(base.where, text, base.intro))
                self.assertTrue(any(expected in problem for problem in problems), problems)


if __name__ == "__main__":
    unittest.main(verbosity=2)

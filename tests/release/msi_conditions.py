"""Windows Installer's conditions, evaluated as Windows documents them, for
the tests that ask what a package does in a given state (at a repair, on an
older Windows): NOT, AND, OR, XOR, EQV and IMP, from the tightest to the
loosest, each grouping from the left; parentheses; the comparisons =, <>, <,
>, <= and >=, which bind tighter than any of them; quoted strings, integers
and property names (case-sensitive; the keywords are not). A property not
set is the empty string; alone, a property is true when it is set, an integer
when it is not 0, a quoted string when it is not empty. Two integers compare
as numbers, and so does a property whose value is an integer beside an
integer or beside another such property; other values beside an integer are
unequal to it and neither less nor greater; the rest compare as strings,
case and all.
Any other syntax (a ~ comparison, a substring operator, a component's or a
feature's state, an environment variable) is refused with ValueError, so that
a condition this reader does not know is never taken for true or false."""
import re

TOKEN = re.compile(r'\s*(?:(?P<string>"[^"]*")|(?P<integer>-?\d+)(?![\w.])|(?P<name>[A-Za-z_][\w.]*)'
                   r'|(?P<compare><>|<=|>=|=|<|>)|(?P<paren>[()]))')
# The logical operators, from the loosest to the tightest.
LOGICAL = ("IMP", "EQV", "XOR", "OR", "AND")
KEYWORDS = set(LOGICAL) | {"NOT"}
LOGIC = {"AND": lambda a, b: a and b, "OR": lambda a, b: a or b, "XOR": lambda a, b: a != b,
         "EQV": lambda a, b: a == b, "IMP": lambda a, b: not a or b}
ORDER = {"=": lambda c: c == 0, "<>": lambda c: c != 0, "<": lambda c: c < 0, ">": lambda c: c > 0,
         "<=": lambda c: c <= 0, ">=": lambda c: c >= 0}


def tokens(condition):
    """The condition's tokens: (kind, text), kind one of string, integer,
    name, keyword, compare, paren."""
    found, at = [], 0
    condition = condition.rstrip()
    while at < len(condition):
        match = TOKEN.match(condition, at)
        if not match or match.end() == at:
            raise ValueError(f"cannot read {condition[at:]!r} in {condition!r}")
        kind = match.lastgroup
        text = match.group(kind)
        if kind == "name" and text.upper() in KEYWORDS:
            kind, text = "keyword", text.upper()
        found.append((kind, text))
        at = match.end()
    return found


class Reader:
    """One condition read once, against one set of properties."""

    def __init__(self, condition, properties):
        self.condition = condition
        self.tokens = tokens(condition)
        self.properties = properties
        self.at = 0

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else (None, None)

    def take(self):
        token = self.peek()
        if token[0] is None:
            raise ValueError(f"{self.condition!r} ends too soon")
        self.at += 1
        return token

    def logical(self, level=0):
        if level == len(LOGICAL):
            return self.negation()
        value = self.logical(level + 1)
        while self.peek() == ("keyword", LOGICAL[level]):
            self.take()
            value = LOGIC[LOGICAL[level]](value, self.logical(level + 1))
        return value

    def negation(self):
        if self.peek() == ("keyword", "NOT"):
            self.take()
            return not self.negation()
        return self.comparison()

    def comparison(self):
        if self.peek() == ("paren", "("):
            self.take()
            value = self.logical()
            if self.take() != ("paren", ")"):
                raise ValueError(f"{self.condition!r}: a parenthesis is not closed")
            return value
        left = self.operand()
        if self.peek()[0] != "compare":
            return truth(left)
        operator = self.take()[1]
        return compare(left, operator, self.operand())

    def operand(self):
        kind, text = self.take()
        if kind == "string":
            return ("string", text[1:-1])
        if kind == "integer":
            return ("integer", int(text))
        if kind == "name":
            return ("property", self.properties.get(text, ""))
        raise ValueError(f"{self.condition!r}: {text!r} where a value belongs")


def truth(operand):
    kind, value = operand
    return value != 0 if kind == "integer" else value != ""


def number(operand):
    """An operand as an integer, where it is one (None where not)."""
    kind, value = operand
    if kind == "integer":
        return value
    return int(value) if kind == "property" and re.fullmatch(r"-?\d+", value) else None


def compare(left, operator, right):
    (left_kind, left_value), (right_kind, right_value) = left, right
    if "integer" in (left_kind, right_kind) or (number(left) is not None and number(right) is not None):
        left_value, right_value = number(left), number(right)
        if left_value is None or right_value is None:
            return operator == "<>"
    difference = (left_value > right_value) - (left_value < right_value)
    return ORDER[operator](difference)


def holds(condition, properties):
    """Whether a condition holds with these properties (name -> value, each a
    string); an empty condition always holds."""
    if not condition.strip():
        return True
    reader = Reader(condition, properties)
    value = reader.logical()
    if reader.peek()[0] is not None:
        raise ValueError(f"{condition!r}: {reader.peek()[1]!r} after a whole condition")
    return value

"""What a game source defines at namespace scope, and how it reaches the sources after it.

A source of a group shares one unit with its batch-mates: a name it defines at namespace scope
(in its unnamed namespace, or any other) meets the names they define, and a macro or a
using-directive it leaves behind applies to the sources after it. The scan reads the source's
own text, not its headers, and errs towards a clash: every namespace-scope name counts, in any
nested namespace.
"""

import re
from dataclasses import dataclass, field

# The entity of a name that the source defines itself: it clashes with the same name in any
# other source. Other entities (a using-declaration's target, a namespace) may be shared.
OWN = ""
NAMESPACE = "namespace"

KEYWORDS = {
    "const", "constexpr", "static", "inline", "unsigned", "signed", "int", "char", "short", "long", "float",
    "double", "bool", "void", "auto", "struct", "class", "enum", "union", "typename", "template", "std",
    "operator", "noexcept", "return", "extern", "volatile", "mutable", "thread_local", "consteval", "constinit",
    "sizeof", "decltype", "true", "false", "nullptr", "override", "final", "explicit", "friend", "virtual",
    "typedef", "alignas", "__attribute__", "namespace", "using",
}
# Words whose parenthesis does not open a function's parameters.
NOT_A_CALL = {"decltype", "alignas", "__attribute__", "sizeof", "noexcept", "alignof", "__declspec"}

LEXEME = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
TOKEN = re.compile(r'[A-Za-z_]\w*|\d[\w.\']*|::|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|\S')
DIRECTIVE = re.compile(r"#\s*(\w+)\s*(.*)")


@dataclass
class Scan:
    # Each name defined at namespace scope, with the entities it stands for (OWN for the
    # source's own definition).
    names: dict = field(default_factory=dict)
    # How the source reaches the sources after it, as (what, name): a macro it leaves defined,
    # an #undef of a macro it did not define, a pragma, a using-directive at namespace scope.
    reaches: list = field(default_factory=list)

    def add(self, name, entity=OWN):
        self.names.setdefault(name, set()).add(entity)


def clashing_names(a, b):
    """The names that two scans both define and do not share, sorted."""
    return sorted(n for n in a.names.keys() & b.names.keys()
                  if a.names[n] != b.names[n] or OWN in a.names[n])


def strip_comments(text):
    return LEXEME.sub(lambda m: m.group() if m.group()[0] in "\"'" else " ", text)


def scan_source(text):
    scan = Scan()
    code = []
    defined = {}
    text = strip_comments(text).replace("\\\n", " ")
    for line in text.splitlines():
        match = DIRECTIVE.match(line.strip())
        if not match:
            code.append(line)
            continue
        word, rest = match.groups()
        name = rest.split("(")[0].split()[0] if rest.split() else ""
        if word == "define":
            defined[name] = True
        elif word == "undef":
            if name in defined:
                defined[name] = False
            else:
                scan.reaches.append(("an #undef of the macro", name))
        elif word == "pragma":
            scan.reaches.append(("the pragma", rest.strip()))
    scan.reaches.extend(("the macro", name) for name, live in defined.items() if live)
    namespace_scope(TOKEN.findall("\n".join(code)), scan)
    return scan


def namespace_scope(tokens, scan):
    """Reads the declarations outside every body; a namespace's braces are no body."""
    statement = []
    i = 0
    while i < len(tokens):
        tok = tokens[i]
        if tok == "}":
            statement = []
            i += 1
        elif tok == "{":
            if namespace_opened(statement, scan):
                statement = []
                i += 1
                continue
            if paren_depth(statement) > 0 or initializer(statement):
                # A braced initializer (or a lambda inside parentheses): part of the statement.
                i = skip_braces(tokens, i)
                statement.append("{}")
                continue
            declare(statement, scan)
            if declared_kind(statement) == "enum" and not scoped_enum(statement):
                for name in enumerators(tokens, i):
                    scan.add(name)
            # A body (class, function, enum): skip it; `} name;` continues the statement.
            i = skip_braces(tokens, i)
            statement = ["}"]
        elif tok == ";" and paren_depth(statement) == 0:
            head = statement[1:] if statement[:1] == ["}"] else statement
            if head[:2] == ["using", "namespace"]:
                scan.reaches.append(("the using-directive of namespace", "".join(head[2:])))
            else:
                declare(statement, scan)
            statement = []
            i += 1
        else:
            statement.append(tok)
            i += 1


def namespace_opened(statement, scan):
    words = [t for t in statement if t not in ("inline", "}")]
    if words[:1] == ["namespace"]:
        for tok in words[1:]:
            if identifier(tok):
                scan.add(tok, NAMESPACE)
        return True
    return words[:1] == ["extern"] and len(words) == 2 and words[1].startswith('"')


def initializer(statement):
    return "=" in statement and "(" not in statement and not declared_kind(statement)


def skip_braces(tokens, i):
    depth = 0
    while i < len(tokens):
        if tokens[i] == "{":
            depth += 1
        elif tokens[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def enumerators(tokens, i):
    """The enumerators of the enum body that opens at tokens[i]."""
    names = []
    depth = 0
    expect = True
    for tok in tokens[i + 1:]:
        if tok in "([{":
            depth += 1
        elif tok in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and tok == ",":
            expect = True
        elif depth == 0 and expect and identifier(tok):
            names.append(tok)
            expect = False
    return names


def paren_depth(statement):
    depth = 0
    for tok in statement:
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
    return depth


def declared_kind(statement):
    for tok in statement:
        if tok in ("struct", "class", "enum", "union"):
            return tok
        if tok in ("(", "="):
            return None
    return None


def scoped_enum(statement):
    k = statement.index("enum")
    return statement[k + 1:k + 2] in (["class"], ["struct"])


def identifier(tok):
    return re.fullmatch(r"[A-Za-z_]\w*", tok) is not None and tok not in KEYWORDS


def without_attributes(statement):
    """The statement without `[[...]]`, `__attribute__((...))` and `alignas(...)`."""
    out = []
    i = 0
    while i < len(statement):
        tok = statement[i]
        if tok == "[" and statement[i + 1:i + 2] == ["["]:
            i = closing(statement, i, "[", "]")
        elif tok in ("__attribute__", "alignas") and statement[i + 1:i + 2] == ["("]:
            i = closing(statement, i + 1, "(", ")")
        else:
            out.append(tok)
            i += 1
    return out


def closing(statement, i, open_tok, close_tok):
    depth = 0
    while i < len(statement):
        if statement[i] == open_tok:
            depth += 1
        elif statement[i] == close_tok:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def declare(statement, scan):
    statement = without_attributes(statement[1:] if statement[:1] == ["}"] else statement)
    if not statement or statement[0] == "static_assert" or "GAME_FUNCTION" in statement:
        return
    while statement[:1] == ["template"]:
        statement = statement[closing(statement, 1, "<", ">"):]
    if not statement:
        return
    if statement[0] == "using":
        # An alias, or a using-declaration, which brings its name into the batch-mates' scope.
        if "=" in statement and identifier(statement[1]):
            scan.add(statement[1])
        elif identifier(statement[-1]):
            scan.add(statement[-1], "".join(statement[1:]))
        return
    if statement[0] == "namespace":
        # A namespace alias.
        if len(statement) > 1 and identifier(statement[1]):
            scan.add(statement[1])
        return
    kind = declared_kind(statement)
    if kind:
        rest = statement[statement.index(kind) + 1:]
        rest = [t for t in rest if t not in ("class", "struct")]
        if rest and identifier(rest[0]):
            scan.add(rest[0])
        return
    if "operator" in statement:
        k = statement.index("operator")
        end = k + 2 if statement[k + 1:k + 2] == ["("] else k + 1
        while end < len(statement) and statement[end] != "(":
            end += 1
        scan.add("operator" + "".join(statement[k + 1:end]))
        return
    call = parameters_at(statement)
    if call is not None:
        if call > 0 and identifier(statement[call - 1]):
            scan.add(statement[call - 1])
        elif call + 2 < len(statement) and statement[call + 1] in ("*", "&") and identifier(statement[call + 2]):
            # A parenthesised declarator: a pointer to a function or an array, or its typedef.
            scan.add(statement[call + 2])
        return
    for piece in top_level_pieces(statement):
        end = len(piece)
        for k, tok in enumerate(piece):
            if tok in ("=", "[", "{}"):
                end = k
                break
        for tok in reversed(piece[:end]):
            if identifier(tok):
                scan.add(tok)
                break


def parameters_at(statement):
    """Where a function's parameter list (or a parenthesised declarator) opens, if before any `=`."""
    for k, tok in enumerate(statement):
        if tok == "=":
            return None
        if tok == "(" and (k == 0 or statement[k - 1] not in NOT_A_CALL):
            return k
    return None


def top_level_pieces(statement):
    """A declaration of several variables, split at the commas outside brackets."""
    depth = 0
    piece = []
    pieces = [piece]
    for tok in statement:
        if tok in "([{<":
            depth += 1
        elif tok in ")]}>":
            depth -= 1
        if tok == "," and depth == 0:
            piece = []
            pieces.append(piece)
        else:
            piece.append(tok)
    return pieces

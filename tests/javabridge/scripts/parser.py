# The expression parser of the Java side: the references' tokens, parse errors at their place,
# reserved names.
# log: parser ok
from ZOroriv import Parser, ParseException, Token
from java.lang import Exception as JavaException

text = "a + b*SIN(TIME)"
tokens = Parser.parse(text)
assert [(t.start, t.length) for t in tokens] == [(0, 1), (4, 1)], tokens
assert all(t.text == text for t in tokens)
assert [t.image() for t in Parser.parse("speed*2 + x[1] - DT")] == ["speed", "x[1]"]
assert len(Parser.parse("3 + 4")) == 0

def parse_error(expression):
    try:
        Parser.parse(expression)
    except ParseException, e:
        return e.getMessage(), e.getToken().start, e.getToken().length, e.getToken().text
    raise AssertionError("no parse error for " + expression)

assert parse_error("a b") == ("extra token at end of expression", 2, 1, "a b"), parse_error("a b")
message, start, length, where = parse_error("a + (b")
assert start >= 0 and where == "a + (b", (message, start, length)
message, start, length, where = parse_error("1 +")
assert start == 3, (message, start, length)

for name in ["dt", "Time", "IF", "if", "sin", "SIN", "STOPTIME", "tolerance", "exp", "then", "else"]:
    assert Parser.reserved(name), name
for name in ["velocity", "x", "dtx"]:
    assert not Parser.reserved(name), name

for call in (lambda: Parser.parse(None), lambda: Parser.reserved(None)):
    try:
        call()
        raise AssertionError("no error for a null string")
    except JavaException, e:
        assert e.getClass().getName() == "java.lang.Exception", e
        assert e.getMessage() == "null string passed to parser", e.getMessage()
print "parser ok"

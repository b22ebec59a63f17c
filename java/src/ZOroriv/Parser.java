// The program's expression parser: the references of an expression, and reserved names.
package ZOroriv;

public final class Parser {
    private Parser() {}

    // One token per reference to a symbol, in the order of the expression; system symbols and
    // built-in functions are not references.
    public static native Token[] parse(String expression) throws ParseException;

    // A keyword, a built-in function or a system symbol.
    public static native boolean reserved(String name);
}

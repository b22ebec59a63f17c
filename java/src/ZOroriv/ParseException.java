// A parse error of an expression, at a token.
package ZOroriv;

public class ParseException extends Exception {
    private final Token token;

    public ParseException(String message, Token token) {
        super(message);
        this.token = token;
    }

    public Token getToken() { return token; }
}

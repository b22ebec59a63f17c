// A place in an expression text: the whole text, the start and the length of the token.
package ZOroriv;

public class Token {
    public final String text;
    public final int start;
    public final int length;

    public Token(String text, int start, int length) {
        this.text = text;
        this.start = start;
        this.length = length;
    }

    public String image() {
        return start >= 0 && start + length <= text.length() ? text.substring(start, start + length) : "";
    }

    public String toString() { return "Token(" + start + ", " + length + ")"; }
}

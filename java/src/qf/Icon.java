// One icon of a flowchart: a reservoir, a flow between reservoirs, or a formula.
package qf;

final class Icon {
    static final int RESERVOIR = 0, FLOW = 1, FORMULA = 2;

    int kind;
    String name;
    String expression;   // the initial value of a reservoir, else the value
    int x, y;
    String from = "", to = "";   // a flow's reservoirs (empty: outside the model)
    int group;                   // icons of one group move together; 0 none
    boolean selected;

    Icon(int kind, String name, String expression, int x, int y) {
        this.kind = kind;
        this.name = name;
        this.expression = expression;
        this.x = x;
        this.y = y;
    }

    static final int W = 64, H = 36;

    boolean contains(int px, int py) { return px >= x && px < x + W && py >= y && py < y + H; }
}

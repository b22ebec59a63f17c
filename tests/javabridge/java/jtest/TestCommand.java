// A flowchart command whose answers the tests choose.
package jtest;

public class TestCommand extends qf.Command {
    public boolean on;
    public String label;
    public int executed;

    public TestCommand(boolean on, String label) {
        this.on = on;
        this.label = label;
    }

    public boolean enabled() { return on; }
    public void execute() { ++executed; }
    public String text() { return label; }
}

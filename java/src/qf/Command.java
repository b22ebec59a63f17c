// A menu command of a flowchart window, as the program's Edit and Flowchart menus ask it.
package qf;

public abstract class Command {
    public boolean enabled() { return true; }

    public abstract void execute();

    // The menu text, or null for the program's own.
    public String text() { return null; }
}

// A script given as text, run for a document on a thread of its own.
package qf;

import org.python.util.PythonInterpreter;

public class SimpleScriptThread extends ScriptThread {
    public SimpleScriptThread(String code, int docPtr) { super(code, docPtr); }

    protected void runIn(PythonInterpreter p) { p.exec(source); }
}

// A script file run for a document on a thread of its own.
package qf;

import org.python.core.PyException;
import org.python.util.PythonInterpreter;

public class ScriptThread extends Thread {
    protected final String source;
    protected final int docPtr;
    private volatile int status;

    public ScriptThread(String file, int docPtr) {
        super("script");
        this.source = file;
        this.docPtr = docPtr;
    }

    // 0 when the script ended normally, 1 when it raised.
    public int exitStatus() { return status; }

    protected void runIn(PythonInterpreter p) { p.execfile(source); }

    public void run() {
        try {
            PythonInterpreter p = Scripting.interpreter(docPtr);
            runIn(p);
        } catch (PyException e) {
            status = Scripting.report(e);
        } catch (Throwable t) {
            t.printStackTrace();
            status = 1;
        } finally {
            System.out.flush();
            System.err.flush();
        }
    }
}

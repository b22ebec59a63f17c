// The Jython interpreters of scripts: set up once over the program's Java folder, each with the
// document's model bound.
package qf;

import java.io.File;
import java.util.Properties;
import org.python.core.Py;
import org.python.core.PyException;
import org.python.core.PyObject;
import org.python.core.PySystemState;
import org.python.util.PythonInterpreter;

final class Scripting {
    private Scripting() {}

    private static boolean initialized;

    // The archives are on the boot class path, which gives Jython no home of its own.
    static synchronized void initialize() {
        if (initialized)
            return;
        Velmora app = Velmora.get();
        File home = app != null ? app.homeFolder() : new File(".");
        File java = new File(home, "Java");
        Properties post = new Properties();
        post.setProperty("python.home", java.getPath());
        post.setProperty("python.path", new File(java, "jython.jar").getPath() + File.separator + "Lib");
        post.setProperty("python.cachedir.skip", "true");
        post.setProperty("python.import.site", "false");
        post.setProperty("python.console.encoding", "UTF-8");
        PythonInterpreter.initialize(System.getProperties(), post, new String[0]);
        PySystemState.add_package("qf");
        PySystemState.add_package("ZOroriv");
        initialized = true;
    }

    static PythonInterpreter interpreter(int docPtr) {
        initialize();
        PythonInterpreter p = new PythonInterpreter();
        p.setOut(System.out);
        p.setErr(System.err);
        p.set("model", new Model(docPtr));
        return p;
    }

    // The traceback on standard error; 0 for a clean SystemExit.
    static int report(PyException e) {
        if (e.match(Py.SystemExit)) {
            PyObject code = e.value instanceof PyObject ? e.value.__findattr__("code") : null;
            if (code == null || code == Py.None || (code.isInteger() && code.asInt() == 0))
                return 0;
        }
        Py.printException(e);
        return 1;
    }
}

// The Jython console of a document: lines typed are run on a script thread with the document's
// model bound; what they print shows above.
package qf;

import java.awt.BorderLayout;
import java.awt.Font;
import java.awt.TextArea;
import java.awt.TextField;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.OutputStream;
import java.io.PrintStream;
import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import org.python.core.PyException;
import org.python.util.PythonInterpreter;

public class JythonConsole extends HostedFrame {
    private static final Map<Integer, JythonConsole> consoles = new HashMap<>();

    private final int docPtr;
    private final TextArea output = new TextArea("", 20, 72, TextArea.SCROLLBARS_VERTICAL_ONLY);
    private final TextField input = new TextField();
    private final ExecutorService thread = Executors.newSingleThreadExecutor(r -> new Thread(r, "jython console"));
    private PythonInterpreter interpreter;

    private JythonConsole(int docPtr) {
        super(" - Jython");
        this.docPtr = docPtr;
        output.setEditable(false);
        output.setFont(new Font("Monospaced", Font.PLAIN, 12));
        add(output, BorderLayout.CENTER);
        add(input, BorderLayout.SOUTH);
        input.addActionListener(e -> run(input.getText()));
        addWindowListener(new WindowAdapter() {
            public void windowClosing(WindowEvent e) {
                consoles.remove(docPtr);
                dispose();
            }
        });
        setSize(520, 360);
    }

    static synchronized JythonConsole show(int docPtr) {
        JythonConsole c = consoles.get(docPtr);
        if (c == null) {
            c = new JythonConsole(docPtr);
            consoles.put(docPtr, c);
        }
        c.setVisible(true);
        c.toFront();
        return c;
    }

    private void run(String line) {
        input.setText("");
        output.append(">>> " + line + "\n");
        thread.submit(() -> {
            try {
                if (interpreter == null) {
                    interpreter = Scripting.interpreter(docPtr);
                    PrintStream shown = new PrintStream(new OutputStream() {
                        public void write(int b) { output.append(String.valueOf((char) b)); }
                    }, true);
                    interpreter.setOut(shown);
                    interpreter.setErr(shown);
                }
                interpreter.exec(line);
            } catch (PyException e) {
                output.append(e.toString() + "\n");
            } catch (Throwable t) {
                output.append(t + "\n");
            }
        });
    }
}

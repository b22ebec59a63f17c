// A Java view of a graph page's table file, in a window of its own.
import java.awt.BorderLayout;
import java.awt.Font;
import java.awt.TextArea;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.nio.file.Files;
import java.nio.file.Paths;
import qf.HostedFrame;

public class JavaViewThread extends Thread {
    private final String file;
    private final int value;

    public JavaViewThread(String file, int value) {
        super("java view");
        this.file = file;
        this.value = value;
        start();
    }

    public void run() {
        String text;
        try {
            text = new String(Files.readAllBytes(Paths.get(file)), "ISO-8859-1");
        } catch (Exception e) {
            text = e.toString();
        }
        HostedFrame f = new HostedFrame(" - 3D Graph");
        TextArea area = new TextArea(text, 20, 60);
        area.setEditable(false);
        area.setFont(new Font("Monospaced", Font.PLAIN, 12));
        f.add(area, BorderLayout.CENTER);
        f.addWindowListener(new WindowAdapter() {
            public void windowClosing(WindowEvent e) { f.dispose(); }
        });
        f.setSize(480, 360);
        f.setVisible(true);
    }
}

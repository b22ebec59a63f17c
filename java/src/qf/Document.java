// A flowchart document: its icons, its window, and the calls of the program's document.
package qf;

import java.nio.charset.StandardCharsets;

public class Document {
    final Velmora app;
    final FlowModel model = new FlowModel();
    ModelWindow window;
    private boolean closed;

    Document(Velmora app) { this.app = app; }

    // Opens or raises the flowchart's window.
    public void show() {
        if (closed)
            return;
        if (window == null)
            window = new ModelWindow(this);
        window.setVisible(true);
        window.toFront();
    }

    public boolean checkEquations() { return true; }

    public byte[] getEquations() { return bytes(model.equations()); }

    public byte[] getModelData() { return bytes(model.save()); }

    public byte[] getModelDataText() { return bytes(model.save()); }

    public void setModelData(byte[] data) {
        model.load(data == null ? "" : new String(data, StandardCharsets.ISO_8859_1));
        repaint();
        docModified(false);
    }

    public void selectIconFromEquations(int position) {
        Icon i = model.iconAt(position);
        if (window != null)
            window.canvas.select(i);
    }

    public void openIconFromEquations(int position) {
        Icon i = model.iconAt(position);
        if (i != null && window != null)
            window.canvas.edit(i);
    }

    void close() {
        closed = true;
        if (window != null) {
            window.dispose();
            window = null;
        }
    }

    void repaint() {
        if (window != null)
            window.canvas.repaint();
    }

    // The icons changed; the program takes the new equations.
    void changed() { docModified(true); }

    public native void docModified(boolean changed);
    public native void selectEquations(int start, int end);

    private static byte[] bytes(String s) { return s.getBytes(StandardCharsets.ISO_8859_1); }
}

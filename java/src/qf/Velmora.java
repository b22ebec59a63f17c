// The Java side's main object: the program makes one, checks its version, creates flowchart
// documents through it and hands it the flowchart preferences.
package qf;

import java.awt.Rectangle;
import java.io.File;
import java.util.ArrayList;
import java.util.List;

public class Velmora {
    private static Velmora instance;

    final String classPathURL;
    final List<Document> documents = new ArrayList<>();
    int ownerDistance = 10;
    int gridSpacing = 30;
    int arcStyle = 1;
    boolean gridOn;
    boolean dragOutline = true;
    boolean dragAlert = true;
    boolean smallIcons = true;

    public Velmora(String classPathURL) {
        this.classPathURL = classPathURL;
        instance = this;
    }

    public static Velmora get() { return instance; }

    public String getVersion() { return Version.value(); }

    public String getJavaVersion() { return System.getProperty("java.version"); }

    public Document createNewDocument() {
        Document d = new Document(this);
        documents.add(d);
        return d;
    }

    public void closeDocument(Document d) {
        documents.remove(d);
        d.close();
    }

    // The console of the document at docPtr.
    public Object showJythonConsole(int docPtr) { return JythonConsole.show(docPtr); }

    public void setOwnerDistance(int v) { ownerDistance = v; }
    public void setGridSpacing(int v) { gridSpacing = v; repaintAll(); }
    public void setArcStyle(int v) { arcStyle = v; repaintAll(); }
    public void setGridOn(boolean v) { gridOn = v; repaintAll(); }
    public void setDragOutline(boolean v) { dragOutline = v; }
    public void setDragAlert(boolean v) { dragAlert = v; }
    public void setSmallIcons(boolean v) { smallIcons = v; repaintAll(); }

    private void repaintAll() {
        for (Document d : documents)
            d.repaint();
    }

    // The folder of the flowchart archive: the first entry of the class path.
    public File homeFolder() {
        String path = classPathURL.startsWith("file://") ? classPathURL.substring(7) : classPathURL;
        int colon = path.indexOf(':');
        if (colon >= 0)
            path = path.substring(0, colon);
        File f = new File(path);
        return f.isDirectory() ? f : f.getParentFile();
    }

    // An image on the program's clipboard: rows of ARGB pixels, top row first.
    public native void copyPixels(int[] pixels, int width, int height);
    public native void updateMenus();
    // Where the program would place a new window.
    public native Rectangle defaultWindowBounds();
}

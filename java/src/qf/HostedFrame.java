// A frame that lives inside the program's main window: it is handed over when its peer is
// made, and its showing goes through the program's frame.
package qf;

import java.awt.Frame;
import sun.awt.windows.MyToolkit;

public class HostedFrame extends Frame {
    public HostedFrame(String title) {
        super(title);
        // The program's frame draws the caption and the border.
        setUndecorated(true);
    }

    public void addNotify() {
        super.addNotify();
        MyToolkit.frameCreated(this);
    }

    public void setVisible(boolean visible) {
        boolean hosted = isDisplayable();
        super.setVisible(visible);
        if (hosted || isDisplayable())
            MyToolkit.frameShown(this, visible);
    }

    public void toFront() {
        super.toFront();
        if (isDisplayable())
            MyToolkit.frameActivated(this);
    }
}

// The program's hold on the frames of the Java side: a frame hands itself over once its peer
// exists, and asks the program to show, hide and activate the frame that hosts it.
package sun.awt.windows;

import java.awt.Component;
import java.awt.Frame;
import java.awt.peer.FramePeer;
import java.lang.reflect.Field;

public final class MyToolkit {
    private MyToolkit() {}

    public static native void embedFrame(Frame frame, FramePeer peer);
    public static native void enableMainWindow(boolean enable);
    public static native void activateFrame(FramePeer peer);
    public static native void showFrame(FramePeer peer, boolean show);

    private static Field peerField;

    // The frame's peer, or null before it has one.
    public static FramePeer peerOf(Frame frame) {
        try {
            if (peerField == null) {
                peerField = Component.class.getDeclaredField("peer");
                peerField.setAccessible(true);
            }
            Object p = peerField.get(frame);
            return p instanceof FramePeer ? (FramePeer) p : null;
        } catch (ReflectiveOperationException | RuntimeException e) {
            return null;
        }
    }

    // Called by our frames right after their peer was made.
    public static void frameCreated(Frame frame) {
        FramePeer peer = peerOf(frame);
        if (peer != null)
            embedFrame(frame, peer);
    }

    public static void frameShown(Frame frame, boolean show) {
        FramePeer peer = peerOf(frame);
        if (peer != null)
            showFrame(peer, show);
    }

    public static void frameActivated(Frame frame) {
        FramePeer peer = peerOf(frame);
        if (peer != null)
            activateFrame(peer);
    }
}

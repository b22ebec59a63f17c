// A flowchart's window: the canvas, and the commands the program's menus reach.
package qf;

import java.awt.BorderLayout;
import java.awt.Button;
import java.awt.Dialog;
import java.awt.FlowLayout;
import java.awt.Label;
import java.awt.Panel;
import java.awt.Rectangle;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;

public class ModelWindow extends HostedFrame {
    final Document document;
    final FlowCanvas canvas;

    // The commands of the Edit and Flowchart menus; null where the window has none.
    public Command cmd_Cut, cmd_Copy, cmd_Paste, cmd_Delete, cmd_SelectAll, cmd_CopyDiagram, cmd_IconInfo,
        cmd_TextSettings, cmd_FindOriginal, cmd_Group, cmd_Ungroup, cmd_MoveToParent, cmd_ShowParentWindow, cmd_Redraw,
        cmd_BackgroundColor, cmd_ImportImage, cmd_RemoveImage, cmd_IconVisibility, cmd_ToolSelect, cmd_ToolReservoir,
        cmd_ToolFormula, cmd_ToolArc, cmd_ToolFlow, cmd_ToolSubmodel, cmd_ToolText, cmd_ArrangeFront, cmd_ArrangeBack,
        cmd_AlignLeft, cmd_AlignRight, cmd_AlignTop, cmd_AlignBottom, cmd_DistributeHorz, cmd_DistributeVert,
        cmd_SnapToGrid;

    ModelWindow(Document document) {
        super(" - Model");
        this.document = document;
        canvas = new FlowCanvas(this);
        add(canvas, BorderLayout.CENTER);
        setSize(480, 360);
        addWindowListener(new WindowAdapter() {
            public void windowClosing(WindowEvent e) { askToClose(); }
        });
        cmd_Delete = new Command() {
            public boolean enabled() { return canvas.hasSelection(); }
            public void execute() { canvas.deleteSelection(); }
        };
        cmd_SelectAll = new Command() {
            public boolean enabled() { return !document.model.icons.isEmpty(); }
            public void execute() { canvas.selectAll(); }
        };
        cmd_CopyDiagram = new Command() {
            public boolean enabled() { return true; }
            public void execute() { canvas.copyImage(); }
            public String text() { return "Copy Image"; }
        };
        cmd_Group = new Command() {
            public boolean enabled() { return canvas.selectionCount() >= 2; }
            public void execute() { canvas.groupSelection(true); }
            public String text() { return "Group"; }
        };
        cmd_Ungroup = new Command() {
            public boolean enabled() { return canvas.selectionGrouped(); }
            public void execute() { canvas.groupSelection(false); }
            public String text() { return "Ungroup"; }
        };
        cmd_Redraw = new Command() {
            public void execute() { canvas.repaint(); }
        };
        cmd_ToolSelect = tool(FlowCanvas.TOOL_SELECT);
        cmd_ToolReservoir = tool(FlowCanvas.TOOL_RESERVOIR);
        cmd_ToolFormula = tool(FlowCanvas.TOOL_FORMULA);
        cmd_ToolFlow = tool(FlowCanvas.TOOL_FLOW);
    }

    private Command tool(int which) {
        return new Command() {
            public void execute() { canvas.tool = which; }
        };
    }

    public Document getDocument() { return document; }

    // The hosting frame's rectangle in the program's window area, or null.
    public native Rectangle getWinRect();

    // A flowchart with icons asks before its window goes; an empty one goes at once.
    void askToClose() {
        if (document.model.icons.isEmpty()) {
            dispose();
            return;
        }
        Dialog d = new Dialog(this, "Flowchart", true);
        d.setLayout(new BorderLayout());
        d.add(new Label("  Close the flowchart window?  "), BorderLayout.CENTER);
        Panel buttons = new Panel(new FlowLayout());
        Button close = new Button("Close");
        Button keep = new Button("Keep");
        buttons.add(close);
        buttons.add(keep);
        d.add(buttons, BorderLayout.SOUTH);
        final boolean[] closing = {false};
        close.addActionListener(e -> {
            closing[0] = true;
            d.dispose();
        });
        keep.addActionListener(e -> d.dispose());
        d.pack();
        // Room for the window manager's frame, which the packed size does not know yet.
        d.setSize(d.getWidth() + 24, d.getHeight() + 32);
        d.setLocationRelativeTo(this);
        d.setVisible(true);
        if (closing[0]) {
            if (document.window == this)
                document.window = null;
            dispose();
        }
    }
}

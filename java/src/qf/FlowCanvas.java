// The drawing area of a flowchart: icons placed with the tools, selected, moved and edited.
package qf;

import java.awt.BorderLayout;
import java.awt.Button;
import java.awt.Canvas;
import java.awt.Color;
import java.awt.Dialog;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics;
import java.awt.GridLayout;
import java.awt.Image;
import java.awt.Label;
import java.awt.Panel;
import java.awt.TextField;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.image.BufferedImage;
import java.util.ArrayList;
import java.util.List;

final class FlowCanvas extends Canvas {
    static final int TOOL_SELECT = 0, TOOL_RESERVOIR = 1, TOOL_FORMULA = 2, TOOL_FLOW = 3;

    private final ModelWindow window;
    int tool = TOOL_SELECT;
    private int dragX, dragY;
    private Icon flowStart;
    private int nextGroup = 1;

    FlowCanvas(ModelWindow window) {
        this.window = window;
        setBackground(Color.white);
        MouseAdapter m = new MouseAdapter() {
            public void mousePressed(MouseEvent e) { pressed(e); }
            public void mouseDragged(MouseEvent e) { dragged(e); }
            public void mouseReleased(MouseEvent e) { released(e); }
        };
        addMouseListener(m);
        addMouseMotionListener(m);
    }

    private FlowModel model() { return window.document.model; }

    private Icon iconAt(int x, int y) {
        List<Icon> icons = model().icons;
        for (int k = icons.size() - 1; k >= 0; --k)
            if (icons.get(k).contains(x, y))
                return icons.get(k);
        return null;
    }

    private void pressed(MouseEvent e) {
        requestFocus();
        Icon hit = iconAt(e.getX(), e.getY());
        if (tool == TOOL_RESERVOIR || tool == TOOL_FORMULA) {
            if (hit == null) {
                boolean reservoir = tool == TOOL_RESERVOIR;
                Icon i = new Icon(reservoir ? Icon.RESERVOIR : Icon.FORMULA, model().newName(reservoir ? "R" : "A"),
                                  reservoir ? "1" : "0", e.getX() - Icon.W / 2, e.getY() - Icon.H / 2);
                model().icons.add(i);
                select(i);
                window.document.changed();
            }
            return;
        }
        if (tool == TOOL_FLOW) {
            flowStart = hit != null && hit.kind == Icon.RESERVOIR ? hit : null;
            return;
        }
        if (e.getClickCount() == 2 && hit != null) {
            edit(hit);
            return;
        }
        if (hit == null) {
            clearSelection();
        } else if (!hit.selected) {
            if (!e.isShiftDown())
                clearSelection();
            hit.selected = true;
            if (hit.group != 0)
                for (Icon i : model().icons)
                    if (i.group == hit.group)
                        i.selected = true;
        }
        dragX = e.getX();
        dragY = e.getY();
        repaint();
    }

    private void dragged(MouseEvent e) {
        if (tool != TOOL_SELECT)
            return;
        int dx = e.getX() - dragX, dy = e.getY() - dragY;
        if (dx == 0 && dy == 0)
            return;
        for (Icon i : model().icons)
            if (i.selected) {
                i.x += dx;
                i.y += dy;
            }
        dragX = e.getX();
        dragY = e.getY();
        repaint();
    }

    private void released(MouseEvent e) {
        if (tool == TOOL_FLOW) {
            Icon end = iconAt(e.getX(), e.getY());
            Icon f = new Icon(Icon.FLOW, model().newName("F"), "1", 0, 0);
            f.from = flowStart != null ? flowStart.name : "";
            f.to = end != null && end.kind == Icon.RESERVOIR && end != flowStart ? end.name : "";
            int x0 = flowStart != null ? flowStart.x : e.getX() - Icon.W, y0 = flowStart != null ? flowStart.y : e.getY();
            f.x = (x0 + e.getX()) / 2 - Icon.W / 2;
            f.y = (y0 + e.getY()) / 2 - Icon.H / 2;
            model().icons.add(f);
            flowStart = null;
            select(f);
            window.document.changed();
            return;
        }
        if (tool == TOOL_SELECT && hasSelection())
            window.document.changed();
    }

    void select(Icon icon) {
        clearSelection();
        if (icon != null)
            icon.selected = true;
        repaint();
    }

    private void clearSelection() {
        for (Icon i : model().icons)
            i.selected = false;
    }

    void selectAll() {
        for (Icon i : model().icons)
            i.selected = true;
        repaint();
    }

    int selectionCount() {
        int n = 0;
        for (Icon i : model().icons)
            if (i.selected)
                ++n;
        return n;
    }

    boolean hasSelection() { return selectionCount() > 0; }

    boolean selectionGrouped() {
        for (Icon i : model().icons)
            if (i.selected && i.group != 0)
                return true;
        return false;
    }

    void groupSelection(boolean group) {
        int id = group ? nextGroup++ : 0;
        for (Icon i : model().icons)
            if (i.selected)
                i.group = id;
        window.document.docModified(false);
    }

    void deleteSelection() {
        List<Icon> keep = new ArrayList<>();
        for (Icon i : model().icons)
            if (!i.selected)
                keep.add(i);
        model().icons.clear();
        model().icons.addAll(keep);
        repaint();
        window.document.changed();
    }

    // The icon's name and expression in a small dialog of the Java side.
    void edit(Icon icon) {
        Dialog d = new Dialog(window, icon.name, true);
        d.setLayout(new BorderLayout());
        Panel fields = new Panel(new GridLayout(2, 2));
        TextField name = new TextField(icon.name, 16);
        TextField expr = new TextField(icon.expression, 24);
        fields.add(new Label("Name"));
        fields.add(name);
        fields.add(new Label(icon.kind == Icon.RESERVOIR ? "Initial value" : "Value"));
        fields.add(expr);
        d.add(fields, BorderLayout.CENTER);
        Button ok = new Button("OK");
        ok.addActionListener(e -> {
            String n = name.getText().trim();
            if (!n.isEmpty() && !ZOroriv.Parser.reserved(n)) {
                for (Icon f : model().icons) {
                    if (f.from.equalsIgnoreCase(icon.name))
                        f.from = n;
                    if (f.to.equalsIgnoreCase(icon.name))
                        f.to = n;
                }
                icon.name = n;
            }
            icon.expression = expr.getText().trim().isEmpty() ? "0" : expr.getText().trim();
            d.dispose();
            repaint();
            window.document.changed();
        });
        d.add(ok, BorderLayout.SOUTH);
        d.pack();
        // Room for the window manager's frame, which the packed size does not know yet.
        d.setSize(d.getWidth() + 24, d.getHeight() + 32);
        d.setLocationRelativeTo(window);
        d.setVisible(true);
    }

    // The picture on the program's clipboard.
    void copyImage() {
        Dimension s = getSize();
        int w = Math.max(1, s.width), h = Math.max(1, s.height);
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_ARGB);
        Graphics g = image.getGraphics();
        g.setColor(Color.white);
        g.fillRect(0, 0, w, h);
        draw(g);
        g.dispose();
        int[] pixels = image.getRGB(0, 0, w, h, null, 0, w);
        window.document.app.copyPixels(pixels, w, h);
    }

    public void update(Graphics g) { paint(g); }

    public void paint(Graphics g) {
        Dimension s = getSize();
        Image buffer = createImage(Math.max(1, s.width), Math.max(1, s.height));
        Graphics b = buffer.getGraphics();
        b.setColor(Color.white);
        b.fillRect(0, 0, s.width, s.height);
        draw(b);
        b.dispose();
        g.drawImage(buffer, 0, 0, null);
    }

    private void draw(Graphics g) {
        Velmora app = window.document.app;
        if (app.gridOn && app.gridSpacing > 0) {
            g.setColor(new Color(0xE0E0E0));
            Dimension s = getSize();
            for (int x = 0; x < s.width; x += app.gridSpacing)
                g.drawLine(x, 0, x, s.height);
            for (int y = 0; y < s.height; y += app.gridSpacing)
                g.drawLine(0, y, s.width, y);
        }
        g.setFont(new Font("SansSerif", Font.PLAIN, 12));
        FontMetrics fm = g.getFontMetrics();
        for (Icon i : model().icons) {
            if (i.kind != Icon.FLOW)
                continue;
            Icon a = model().find(i.from), b = model().find(i.to);
            g.setColor(Color.darkGray);
            int cx = i.x + Icon.W / 2, cy = i.y + Icon.H / 2;
            if (a != null)
                g.drawLine(a.x + Icon.W / 2, a.y + Icon.H / 2, cx, cy);
            if (b != null)
                g.drawLine(cx, cy, b.x + Icon.W / 2, b.y + Icon.H / 2);
        }
        for (Icon i : model().icons) {
            Color fill = i.kind == Icon.RESERVOIR ? new Color(0xCCE0FF) : i.kind == Icon.FLOW ? new Color(0xFFE8C0)
                                                                                              : new Color(0xD8F0D0);
            g.setColor(fill);
            if (i.kind == Icon.FORMULA)
                g.fillOval(i.x, i.y, Icon.W, Icon.H);
            else
                g.fillRect(i.x, i.y, Icon.W, Icon.H);
            g.setColor(i.selected ? Color.red : Color.black);
            if (i.kind == Icon.FORMULA)
                g.drawOval(i.x, i.y, Icon.W - 1, Icon.H - 1);
            else
                g.drawRect(i.x, i.y, Icon.W - 1, Icon.H - 1);
            g.setColor(Color.black);
            g.drawString(i.name, i.x + (Icon.W - fm.stringWidth(i.name)) / 2, i.y + Icon.H / 2 + fm.getAscent() / 2 - 2);
        }
    }
}

// A flowchart's icons, the equations they write and their text form.
package qf;

import java.util.ArrayList;
import java.util.List;

final class FlowModel {
    final List<Icon> icons = new ArrayList<>();
    // The icon of each equation line, as the last generated text has them.
    private final List<Icon> lineIcons = new ArrayList<>();

    Icon find(String name) {
        for (Icon i : icons)
            if (i.name.equalsIgnoreCase(name))
                return i;
        return null;
    }

    String newName(String base) {
        for (int n = 1;; ++n)
            if (find(base + n) == null)
                return base + n;
    }

    // Each icon writes its own lines: a reservoir its rate and its initial value, a flow and a
    // formula their definition.
    String equations() {
        StringBuilder b = new StringBuilder();
        lineIcons.clear();
        for (Icon i : icons) {
            switch (i.kind) {
            case Icon.RESERVOIR: {
                StringBuilder rate = new StringBuilder();
                for (Icon f : icons) {
                    if (f.kind != Icon.FLOW)
                        continue;
                    if (f.to.equalsIgnoreCase(i.name))
                        rate.append(rate.length() == 0 ? "" : " + ").append(f.name);
                    if (f.from.equalsIgnoreCase(i.name))
                        rate.append(rate.length() == 0 ? "-" : " - ").append(f.name);
                }
                line(b, i, i.name + "' = " + (rate.length() == 0 ? "0" : rate.toString()));
                line(b, i, "INIT " + i.name + " = " + i.expression);
                break;
            }
            default:
                line(b, i, i.name + " = " + i.expression);
            }
        }
        return b.toString();
    }

    private void line(StringBuilder b, Icon i, String text) {
        b.append(text).append("\r\n");
        lineIcons.add(i);
    }

    // The icon that wrote the line holding a character position of the equations.
    Icon iconAt(int position) {
        String text = equations();
        int line = 0;
        for (int k = 0; k < position && k < text.length(); ++k)
            if (text.charAt(k) == '\n')
                ++line;
        return line < lineIcons.size() ? lineIcons.get(line) : null;
    }

    // One line a icon: kind, name, place, group, then its fields separated by tabs.
    String save() {
        StringBuilder b = new StringBuilder("flowchart 1\n");
        for (Icon i : icons)
            b.append(i.kind).append('\t').append(i.name).append('\t').append(i.x).append('\t').append(i.y).append('\t')
                .append(i.group).append('\t').append(i.from).append('\t').append(i.to).append('\t')
                .append(i.expression).append('\n');
        return b.toString();
    }

    void load(String text) {
        icons.clear();
        String[] lines = text.split("\n");
        for (int n = 1; n < lines.length; ++n) {
            String[] f = lines[n].split("\t", -1);
            if (f.length < 8)
                continue;
            try {
                Icon i = new Icon(Integer.parseInt(f[0]), f[1], f[7], Integer.parseInt(f[2]), Integer.parseInt(f[3]));
                i.group = Integer.parseInt(f[4]);
                i.from = f[5];
                i.to = f[6];
                icons.add(i);
            } catch (NumberFormatException e) {
                // a damaged line is left out
            }
        }
    }
}

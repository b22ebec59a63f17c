// The flowchart archive's version, which the program checks at start.
package qf;

final class Version {
    private Version() {}

    static String value() { return "59"; }
}

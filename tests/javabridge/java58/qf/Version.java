// An older flowchart archive's version.
package qf;

final class Version {
    private Version() {}

    static String value() { return "58"; }
}

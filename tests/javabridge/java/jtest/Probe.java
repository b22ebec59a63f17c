// Java methods for the bridge's tests: throwing, odd texts, threads.
package jtest;

public class Probe {
    public static class NullText extends RuntimeException {
        public String toString() { return null; }
    }

    public void fail() { throw new IllegalStateException("boom"); }

    public void failWithoutText() { throw new NullText(); }

    public String nonAscii() { return "Gr\u00fc\u00dfe \u20ac"; }

    public String nothing() { return null; }

    public byte[] bytes() { return new byte[] {0, 1, (byte) 0xFF, 'a'}; }
}

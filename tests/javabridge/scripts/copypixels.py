# An image of the Java side on the clipboard as a bitmap file, bottom row first.
# display: yes
# log: copypixels ok
from qf import Velmora
from jarray import array
from java.lang import ProcessBuilder, IllegalArgumentException, NullPointerException
from java.util import ArrayList

app = Velmora.get()
red, green, blue, white = -0x10000, -0xFF0100, -0xFFFF01, -1
# Top row red, green; bottom row blue, white.
app.copyPixels(array([red, green, blue, white], 'i'), 2, 2)

command = ArrayList()
for word in ["xclip", "-selection", "clipboard", "-t", "image/bmp", "-o"]:
    command.add(word)
p = ProcessBuilder(command).start()
data = p.getInputStream().readAllBytes()
assert p.waitFor() == 0
data = [b & 0xFF for b in data]
assert len(data) == 14 + 40 + 16, len(data)
assert data[0:2] == [ord('B'), ord('M')]
pixels = data[54:]
def pixel(n):
    return pixels[4 * n:4 * n + 4]
# Stored bottom-up: the first stored row is the image's bottom row (blue, white).
assert pixel(0) == [0xFF, 0, 0, 0xFF], pixel(0)
assert pixel(1) == [0xFF, 0xFF, 0xFF, 0xFF], pixel(1)
assert pixel(2) == [0, 0, 0xFF, 0xFF], pixel(2)
assert pixel(3) == [0, 0xFF, 0, 0xFF], pixel(3)

for width, height, count in ((2, 2, 3), (-1, -4, 4), (65536, 65536, 0)):
    try:
        app.copyPixels(array([0] * count, 'i'), width, height)
        raise AssertionError("accepted %d x %d for %d" % (width, height, count))
    except IllegalArgumentException, e:
        assert e.getMessage() == "copyPixels"
try:
    app.copyPixels(None, 1, 1)
    raise AssertionError("accepted no array")
except NullPointerException, e:
    assert e.getMessage() == "copyPixels"
print "copypixels ok"

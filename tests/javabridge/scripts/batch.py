# Batch runs whose parameters a Java callback sets before each run.
# log: batch ok
from qf import CustomBatchRun
from java.lang import Exception as JavaException

model.setEquations("METHOD Euler\r\nSTOPTIME = 1\r\nDT = 0.5\r\nk = 1\r\nx' = k\r\nINIT x = 0\r\n")
model.doRun()

class Setting(CustomBatchRun):
    def __init__(self):
        self.calls = []
    def setParameters(self, i):
        self.calls.append(i)
        model.setParameterByName("k", 10 * i)

mean = Setting()
model.doBatchRuns(5, 1, mean)
assert mean.calls == [0, 1, 2, 3, 4], mean.calls
# The mean of x at TIME 1 over k = 0, 10, ..., 40 is 20; committed when doBatchRuns returned.
rows = [l.split("\t") for l in open(model.getData()).read().splitlines() if l.strip()]
x = max(i for i, name in enumerate(rows[0]) if name.split(":")[0] == "x")
assert abs(float(rows[-1][x]) - 20) < 1e-4, rows

unknown = Setting()
model.doBatchRuns(5, 7, unknown)
assert unknown.calls == [], unknown.calls

# A native that waits for the user-interface thread is refused inside the callback.
class Waiting(CustomBatchRun):
    def __init__(self):
        self.got = []
    def setParameters(self, i):
        try:
            model.getModelName()
            self.got.append(None)
        except JavaException, e:
            self.got.append(e.getMessage())
waiting = Waiting()
model.doBatchRuns(2, 0, waiting)
assert waiting.got == ["not allowed during batch runs"] * 2, waiting.got

# A callback that raises stops the batch with the text shown.
class Raising(CustomBatchRun):
    def setParameters(self, i):
        raise ValueError("no parameters for run %d" % i)
model.doBatchRuns(3, 0, Raising())
print "batch ok"

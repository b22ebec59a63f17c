# A curve fit the script sets up finds the parameter of its data, then the final run is made
# with it; doCurveFit itself returns at once.
# log: curvefit ok
import os
model.setEquations("METHOD RK4\r\nSTOPTIME = 2\r\nDT = 0.05\r\nk = 2\r\nx' = -k*x\r\nINIT x = 1\r\n")
model.doRun()

def table():
    rows = [l.split("\t") for l in open(model.getData()).read().splitlines() if l.strip()]
    # The columns are named after the variable and the run ("x:2"); the last run's is last.
    x = max(i for i, name in enumerate(rows[0]) if name.split(":")[0] == "x")
    return [(float(r[0]), float(r[x])) for r in rows[1:]]

# The run with k = 2 is the data, read back by the program's table reader.
data = table()
path = os.path.join(model.getVelmoraHomeDir(), "decay.txt")
f = open(path, "w")
for t, x in data:
    f.write("%r %r\n" % (t, x))
f.close()
model.importVectorDataset(path, "decay")
model.plotVariable("#decay")

model.setParameterByName("k", 0.5)
model.defineCurveFitInfo(1e-7)
model.addParamToCurveFitInfo("k", 0.5, 1.0, 0, 10)
model.addSingleFitToCurveFitInfo("x", "#decay")
model.doCurveFit()
# A waiting native returns once the fit and its final run are over.
model.viewNotes()
k = model.getParameterByName("k")
assert abs(k - 2) < 1e-3, k
final = table()
assert final[-1][0] == 2.0, final[-1]
assert abs(final[-1][1] - data[-1][1]) < 1e-4, (final[-1], data[-1])
print "curvefit ok"

# doRun returns once the run is committed to the graph windows; the parameters follow.
# log: run ok
model.setEquations("METHOD Euler\r\nSTARTTIME = 0\r\nSTOPTIME = 1\r\nDT = 0.1\r\nk = 3\r\nx' = -k*x\r\nINIT x = 1\r\n")
model.doRun()

def last_row():
    rows = [line.split("\t") for line in open(model.getData()).read().splitlines() if line.strip()]
    # The columns are named after the variable and the run ("x:2"); the last run's is last.
    x = max(i for i, name in enumerate(rows[0]) if name.split(":")[0] == "x")
    return float(rows[-1][0]), float(rows[-1][x])

time, x = last_row()
assert time == 1.0, time
assert abs(x - 0.7 ** 10) < 1e-6, (x, 0.7 ** 10)
assert model.getParameterByName("k") == 3.0

# A second run right after, with k changed by the script.
model.setParameterByName("k", 2)
assert model.getParameter(model.findParameter("k")) == 2.0
model.doRun()
time, x = last_row()
assert abs(x - 0.8 ** 10) < 1e-6, x

# With STOPTIME raised, Continue extends the last run to TIME 2.
model.setParameterByName("STOPTIME", 2)
model.doContinue()
time, x = last_row()
assert time == 2.0, time

model.lockWindow(True)
model.setGraphTitle("Decay")
assert model.getGraphWindowTitle() != ""
assert model.getModelName().startswith("Untitled"), model.getModelName()
print "run ok"

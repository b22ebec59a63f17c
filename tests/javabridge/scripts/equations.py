# The equations a script sets and appends reach the model, in order; datasets and windows.
# log: equations ok
# log: message: Replace existing dataset "#imported"?
# log: message: X column data are not monotonically increasing
import os
model.setEquations("METHOD Euler\r\nSTOPTIME = 1\r\nDT = 0.5\r\nx' = 1\r\nINIT x = 0\r\n")
model.appendEquations("a = 1\r\nb = 2\r\n")
model.appendEquations("c = 3\r\nd = 4\r\n")
model.doRun()
names = [model.parameterName(i) for i in range(model.countParameters())]
for n in ["a", "b", "c", "d"]:
    assert n in names, names

data = os.path.join(model.getVelmoraHomeDir(), "imported.txt")
f = open(data, "w")
f.write("0 1\n1 3\n2 5\n")
f.close()
# The path, then the name; the program's table reader reads the file.
model.importVectorDataset(data, "imported")
model.plotVariable("#imported")
# Imported again under the name, it replaces the dataset (the question's default answer).
model.importVectorDataset(data, "imported")
# A table the reader refuses, or one whose X column goes back, makes no dataset.
bad = os.path.join(model.getVelmoraHomeDir(), "backwards.txt")
f = open(bad, "w")
f.write("0 1\n2 3\n1 5\n")
f.close()
model.importVectorDataset(bad, "backwards")
model.importVectorDataset(os.path.join(model.getVelmoraHomeDir(), "missing.txt"), "missing")
from java.lang import Exception as JavaException
for name in ("#backwards", "#missing"):
    try:
        model.plotVariable(name)
        assert False, name
    except JavaException, e:
        assert e.getMessage() == "dataset not found", e.getMessage()
model.viewNotes()
print "equations ok"

# Every error of the script natives, with its class and text.
# model: datasets.vlx
# log: errors ok
# log: message: curve fit has no parameters
# log: message: curve fit has no variable
# log: message: curve fit has no dataset
from qf import Model, CustomBatchRun
from java.lang import Exception as JavaException

def failure(call, *args):
    try:
        call(*args)
    except JavaException, e:
        assert e.getClass().getName() == "java.lang.Exception", e
        return e.getMessage()
    return None

# A model object without a document, or with one that is not open.
nobody = Model(0)
assert failure(nobody.countParameters) == "docPtr is null"
assert failure(nobody.doRun) == "docPtr is null"
assert nobody.getVelmoraHomeDir().endswith("/"), nobody.getVelmoraHomeDir()
assert failure(Model(0x10).getModelName) == "document is closed"

# Before any graph window exists.
for call, args in ((model.getData, ()), (model.getGraphWindowTitle, ()), (model.lockWindow, (True,)),
                   (model.setGraphTitle, ("t",))):
    assert failure(call, *args) == "no graph windows are open", call

# Not compiled yet: no parameters, no symbols.
assert model.countParameters() == 0
assert failure(model.plotVariable, "x") == "symbol not found"
assert failure(model.plotVariable, "#nope") == "dataset not found"
assert failure(model.plotVariable, "#grid") == "2D dataset cannot be plotted"

model.doRun()
assert model.countParameters() > 0
k = model.findParameter("k")
assert k >= 0 and model.parameterName(k) == "k"
assert model.findParameter("nope") == -1
n = model.countParameters()
for call, args in ((model.getParameterByName, ("nope",)), (model.setParameterByName, ("nope", 1.0)),
                   (model.parameterName, (n,)), (model.parameterName, (-1,)), (model.getParameter, (n,)),
                   (model.setParameter, (-1, 2.0))):
    assert failure(call, *args) == "parameter index out of range", (call, args)
assert failure(model.plotVariable, "k") == "symbol is not a variable"
assert failure(model.plotVariable, "nope") == "symbol not found"
assert failure(model.plotVariable, "x") is None
assert failure(model.plotVariable, "#line") is None

class Sets(CustomBatchRun):
    def setParameters(self, i):
        pass
assert failure(model.doBatchRuns, 1, 0, Sets()) == "invalid number of runs"
assert failure(model.doBatchRuns, 2, 0, None) == "CustomBatchRun object is null"

assert failure(model.addParamToCurveFitInfo, "nope", 1, 2, 0, 3) == "nope is not a parameter"
assert failure(model.addParamToCurveFitInfo, "k", 5, 2, 0, 3) == "guess 1 of k is outside its range"
assert failure(model.addParamToCurveFitInfo, "k", 1, 2, 3, 0) == "the range of k is empty"
# A fit the settings cannot make is refused by the document's message; the script goes on.
model.defineCurveFitInfo(0.01)
assert failure(model.doCurveFit) is None
model.addParamToCurveFitInfo("k", 0.1, 2, 0, 3)
model.addMultipleFitToCurveFitInfo("x", "#lnie", 1)
assert failure(model.doCurveFit) is None
model.defineCurveFitInfo(0.01)
model.addParamToCurveFitInfo("k", 0.1, 2, 0, 3)
model.addSingleFitToCurveFitInfo("x", "#grid")
assert failure(model.doCurveFit) is None
print "errors ok"

// A script's hold on one model document of the program (its address in docPtr).
package qf;

public class Model {
    public int docPtr;

    public Model(int docPtr) { this.docPtr = docPtr; }

    public native void postError(String text);
    public native void viewNotes();
    public native int countParameters();
    public native int findParameter(String name);
    public native String parameterName(int i);
    public native String getGraphWindowTitle();
    public native String getVelmoraHomeDir();
    public native String getModelName();
    public native String getData();
    public native double getParameter(int i);
    public native double getParameterByName(String name);
    public native void setParameter(int i, double value);
    public native void setParameterByName(String name, double value);
    public native void doBatchRuns(int count, int mode, CustomBatchRun callback);
    public native void plotVariable(String name);
    public native void setEquations(String text);
    public native void appendEquations(String text);
    public native void doRun();
    public native void doContinue();
    public native void lockWindow(boolean lock);
    public native void setGraphTitle(String text);
    public native void importVectorDataset(String path, String name);
    public native void defineCurveFitInfo(double tolerance);
    public native void addSingleFitToCurveFitInfo(String variable, String dataset);
    public native void addParamToCurveFitInfo(String name, double guess1, double guess2, double minimum, double maximum);
    public native void addMultipleFitToCurveFitInfo(String variable, String dataset, double weight);
    public native void doCurveFit();
}

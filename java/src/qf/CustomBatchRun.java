// A script's batch runs: the parameters of run i are set before it runs.
package qf;

public interface CustomBatchRun {
    void setParameters(int i);
}

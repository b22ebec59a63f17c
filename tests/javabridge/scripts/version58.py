# An archive of version 58: no Java environment, the reason in the log.
# archive: qf58
# exit: 2
# log: Installed version of flowchart (qf.jar) (58) does not match expected version (59).
print "not reached"

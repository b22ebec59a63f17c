# Without the archive: no Java environment, the reason in the log.
# archive: none
# exit: 2
# log: qf.jar not found
print "not reached"

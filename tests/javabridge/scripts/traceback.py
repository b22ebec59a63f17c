# A script that raises ends the program with 1, its traceback in the log.
# exit: 1
# log: ZeroDivisionError
print 1 / 0

// One record of a document's parameter defaults; its address is the parameter key.
#pragma once

class symbol;

// Runs, graph windows and series compare keys by identity.
struct ParamDefault {
    int index;        // symbol index in the model
    symbol* sym;
    double value;     // as compiled
};

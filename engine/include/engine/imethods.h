// The list of integration methods: the five built-ins, then those that plug-ins add (model::IMethList).
#pragma once

#include <string>

#include "engine/plugin.h"

// Borrowed pointers to records that live for the whole process; never copied or freed.
class model_IMethList {
public:
    // Room for count entries, holding the given records (the built-ins).
    model_IMethList(const PLUGIN_IMETH* records, int count);
    ~model_IMethList();
    model_IMethList(const model_IMethList&) = delete;
    model_IMethList& operator=(const model_IMethList&) = delete;

    // Appends the usable ones of count consecutive records. A refused record gets one line
    // in the result ("integration method ... reason"); empty when every record was added.
    std::string add(const PLUGIN_IMETH* records, int count);
    // Index of the first record named so (ignoring case), else -1.
    int find(const std::string& name) const;
    // Null for an index outside the list.
    const PLUGIN_IMETH* get(int index) const;

    const PLUGIN_IMETH** list;
    int count;
    int room;
};

// The engine's method list (model::iml), built when the library loads.
extern model_IMethList model_iml;

// ORDER IMETH: positions of the built-in methods in model_iml, the records of builtin_imeth_list
// (runtime/methods.cpp); the model's default is rk4.
enum {
    IMETH_EULER = 0,
    IMETH_RK2 = 1,
    IMETH_RK4 = 2,
    IMETH_AUTO = 3,
    IMETH_STIFF = 4,
    IMETH_BUILTIN_COUNT = 5,
};

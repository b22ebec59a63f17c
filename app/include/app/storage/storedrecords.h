// Settings records of the tag stream: fonts, variable references, y variables, optimiser
// parameters, axis labels and scales, graph windows.
#pragma once

#include <memory>
#include <string>

#include "app/core/fontspec.h"
#include "app/data/optparm.h"
#include "app/data/varid.h"

class DatasetManager;
class TagReader;
class TagWriter;
class model;
class symbol;

// What the records need of a document: its compiled model (or none), datasets and parameters.
class RecordDocument {
public:
    virtual model* GetModel() = 0;
    virtual DatasetManager& GetDatasets() = 0;
    // The parameter of that name (its display name's symbol), or null.
    virtual symbol* FindParameter(const std::string& name) = 0;

protected:
    ~RecordDocument() = default;
};

// The record under id: 0 face, 1 height, 2 bold, 3 italic, 6 underline, 7 colour, 4 pitch and
// family, 5 character set.
void WriteFontSpec(TagWriter& w, int id, const FontSpec& f);
// False, f unchanged, when the record is absent or empty.
bool ReadFontSpec(const TagReader& r, int id, FontSpec& f);

// A symbol of the model that is a listed variable (and a scalar unless arrays are allowed).
symbol* FindListedVariable(RecordDocument& doc, const std::string& name, bool arrays);

// Items 0 and 1 of the current record; a PrmID writes nothing.
void WriteVarID(TagWriter& w, const VarID& v);
// A new identifier, or null when the reference no longer resolves.
VarID* ReadVarID(const TagReader& r, RecordDocument& doc);

void WriteVarIDRecord(TagWriter& w, int id, const VarID& v);
VarID* ReadVarIDRecord(const TagReader& r, int id, RecordDocument& doc);
// The reference plus 2 shown and 3 right axis.
void WriteYVarIDRecord(TagWriter& w, int id, const YVarID& y);
// Null when the reference does not resolve.
std::unique_ptr<YVarID> ReadYVarIDRecord(const TagReader& r, int id, RecordDocument& doc);

// 0 name, 3 minimum, 4 maximum, with guesses also 1 and 2.
void WriteOptParm(TagWriter& w, int id, const OptParm& p, bool guesses);
// OptParm::Exception for an unknown parameter or a range or guess OptParm refuses.
OptParm ReadOptParm(const TagReader& r, int id, RecordDocument& doc, bool guesses);

// The axis side of a graph page, filled by the graph page.
class AxisRecordTarget {
public:
    virtual bool AxisLabelIsDefault(int axis) const = 0;
    virtual std::string AxisLabel(int axis) const = 0;
    virtual void SetAxisLabelDefault(int axis) = 0;
    virtual void SetAxisLabel(int axis, const std::string& label) = 0;
    // Divisions below 1: the axis chooses its scale from the data again.
    virtual void SetAxisAutomatic(int axis) = 0;
    virtual void SetAxisScale(int axis, int divisions, double minimum, double maximum) = 0;

protected:
    ~AxisRecordTarget() = default;
};

// 0 use default label, 1 the custom label (only when not default).
void WriteAxisLabel(TagWriter& w, int id, const AxisRecordTarget& page, int axis);
void ReadAxisLabel(const TagReader& r, int id, AxisRecordTarget& page, int axis);
// Read only: 0 divisions, 1 minimum, 2 maximum.
void ReadAxisScale(const TagReader& r, int id, AxisRecordTarget& page, int axis);

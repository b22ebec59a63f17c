// Font, variable, y-variable, optimiser-parameter and axis records.
#include "app/storage/storedrecords.h"

#include "app/data/datasets.h"
#include "app/storage/tagstream.h"
#include "engine/model.h"

// Converts fonts, variables, optimiser parameters and axis settings to numbered fields of a tagged
// record and back. A reader must use the field numbers of its writer, while the order of writing
// is free for the readers here, which ask by number. Variables and parameters are stored by name
// and looked up in the document again; a name that no longer fits gives null, or an exception for
// an optimiser parameter, so the caller can drop that entry.
void WriteFontSpec(TagWriter& parent, int id, const FontSpec& f)
{
    // ORDER FontSpec: the write order of the font record.
    TagWriter w(parent, id);
    w.writeString(0, f.face);
    w.writeInt(1, f.height);
    w.writeBool(2, f.bold);
    w.writeBool(3, f.italic);
    w.writeBool(6, f.underline);
    w.writeInt(7, static_cast<int32_t>(f.colour));
    w.writeInt(4, f.pitchAndFamily);
    w.writeInt(5, f.charSet);
    w.finish();
}

// An absent record leaves f as the caller set it. In a present one, missing fields become 0, false
// or empty and do not keep f's former values.
bool ReadFontSpec(const TagReader& parent, int id, FontSpec& f)
{
    const TagReader r(parent, id);
    if (r.empty())
        return false;
    FontSpec n;
    n.face = r.readString(0);
    n.height = r.readInt(1, 0);
    n.bold = r.readBool(2, false);
    n.italic = r.readBool(3, false);
    n.underline = r.readBool(6, false);
    n.colour = static_cast<uint32_t>(r.readInt(7, 0));
    n.pitchAndFamily = r.readInt(4, 0);
    n.charSet = r.readInt(5, 0);
    f = n;
    return true;
}

// Returns null for an unknown name, a symbol that is not a listed variable, or an array unless
// arrays is set. The result points into the model's own symbols, so the caller must not delete it.
symbol* FindListedVariable(RecordDocument& doc, const std::string& name, bool arrays)
{
    model* m = doc.GetModel();
    if (!m)
        return nullptr;
    const int i = m->find(name);
    if (i < 0)
        return nullptr;
    symbol& s = m->symbols[i];
    if (!s.has(SK_VARIABLE) || !s.has(SK_LISTED))
        return nullptr;
    if (!arrays && s.dimensions > 0)
        return nullptr;
    return &s;
}

// Uses only fields 0 and 1 of a record the caller has opened, which leaves room for more:
// WriteYVarIDRecord() adds its flags as 2 and 3.
void WriteVarID(TagWriter& w, const VarID& v)
{
    if (const SymID* s = v.asSymID()) {
        w.writeString(0, s->sym->name);
        if (s->measure != MEASURE_NONE)
            w.writeInt(1, s->measure);
    } else if (const DatID* d = v.asDatID()) {
        w.writeString(0, d->manager->name(d->id));
    } else if (v.asIdxID()) {
        // Without a name, the negative number is what tells this kind from an empty record.
        w.writeInt(1, -1);
    }
    // A parameter is never stored as a variable.
}

// Returns a new object that the caller must take over, or null if the record names nothing usable.
VarID* ReadVarID(const TagReader& r, RecordDocument& doc)
{
    const std::string name = r.readString(0);
    if (name.empty())
        return r.readInt(1, 0) < 0 ? new IdxID : nullptr;
    // The leading # alone decides between dataset and symbol, so such a name is never looked up in
    // the model.
    if (name[0] == '#') {
        DatasetManager& dm = doc.GetDatasets();
        const int id = dm.find(name);
        return id < 0 ? nullptr : new DatID(&dm, id);
    }
    // Arrays are accepted here, unlike in the curve-fit and condition lists.
    symbol* s = FindListedVariable(doc, name, true);
    if (!s)
        return nullptr;
    const int measure = r.readInt(1, MEASURE_NONE);
    // A measure this program does not know names nothing it can show.
    if (measure != MEASURE_NONE && !MeasureWord(measure))
        return nullptr;
    return new SymID(s, measure);
}

void WriteVarIDRecord(TagWriter& parent, int id, const VarID& v)
{
    TagWriter w(parent, id);
    WriteVarID(w, v);
    w.finish();
}

VarID* ReadVarIDRecord(const TagReader& parent, int id, RecordDocument& doc)
{
    return ReadVarID(TagReader(parent, id), doc);
}

void WriteYVarIDRecord(TagWriter& parent, int id, const YVarID& y)
{
    TagWriter w(parent, id);
    // Without a variable only the flags are written, and ReadYVarIDRecord() then returns null.
    if (y.get())
        WriteVarID(w, *y.get());
    w.writeBool(2, y.shown);
    w.writeBool(3, y.right);
    w.finish();
}

std::unique_ptr<YVarID> ReadYVarIDRecord(const TagReader& parent, int id, RecordDocument& doc)
{
    const TagReader r(parent, id);
    VarID* v = ReadVarID(r, doc);
    if (!v)
        return nullptr;
    return std::unique_ptr<YVarID>(new YVarID(v, r.readBool(2, false), r.readBool(3, false)));
}

void WriteOptParm(TagWriter& parent, int id, const OptParm& p, bool guesses)
{
    TagWriter w(parent, id);
    w.writeString(0, p.sym ? p.sym->name : std::string());
    w.writeDouble(3, p.minimum);
    w.writeDouble(4, p.maximum);
    if (guesses) {
        w.writeDouble(1, p.guess1);
        w.writeDouble(2, p.guess2);
    }
    w.finish();
}

OptParm ReadOptParm(const TagReader& parent, int id, RecordDocument& doc, bool guesses)
{
    const TagReader r(parent, id);
    symbol* s = doc.FindParameter(r.readString(0));
    // There is no parameter to build an OptParm on; ReadOptParmList() catches this and drops the
    // entry.
    if (!s)
        throw OptParm::Exception();
    OptParm p(s);
    if (guesses)
        p.set(r.readDouble(3, 0), r.readDouble(4, 0), r.readDouble(1, 0), r.readDouble(2, 0));
    else
        p.setRange(r.readDouble(3, 0), r.readDouble(4, 0));
    return p;
}

void WriteAxisLabel(TagWriter& parent, int id, const AxisRecordTarget& page, int axis)
{
    TagWriter w(parent, id);
    const bool isDefault = page.AxisLabelIsDefault(axis);
    w.writeBool(0, isDefault);
    // A default label is stored as the flag alone, so it can follow later changes of the default.
    if (!isDefault)
        w.writeString(1, page.AxisLabel(axis));
    w.finish();
}

void ReadAxisLabel(const TagReader& parent, int id, AxisRecordTarget& page, int axis)
{
    const TagReader r(parent, id);
    // A missing record reads as true and so gives the default label.
    if (r.readBool(0, true))
        page.SetAxisLabelDefault(axis);
    else
        page.SetAxisLabel(axis, r.readString(1));
}

void ReadAxisScale(const TagReader& parent, int id, AxisRecordTarget& page, int axis)
{
    const TagReader r(parent, id);
    const int divisions = r.readInt(0, 0);
    // Covers a missing record too, as its 0 divisions select automatic scaling.
    if (divisions < 1)
        page.SetAxisAutomatic(axis);
    else
        page.SetAxisScale(axis, divisions, r.readDouble(1, 0), r.readDouble(2, 0));
}
